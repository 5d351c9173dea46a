/*
 * Implements the base behaviour of a flow object. Construction allocates two curve arrays and a
 * lookup table, then InitDefaults fills every field; the destructor frees those arrays. Most
 * virtual operations here do nothing or return 0 ("not handled"), while the Main Image and Output
 * kinds and both Fast variants copy an input into the output image. The other methods keep the
 * object's state consistent: input links indexed by the input count, a 0..1 control value with a
 * logarithmic knob mapping, and use counting that can free the output. Static helpers look up a
 * table of colour models and a 14-colour palette.
 */
#include "flow/GraphNode.h"
#include "flow/GraphConstants.h"
#include "platform/files/Paths.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Box colour of a fresh object, and the fallback for an unknown colour-model tag; it equals the
// RGB entry's colours.
constexpr COLORREF kDefaultBoxColor = 0x483D38;

// One colour model's name, its normal and highlighted box colours, three channel letters, its
// '|'-separated channel list and the caption of its fourth channel.
struct ColorSpaceInfo
{
    const char16_t* name;
    COLORREF normal;
    COLORREF highlighted;
    const char16_t* letters[3];
    const char16_t* channels;
    const char16_t* alpha;
};

// Indexed by the colour-model tag 0..4.
const ColorSpaceInfo kSpaces[] = {
    {u"RGB", 0x483D38, 0x483D38, {u"R", u"G", u"B"}, u"Red Channel|Green Channel|Blue Channel", u"A"},
    {u"HSL", 0x28A6A8, 0x087375, {u"H", u"S", u"L"}, u"H (Hue)|S (Saturation)|L (Lightness)", u"A"},
    {u"HSV", 0x6AA828, 0x426819, {u"H", u"S", u"V"}, u"H (Hue)|S (Saturation)|V (Value)", u"A"},
    {u"Lab", 0x945F14, 0x945F14, {u"L", u"a", u"b"}, u"L Channel|a Channel|b Channel", u"A"},
    {u"CMYK",
     0x945FFF,
     0x945FFF,
     {u"C", u"M", u"Y"},
     u"C (Cyan) Channel|M (Magenta) Channel|Y (Yellow) Channel",
     u"K"},
};

// Gives null for any tag outside 0..4, and each caller below turns that into a default value
// instead of indexing kSpaces.
const ColorSpaceInfo* SpaceInfo(int space)
{
    if (space < 0 || space >= static_cast<int>(std::size(kSpaces)))
        return nullptr;
    return &kSpaces[space];
}

// Fourteen colours; GetPaletteColor wraps with i % 14, so this count and that modulus must agree.
const COLORREF kPalette[14] = {0xE4A88A, 0x75DBFF, 0x9FCDBD, 0x9F9EF0, 0xE1A6BA, 0xB4BF9A, 0x83B6F7,
                               0xC0ABD8, 0x83F7BB, 0x8AC1E4, 0x8AE492, 0xC38AE4, 0xF7F183, 0x8398F7};
} // namespace

// AllocArrays must run first, because InitDefaults writes into the curve arrays and the table
// through memset and the identity loop.
CGraphNode::CGraphNode()
{
    AllocArrays();
    InitDefaults();
}

// Delegates first, so these three strings replace the defaults "default", "none" and "default".
CGraphNode::CGraphNode(LPCTSTR name, LPCTSTR description, LPCTSTR keyword) : CGraphNode()
{
    m_strName = name;
    m_strDescription = description;
    m_strKeyword = keyword;
}

// Frees the three arrays from AllocArrays; copying is deleted in the header, so no two objects
// share these arrays.
CGraphNode::~CGraphNode()
{
    delete[] m_pCurveX;
    delete[] m_pCurveY;
    delete[] m_pLut;
}

