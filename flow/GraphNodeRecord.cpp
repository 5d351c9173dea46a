// CGraphNode: the object record and the "Object Crumbs" line.

#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "platform/files/Archive.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace
{
// Written before the bypass flag and again before the text colour and beams. On load, each
// trailing group is read only when the marker just read equals this value; any other value leaves
// m_bBypass, m_clrText and m_bBeams as they were.
constexpr int kEndMarker = 255;

// Positions, sizes and offsets read from a record stay within this bound, far beyond
// the workspace, so that the sums the flow forms of them (a box's right edge, a
// position plus a Black Box offset) never overflow.
constexpr long long kCoordinateLimit = 1 << 20;

// The shift is added in 64-bit arithmetic before clamping. For example, a stored 1000000 with a
// shift of 100000 gives 1100000, which is clamped to 1048576. The sum itself cannot overflow,
// because both inputs fit an int.
int Coordinate(long long stored, long long shift = 0)
{
    return static_cast<int>(std::clamp(stored + shift, -kCoordinateLimit, kCoordinateLimit));
}

// A stored id moved by the reader's offset; a record whose id cannot be moved so is refused.
int ShiftedId(int stored, int offset)
{
    // Widening before the addition lets the range check see the true sum. For example, a stored
    // INT_MAX with offset 1 gives 2147483648, and that record is refused with an archive
    // exception.
    const long long id = static_cast<long long>(stored) + offset;
    if (id > INT_MAX || id < INT_MIN)
        AfxThrowArchiveException(CArchiveException::genericException);
    return static_cast<int>(id);
}

// Set through SetPluginPathFinder. While it is null, ReattachPlugin does nothing.
PluginPathFinder s_findPlugin = nullptr;

// A stored link: relative to the offset, 0 when dropped, unlinked or below the offset.
int StoredLink(int id, int idOffset, BOOL drop)
{
    // For example, id 57 with offset 50 stores 7, and id 40 with offset 50 stores 0, the same as
    // an unlinked input. On load, only positive values are shifted back; 0 leaves the link
    // untouched.
    if (drop || id == 0)
        return 0;
    const int value = id - idOffset;
    return value < 0 ? 0 : value;
}

// Writes a flag int, then the image only when the icon is valid. A failed image creation throws
// after the flag is already written, so the store is aborted.
void StoreIcon(CArchive& ar, const CQuickBitmap& icon)
{
    const int hasIcon = icon.IsValid() ? 1 : 0;
    ar << hasIcon;
    if (!hasIcon)
        return;
    CISImageEx image;
    if (image.Create(icon.GetWidth(), icon.GetHeight(), 24) != 0)
        AfxThrowArchiveException(CArchiveException::genericException);
    icon.ToRGB24(image.GetBits(), icon.GetWidth(), icon.GetHeight());
    CISImageEx::Serialize(image, ar);
}

// When the flag is set, the image is always read, which keeps the stream aligned. Only a non-empty
// 24-bit image replaces the icon; otherwise the icon keeps its previous content.
void LoadIcon(CArchive& ar, CQuickBitmap& icon)
{
    int hasIcon = 0;
    ar >> hasIcon;
    if (!hasIcon)
        return;
    CISImageEx image;
    CISImageEx::Serialize(image, ar);
    if (!image.IsEmpty() && image.m_nBpp == 24)
        icon.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
}
} // namespace

void SetPluginPathFinder(PluginPathFinder finder)
{
    s_findPlugin = finder;
}

namespace
{
// This per-thread flag is raised by CRecordStateAside scopes. While it is set, storing writes
// expected uses and multi-selection as 0 and applies the per-type parameter fix.
thread_local bool t_stateAside = false;

// Fixes are kept per object type in a fixed atomic table. SetComparedParamsFix and Serialize both
// check that the type lies in [0, 1024) before calling FixOf, which indexes without a check. A
// null entry means no fix.
constexpr int kFixedTypes = 1024;
std::atomic<ComparedParamsFix>& FixOf(int type)
{
    static std::atomic<ComparedParamsFix> fixes[kFixedTypes] = {};
    return fixes[type];
}
} // namespace

void SetComparedParamsFix(int type, ComparedParamsFix fix)
{
    if (type >= 0 && type < kFixedTypes)
        FixOf(type).store(fix);
}

// The outer state is saved so that nested scopes unwind in order. When an inner scope ends, the
// flag stays set for the enclosing one.
CRecordStateAside::CRecordStateAside() : m_bBefore(t_stateAside)
{
    t_stateAside = true;
}

CRecordStateAside::~CRecordStateAside()
{
    t_stateAside = m_bBefore;
}