// Sizes the arrays by kCurvePoints and kLutSize, which the memcpy calls in CopySettingsFrom and
// SetLut rely on; it also nulls the window and master pointers and frees both bitmaps.
void CGraphNode::AllocArrays()
{
    m_pViewWnd = nullptr;
    m_pMaster = nullptr;
    m_bmpIcon.Free();
    m_bmpOutput.Free();
    m_pCurveX = new BYTE[kCurvePoints];
    m_pCurveY = new BYTE[kCurvePoints];
    m_pLut = new BYTE[kLutSize];
}

// The table starts as the identity (entry i holds i) and the ten curve points as (0,0) with a
// count of 0. The control value and its committed copy both start at 0.5, so IsControlValueChanged
// reports 0 until the value moves.
void CGraphNode::InitDefaults()
{
    m_strError.Empty();
    m_nID = -1;
    m_nType = 0;
    m_nX = m_nY = 0;
    m_nWidth = 100;
    m_nHeight = 50;
    m_bShowTitle = 1;
    m_strName = u"default";
    m_strTags.Empty();
    m_strDescription = u"none";
    m_strKeyword = u"default";
    m_bHelper = 0;
    m_bDirty = 1;
    m_bOutputValid = 0;
    m_bBinding = 0;
    m_nReserved = -1;
    m_dControlValue = 0.5;
    m_nValueParam = 0;
    m_dLastControlValue = 0.5;
    m_nStatus = 0;
    m_bUpdateImmediately = 0;
    m_nVisits = 0;
    m_nInputs = 1;
    m_nOutputs = 1;
    m_nCollapsedHeight = 50;
    m_nCollapsedWidth = 50;
    std::memset(m_pCurveX, 0, kCurvePoints);
    std::memset(m_pCurveY, 0, kCurvePoints);
    for (int i = 0; i < kLutSize; ++i)
        m_pLut[i] = static_cast<BYTE>(i);
    m_nCurvePoints = 0;
    m_nInput1 = m_nInput2 = 0;
    m_clrBox = kDefaultBoxColor;
    m_clrText = 0x828282;
    m_nUses = 0;
    m_nExpectedUses = 0;
    m_bMultiSelected = 0;
    m_nGroup = 0;
    m_bInBlackBox = 0;
    m_bHiddenInDevice = 0;
    m_nHideSockets = 0;
    m_bShownInDevice = 0;
    m_ptBlackBoxOffset = CPoint(0, 0);
    m_bOnCircuit = 0;
    m_ptCircuitOffset = CPoint(0, 0);
    m_bSkipFinal = 0;
    m_bMarked = 0;
    m_bBridgePin = 0;
    m_bDummy = 0;
    m_bOutputPin = 0;
    m_nCategory = 0;
    m_bStoreIcon = 0;
    m_bShowDisplay = 0;
    m_bHistogramOfInput = 0;
    m_nLevelLow = 0;
    m_nLevelHigh = 255;
    m_nLevelMid = 0;
    m_nHistoChannel = 0;
    m_nMaskTag = 0;
    m_nTimeMs = 0;
    m_bLongProcess = 0;
    m_bHighMemory = 0;
    m_bKeepOutput = 0;
    m_bNoSizeMatch = 0;
    m_bNoSockets = 0;
    m_bDrawWhenBypassed = 0;
    m_bPassThrough = 0;
    m_nOrder = 0;
    m_bBypass = 0;
    m_bRanBypassed = 0;
    m_bHueHistogram = 0;
    m_bInteractive = 0;
    m_bPendingRequest = 0;
    m_nLinkGroupParam = -1;
    m_bPublished = 0;
    m_bBeams = 0;
}

// Copying onto itself returns early, since memcpy between identical buffers is undefined.
// Identity, links, position and the output image are left as they were.
void CGraphNode::CopySettingsFrom(const CGraphNode& other)
{
    if (&other == this)
        return;
    m_Params.Copy(other.m_Params);
    std::memcpy(m_pCurveX, other.m_pCurveX, kCurvePoints);
    std::memcpy(m_pCurveY, other.m_pCurveY, kCurvePoints);
    std::memcpy(m_pLut, other.m_pLut, kLutSize);
    m_nCurvePoints = other.m_nCurvePoints;
    m_bShowDisplay = other.m_bShowDisplay;
}

// Base behaviour of the virtual operations: nothing, or "not handled".

void CGraphNode::OnCreate() {}

void CGraphNode::OnAbort() {}

void CGraphNode::OnPassThrough() {}

// Records that the object ran bypassed; an override that does not call this base leaves
// m_bRanBypassed unchanged.
void CGraphNode::OnBypass()
{
    m_bRanBypassed = 1;
}

void CGraphNode::SerializeData(CArchive&, int) {}

void CGraphNode::OnLoaded() {}

void CGraphNode::GetExportedParam(int, GraphParameterItem*) {}

void CGraphNode::GetExportedParamText(int, CString&) {}

void CGraphNode::ResetParams() {}

int CGraphNode::ProcessTwo(CQuickBitmap*, CQuickBitmap*)
{
    return 0;
}

// Kinds that process override this; here every other kind returns 0, and for the two pass-on kinds
// the output becomes a copy of the input and 1 is returned.
int CGraphNode::Process(CQuickBitmap* input)
{
    // The Main Image and Output objects pass their input on; other kinds process.
    if (m_nType != NODE_MAINIMAGE && m_nType != NODE_OUTPUT)
        return 0;
    m_bmpOutput.CopyFrom(input);
    return 1;
}

// Only the second input is copied into the output; the first is ignored.
int CGraphNode::FastProcessTwo(CQuickBitmap*, CQuickBitmap* input2)
{
    m_bmpOutput.CopyFrom(input2);
    return 1;
}

int CGraphNode::FastProcess(CQuickBitmap* input)
{
    m_bmpOutput.CopyFrom(input);
    return 1;
}

int CGraphNode::OnMouseUp(CPoint)
{
    return 0;
}

int CGraphNode::OnMouseMove(CPoint)
{
    return 0;
}

int CGraphNode::OnMouseDown(CPoint)
{
    return 0;
}

int CGraphNode::OnDoubleClick(CPoint)
{
    return 0;
}

int CGraphNode::OnMouseWheel(CPoint, int)
{
    return 0;
}

int CGraphNode::OnButton(int, int)
{
    return 0;
}

int CGraphNode::OnButtonWithWnd(int, int, CWnd*)
{
    return 0;
}

int CGraphNode::OnParamChanged(int)
{
    return 0;
}

int CGraphNode::OnSizeInfo(int, int, int, int, double, double, double, double, double)
{
    return 0;
}

int CGraphNode::UpdateFromEditor(CWnd*)
{
    return 0;
}

void CGraphNode::AttachPlugin(LPCTSTR) {}

// A null or invalid picture leaves the icon unchanged. The copy runs under the icon lock, so a
// reader holding LockIcon does not see a half-copied icon.
void CGraphNode::SetIconPicture(const CQuickBitmap* picture)
{
    if (!picture || !picture->IsValid())
        return;
    const auto guard = LockIcon();
    m_bmpIcon.CopyFrom(picture);
}

// Example: min 0, max 100 and value 150 give limits 0 and 150, while value 50 leaves them at 0 and
// 100. GetCount() - 1 is the row just added.
void CGraphNode::AddParameter(LPCTSTR label, double value, double min, double max, int type, double special)
{
    m_Params.Add(label, value, min, max, type, special, 0, 0);
    // What a record read into this row may hold: the row's own range, and the value it
    // was made with where that lies outside it (a caption row keeps a number there).
    m_Params.SetLimits(m_Params.GetCount() - 1, std::min({min, max, value}), std::max({min, max, value}));
}

// Pin objects keep their flags, and null slots in the item list are skipped.
void CGraphNode::ClearPublishedFlags()
{
    if (m_nType == NODE_PIN)
        return;
    for (GraphParameterItem* p : m_Params.m_Items)
    {
        if (p)
            p->bPublished = 0;
    }
}