bool CRecordStateAside::Active()
{
    return t_stateAside;
}

// Storing and loading must keep the same field order. Storing subtracts idOffset, dx and dy, and
// loading adds them back. Whether an icon follows is decided on load by the stored snapshot value,
// while SerializeData receives the caller's snapshot.
void CGraphNode::Serialize(CArchive& ar, int idOffset, int dx, int dy, BOOL dropInput1, BOOL dropInput2,
                           int snapshot)
{
    if (ar.IsStoring())
    {
        ar << (m_nID - idOffset) << m_nType << (m_nX - dx) << (m_nY - dy) << m_nWidth << m_nHeight
           << m_bShowTitle;
        ar << m_strName << m_strDescription << m_strKeyword;
        ar << m_bHelper << m_bBinding << m_nReserved << m_dControlValue << m_bUpdateImmediately << m_nInputs
           << m_nOutputs << m_bStoreIcon << snapshot << m_nCurvePoints;
        // The curve block is present only when the point count is positive. It holds kCurvePoints
        // coordinate pairs followed by kLutSize bytes of table, and loading tests the same
        // condition on the count it has just read.
        if (m_nCurvePoints > 0)
        {
            for (int i = 0; i < kCurvePoints; ++i)
                ar << m_pCurveX[i] << m_pCurveY[i];
            ar.Write(m_pLut, kLutSize);
        }
        if (snapshot == 0 && m_bStoreIcon)
            StoreIcon(ar, m_bmpIcon);
        ar << StoredLink(m_nInput1, idOffset, dropInput1) << StoredLink(m_nInput2, idOffset, dropInput2);
        // While the state is set aside, a fixed copy of the parameters is written, so m_Params
        // itself is never altered.
        const bool stateAside = CRecordStateAside::Active();
        const ComparedParamsFix fix =
            stateAside && m_nType >= 0 && m_nType < kFixedTypes ? FixOf(m_nType).load() : nullptr;
        if (fix)
        {
            CGraphParameter compared;
            compared.Copy(m_Params);
            fix(compared);
            compared.Serialize(ar);
        }
        else
            m_Params.Serialize(ar);
        ar << static_cast<int>(m_clrBox) << (stateAside ? 0 : m_nExpectedUses)
           << (stateAside ? 0 : m_bMultiSelected) << m_nGroup << m_bInBlackBox << m_bHiddenInDevice
           << m_nHideSockets << m_bShownInDevice << m_ptBlackBoxOffset.x << m_ptBlackBoxOffset.y
           << m_bOnCircuit << m_ptCircuitOffset.x << m_ptCircuitOffset.y << m_bSkipFinal << m_bBridgePin
           << m_bOutputPin << m_bShowDisplay << m_bDummy;
        SerializeData(ar, snapshot);
        ar << kEndMarker << m_bBypass << kEndMarker << static_cast<int>(m_clrText) << m_bBeams;
        return;
    }

    // Each number is read into a temporary int so it can be shifted and bounded before it reaches
    // the member.
    int value = 0;
    ar >> value;
    // For example, a stored 7 with idOffset 50 gives id 57.
    m_nID = ShiftedId(value, idOffset);
    ar >> m_nType;
    ar >> value;
    m_nX = Coordinate(value, dx);
    ar >> value;
    m_nY = Coordinate(value, dy);
    ar >> value;
    m_nWidth = Coordinate(value);
    ar >> value;
    m_nHeight = Coordinate(value);
    ar >> m_bShowTitle;
    ar >> m_strName >> m_strDescription >> m_strKeyword;
    ar >> m_bHelper;
    m_bDirty = 0;
    ar >> m_bBinding >> m_nReserved >> m_dControlValue;
    // The last control value starts equal to the loaded one.
    m_dLastControlValue = m_dControlValue;
    int storedSnapshot = 0;
    ar >> m_bUpdateImmediately >> m_nInputs >> m_nOutputs >> m_bStoreIcon >> storedSnapshot >> m_nCurvePoints;
    if (m_nCurvePoints > 0)
    {
        for (int i = 0; i < kCurvePoints; ++i)
            ar >> m_pCurveX[i] >> m_pCurveY[i];
        // A short read throws endOfFile instead of leaving the table partly filled.
        if (ar.Read(m_pLut, kLutSize) != kLutSize)
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    if (storedSnapshot == 0 && m_bStoreIcon)
        LoadIcon(ar, m_bmpIcon);
    // Links are overwritten only for positive stored values; 0 keeps the node's current link.
    ar >> value;
    if (value > 0)
        m_nInput1 = ShiftedId(value, idOffset);
    ar >> value;
    if (value > 0)
        m_nInput2 = ShiftedId(value, idOffset);
    // Loading fits each stored entry into the row the object already holds at that index, so the
    // object's rows must exist before this call.
    m_Params.Serialize(ar);
    int colour = 0;
    ar >> colour;
    m_clrBox = static_cast<COLORREF>(colour);
    m_nUses = 0;
    ar >> m_nExpectedUses >> m_bMultiSelected >> m_nGroup >> m_bInBlackBox >> m_bHiddenInDevice >>
        m_nHideSockets >> m_bShownInDevice;
    ar >> value;
    m_ptBlackBoxOffset.x = Coordinate(value);
    ar >> value;
    m_ptBlackBoxOffset.y = Coordinate(value);
    ar >> m_bOnCircuit;
    ar >> value;
    m_ptCircuitOffset.x = Coordinate(value);
    ar >> value;
    m_ptCircuitOffset.y = Coordinate(value);
    ar >> m_bSkipFinal >> m_bBridgePin >> m_bOutputPin >> m_bShowDisplay >> m_bDummy;
    SerializeData(ar, snapshot);
    int marker = 0;
    ar >> marker;
    // The two trailing groups are optional, each guarded by its own end marker.
    if (marker == kEndMarker)
    {
        ar >> m_bBypass >> marker;
        if (marker == kEndMarker)
        {
            ar >> colour;
            m_clrText = static_cast<COLORREF>(colour);
            ar >> value;
            // A stored 0 keeps the current m_bBeams.
            if (value > 0)
                m_bBeams = value;
        }
    }
    // Runs after the keyword has been read, because the plug-in path is looked up from it.
    ReattachPlugin();
}

void CGraphNode::ReattachPlugin()
{
    // Only plug-in nodes are reattached, and only while a finder is set. An empty path leaves the
    // node unattached.
    if (m_nType != NODE_PLUGIN || !s_findPlugin)
        return;
    const CString path = s_findPlugin(m_strKeyword);
    if (!path.IsEmpty())
        AttachPlugin(path);
}

CString CGraphNode::GetCrumbsText() const
{
    CString text;
    // For example, this gives "ID5, 3, 2, 0, 100, 40, 0, P". A pin stops here with no parameters.
    text.Format(u"ID%d, %d, %d, %d, %d, %d, 0", m_nID, m_nType, m_nInput1, m_nInput2, m_nX, m_nY);
    text += u", P";
    if (m_nType == NODE_PIN)
        return text;
    int count = GetParamCount();
    const auto isTextOrButton = [this](int n) {
        const int t = m_Params.GetType(n);
        return t == TYPE_TEXT || t == TYPE_PUSHBUTTON;
    };
    // A trailing text or push button is left out, and so is the pair before it
    // when both are one of those.
    if (count >= 2 && isTextOrButton(count - 1) && isTextOrButton(count - 2) &&
        !(m_Params.GetType(count - 1) == TYPE_TEXT && m_Params.GetType(count - 2) == TYPE_TEXT))
        count -= 2;
    else if (count >= 1 && isTextOrButton(count - 1))
        --count;
    for (int n = 0; n < count; ++n)
    {
        const int type = m_Params.GetType(n);
        const double value = m_Params.GetValue(n);
        // Position types print value:special with two decimals, for example ", 0.50:0.25".
        if (type == TYPE_POSITION || type == TYPE_POSITIONBALL || type == ZV_POSITIONBALLFLAT)
            text.AppendFormat(u", %.2f:%.2f", value, m_Params.GetSpecial(n));
        else if (value == 0)
            text += u", 0";
        else
        {
            double min = 0, max = 0;
            m_Params.GetRange(n, min, max);
            // GetRange reports max as min + 1 for a zero-width range. A max of 1 prints three
            // decimals (0.125). A max above 250 prints the value truncated to an int (127.9 gives
            // 127). Any other max prints two decimals.
            if (max == 1)
                text.AppendFormat(u", %.3f", value);
            else if (max > 250)
                text.AppendFormat(u", %d", static_cast<int>(value));
            else
                text.AppendFormat(u", %.2f", value);
        }
        // Text-like entries get a T suffix, and checkboxes get Y or N depending on whether the
        // value is non-zero.
        if (type == TYPE_LABEL || type == TYPE_EDIT || type == TYPE_TEXT || type == TYPE_MULTIEDIT)
            text += u", T";
        else if (type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXT || type == TYPE_CHECKBOXDISABLENEXTUNTIL)
            text += value != 0 ? u", Y" : u", N";
    }
    return text;
}