// A push button's value holds the pressed sub-button. It is truncated to int and reset to 0 before
// OnButton runs, so a nested call during OnButton sees it as released. Example: value 2.7 calls
// OnButton(i, 2); values of 0 or below, and NaN, do not fire.
int CGraphNode::FirePendingButtons()
{
    int fired = 0;
    for (int i = 0; i < m_Params.GetCount(); ++i)
    {
        GraphParameterItem* p = m_Params.GetAt(i);
        if (!p || p->nType != TYPE_PUSHBUTTON || !(p->dValue > 0))
            continue;
        const int subButton = static_cast<int>(p->dValue);
        p->dValue = 0;
        OnButton(i, subButton);
        fired = 1;
    }
    return fired;
}

// Only the Main Image and Output kinds get their own box colour; any other type keeps the current
// m_clrBox.
void CGraphNode::SetType(int type)
{
    m_nType = type;
    if (type == NODE_MAINIMAGE)
        m_clrBox = 0x25285A;
    else if (type == NODE_OUTPUT)
        m_clrBox = 0x5F3221;
}

BYTE* CGraphNode::GetOutputBits(int& width, int& height)
{
    width = m_bmpOutput.GetWidth();
    height = m_bmpOutput.GetHeight();
    return m_bmpOutput.GetBits();
}

void CGraphNode::SetOutputBits(const BYTE* bits, int width, int height)
{
    m_bmpOutput.SetFromBGRA(bits, width, height);
}

// Forgets the pointer once its handle is no longer a window, so later calls return null without
// checking again.
CWnd* CGraphNode::GetViewWnd()
{
    if (m_pViewWnd && !IsWindow(m_pViewWnd->GetSafeHwnd()))
        m_pViewWnd = nullptr;
    return m_pViewWnd;
}

int CGraphNode::IsOutputValid()
{
    if (!m_bmpOutput.IsValid())
        m_bOutputValid = 0;
    return m_bOutputValid;
}

// With two inputs, only n == 2 selects input #2, and any other n, including 0 and 1, gives input
// #1. With an input count other than 1 or 2 the result is 0.
int CGraphNode::GetInputId(int n) const
{
    if (m_nInputs == 1)
        return m_nInput1;
    if (m_nInputs == 2)
        return n == 2 ? m_nInput2 : m_nInput1;
    return 0;
}

// Returns the link it replaced. With one input every n writes input #1; with any other count
// nothing is written and 0 is returned.
int CGraphNode::SetInputId(int id, int n)
{
    int previous = 0;
    if (m_nInputs == 1 || (m_nInputs == 2 && n != 2))
    {
        previous = m_nInput1;
        m_nInput1 = id;
    }
    else if (m_nInputs == 2)
    {
        previous = m_nInput2;
        m_nInput2 = id;
    }
    return previous;
}

// With two inputs, n == 0 clears both links, n == 2 clears #2 and any other n clears #1. Other
// input counts change nothing.
void CGraphNode::ClearInput(int n)
{
    if (m_nInputs == 1)
    {
        m_nInput1 = 0;
    }
    else if (m_nInputs == 2)
    {
        if (n == 0)
            m_nInput1 = m_nInput2 = 0;
        else if (n == 2)
            m_nInput2 = 0;
        else
            m_nInput1 = 0;
    }
}

// Clamps to 0..1; NaN fails v >= 0.0 and becomes 0.
void CGraphNode::SetControlValue(double v)
{
    m_dControlValue = v > 1.0 ? 1.0 : (v >= 0.0 ? v : 0.0);
}

// Value 0 gives (log10 0.1 + 1) / 2 = 0, value 1 gives (log10 10 + 1) / 2 = 1, and value 0.5 gives
// (log10 5.05 + 1) / 2 ≈ 0.85.
double CGraphNode::GetControlValueLog() const
{
    return (std::log10(m_dControlValue * 9.9 + 0.1) + 1.0) * 0.5;
}

// Inverse of GetControlValueLog, with 10^((p - 0.5) * 2) rounded to two decimals first. Example: p
// 0.5 gives 1.00, then (1 - 0.1) / 9.9 ≈ 0.0909. A p of 1.2 gives about 2.53, which is clamped to
// 1.
double CGraphNode::SetControlValueLog(double p)
{
    double v = std::pow(10.0, (p - 0.5) * 2.0);
    v = std::floor(v * 100.0 + 0.5) * 0.01;
    v = (v - 0.1) * (1.0 / 9.9);
    SetControlValue(v);
    return m_dControlValue;
}

// An index out of range gives (0,0), which looks the same as a point that was never set.
CPoint CGraphNode::GetCurvePoint(int i) const
{
    if (i < 0 || i >= kCurvePoints)
        return CPoint(0, 0);
    return CPoint(m_pCurveX[i], m_pCurveY[i]);
}

void CGraphNode::SetCurvePoint(int i, BYTE x, BYTE y)
{
    if (i < 0 || i >= kCurvePoints)
        return;
    m_pCurveX[i] = x;
    m_pCurveY[i] = y;
}

// A null table is ignored; otherwise exactly kLutSize bytes are read from it.
void CGraphNode::SetLut(const BYTE* table)
{
    if (table)
        std::memcpy(m_pLut, table, kLutSize);
}

// Frees only when the count exactly equals the expected count. Example: with 3 expected uses, the
// third call with lowMemory frees the output and clears the valid flag. Later uses, or an expected
// count of 0, never free it.
int CGraphNode::AddOutputUse(BOOL lowMemory)
{
    ++m_nUses;
    if (lowMemory && m_nUses == m_nExpectedUses)
    {
        m_bmpOutput.Free();
        m_bOutputValid = 0;
    }
    return m_nUses;
}

// Adds 20 to each channel and caps it at 255. For example, 0x483D38 (R 0x38, G 0x3D, B 0x48)
// becomes R 0x4C, G 0x51, B 0x5C.
COLORREF CGraphNode::LightenColor(COLORREF c)
{
    auto up = [](BYTE v) { return static_cast<BYTE>(std::min(255, v + 20)); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

// dx and dy are half extents, so the rectangle is 2*dx by 2*dy and centred on point.
CRect CGraphNode::RectAround(CPoint point, int dx, int dy)
{
    return CRect(point.x - dx, point.y - dy, point.x + dx, point.y + dy);
}

// Builds <program folder>/Modules/<keyword>.png, the file LoadIconFile reads.
CString CGraphNode::GetThumbnailPath(LPCTSTR keyword)
{
    CString file = keyword;
    file += u".png";
    return gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), file);
}

COLORREF CGraphNode::GetColorSpaceColor(int space, BOOL highlighted)
{
    const ColorSpaceInfo* info = SpaceInfo(space);
    if (!info)
        return kDefaultBoxColor;
    return highlighted ? info->highlighted : info->normal;
}

// Example: space 1 with both flags gives "HSL|H (Hue)|S (Saturation)|L (Lightness)|Alpha Channel".
// Tag 4 (CMYK) appends the black channel instead of alpha.
CString CGraphNode::GetChannelList(int space, BOOL withComposite, BOOL withAlpha)
{
    const ColorSpaceInfo* info = SpaceInfo(space);
    if (!info)
        return CString();
    CString list;
    if (withComposite)
    {
        list = info->name;
        list += u'|';
    }
    list += info->channels;
    if (withAlpha)
        list += space == 4 ? u"|K (Black) Channel" : u"|Alpha Channel";
    return list;
}

// Channels 1..3 give the channel letters, and 4 gives the fourth caption (K for CMYK, A
// otherwise). Any other channel, such as 0, gives the model's name.
CString CGraphNode::GetChannelCaption(int space, int channel)
{
    const ColorSpaceInfo* info = SpaceInfo(space);
    if (!info)
        return CString();
    if (channel >= 1 && channel <= 3)
        return CString(info->letters[channel - 1]);
    if (channel == 4)
        return CString(info->alpha);
    return CString(info->name);
}

// A negative index becomes 0 and a larger one wraps, so 15 gives the second entry.
COLORREF CGraphNode::GetPaletteColor(int i)
{
    if (i < 0)
        i = 0;
    return kPalette[i % 14];
}
