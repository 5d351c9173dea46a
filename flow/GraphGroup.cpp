/*
 * Keeps one group's settings and face-plate picture. The constructor lays out twelve parameter
 * rows. ApplyParams copies the name, solid colour and mask mode out of them and then calls
 * LoadFacePlate, which reads a bundled or custom picture through ReadPlate and remembers which
 * kind it was read for. Serialize writes the group record in a fixed field order and reads it back
 * in the same order. Undo snapshots carry no face plate, so loading one calls ApplyParams to read
 * it again from its file. GetColor and the mask-pin methods work out the frame colour and pin area
 * from the id and the frame rectangle.
 */
#include "flow/GraphGroup.h"
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/Paths.h"

namespace
{
// Indexed by face-plate kind. GetFacePlateFile reads only kinds 1..7, and kind 8 (m_nCustomPlate)
// takes its file from row 7 instead.
constexpr LPCTSTR kPlateFiles[] = {u"",         u"metal.png",  u"scratched.png", u"blueprint.png",
                                   u"wood.png", u"hazard.png", u"grunge.png",    u"perforated.png"};

BYTE ScaleFrameByte(int c, int bias)
{
    // Scales a channel to 80% with a bias in thousandths: bias 500 rounds to nearest, 51500 also
    // adds about 51. For c = 255 this gives (204000 + 500) / 1000 = 204, or (204000 + 51500) /
    // 1000 = 255, so the result never passes 255 for c in 0..255.
    return static_cast<BYTE>((800 * c + bias) / 1000);
}

// Reads a picture by content, fits it into 512 x 512 and gives its 24-bit pixels;
// false when the file cannot be read.
bool ReadPlate(const CString& path, CQuickBitmap& plate)
{
    CISImageEx image;
    if (image.Load(path, IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo24() != 0)
        return false;
    const int w = image.m_nWidth, h = image.m_nHeight;
    if (w > CGraphGroup::kMaxPlateSide || h > CGraphGroup::kMaxPlateSide)
    {
        SIZE size;
        // The longer side becomes 512 and the other keeps the aspect ratio. For example, 1024 x
        // 768 gives 512 x 384. The 64-bit product keeps h * 512 from overflowing, and the max
        // keeps a very thin picture from getting a zero side (2000 x 3 gives 512 x 1).
        if (w >= h)
        {
            size.cx = CGraphGroup::kMaxPlateSide;
            size.cy = std::max(1, static_cast<int>(static_cast<long long>(h) * CGraphGroup::kMaxPlateSide / w));
        }
        else
        {
            size.cy = CGraphGroup::kMaxPlateSide;
            size.cx = std::max(1, static_cast<int>(static_cast<long long>(w) * CGraphGroup::kMaxPlateSide / h));
        }
        if (image.Resize(&size, 17, 0) != 0)
            return false;
    }
    // If the copy runs out of memory, the partly filled plate is freed so no half-set bitmap
    // survives, and the caller sees false.
    try
    {
        plate.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
    }
    catch (const std::bad_alloc&)
    {
        plate.Free();
        return false;
    }
    return plate.IsValid() != 0;
}
// A row's value as a whole number within [lo, hi]; a value outside, or not a
// number, gives fallback.
int RowWithin(double value, int lo, int hi, int fallback)
{
    // A NaN fails both comparisons and so gives the fallback. Values inside the range are
    // truncated: 7.9 with hi 8 gives 7, while 8.7 gives the fallback.
    return value >= lo && value <= hi ? static_cast<int>(value) : fallback;
}
} // namespace

CGraphGroup::CGraphGroup()
{
    // Row indices matter elsewhere: 0 is the name, 5 the plate kind (0..8), 6 a reload request, 7
    // the custom file, 8 the solid colour, and 11 the mask mode.
    m_Params.Add(u"Group", 0, 0, 0, TYPE_EDIT, 0);
    m_Params.Add(u"Minimize to Black Box", 0, 0, 1, TYPE_CHECKBOX, 0);
    m_Params.Add(u"Enclose to Device Box ", 0, 0, 1, TYPE_CHECKBOXDISABLENEXTUNTIL, 9);
    m_Params.Add(u"Device Box hide and lock all wires and objects", 0, 0, 1, TYPE_TEXT, 0);
    m_Params.Add(u"Device Box Face Plate", 0, 0, 1, TYPE_LABEL, 0);
    m_Params.Add(u"Solid Color|Metal Faceplate|Scratched Metal|Blueprint|Wooden Box|Hazard|Soft Grunge|"
                 u"Perforated Metal|Custom (Load Face Plate)",
                 0, 0, 8, TYPE_COMBO, 0);
    m_Params.Add(u"Custom Front Plate file", 0, 0, 1, TYPE_LABEL, 0);
    m_Params.Add(u"<file>", 0, 0, 1, TYPE_IMGFILE, 0);
    // The default 4603445 equals 0x463E35, the same value as m_clrSolid's default and ApplyParams'
    // fallback.
    m_Params.Add(u"Solid Color", 4603445, 0, 16777215, TYPE_COLOR, 4603445);
    m_Params.Add(u"Double-Click Go Inside Group", 0, 0, 1, TYPE_CHECKBOX, 0);
    m_Params.Add(u"Mask Channel", 1, 0, 1, TYPE_LABEL, 1);
    m_Params.Add(u"Default (Intensity)|Alpha Channel", 0, 0, 2, TYPE_COMBO, 0);
    // A record read into the group's rows is held to their ranges.
    for (int n = 0; n < m_Params.GetCount(); ++n)
        m_Params.SetLimits(n, m_Params.GetAt(n)->dMin, m_Params.GetAt(n)->dMax);
    // Rows after 9 (the mask channel rows) stay hidden until Serialize reads a group whose
    // m_bHasMask is 1; it then raises the limit to 11.
    m_Params.SetLastShown(9);
}

CGraphGroup::~CGraphGroup() = default;

void CGraphGroup::SetName(LPCTSTR name)
{
    // The row's special value is read before SetAt rewrites row 0 and put back afterwards, so a
    // rename changes only the label and type.
    const double special = m_Params.GetSpecial(0);
    m_Params.SetAt(0, name, 0, 0, 0, TYPE_EDIT, 0, 0);
    m_Params.SetSpecial(0, special);
    m_strName = name;
}

COLORREF CGraphGroup::GetColor(BOOL highlighted) const
{
    // The frame colour comes from the palette entry at id - 1. Highlighting only brightens it
    // through the larger bias.
    const COLORREF c = CGraphNode::GetPaletteColor(m_nID - 1);
    const int bias = highlighted ? 51500 : 500;
    return RGB(ScaleFrameByte(GetRValue(c), bias), ScaleFrameByte(GetGValue(c), bias),
               ScaleFrameByte(GetBValue(c), bias));
}

CPoint CGraphGroup::GetMaskPinPos() const
{
    return CPoint(m_rcFrame.left + (m_rcFrame.right - m_rcFrame.left) / 2, m_rcFrame.bottom);
}

int CGraphGroup::HitTestMaskPin(CPoint point) const
{
    // Only a value of exactly 1 enables the pin. The hit area is 32 units wide and runs from 16
    // above the pin's point to 8 below it.
    if (m_bHasMask != 1)
        return 0;
    const CPoint pin = GetMaskPinPos();
    const CRect area(pin.x - 16, pin.y - 16, pin.x + 16, pin.y + 8);
    return area.PtInRect(point) ? 1 : 0;
}

void CGraphGroup::ApplyParams()
{
    m_strName = m_Params.GetLabel(0);
    m_clrSolid = static_cast<COLORREF>(RowWithin(m_Params.GetValue(8), 0, 0xFFFFFF, 0x463E35));
    // Clamped to a byte's range rather than the combo's 0..2. Anything outside, or not a number,
    // becomes 0.
    m_nMaskMode = static_cast<BYTE>(RowWithin(m_Params.GetValue(11), 0, 255, 0));
    LoadFacePlate();
}

CString CGraphGroup::GetFacePlateFile(int kind)
{
    if (kind < 1 || kind > 7)
        return CString();
    return gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(kPlateFiles[kind]));
}

void CGraphGroup::LoadFacePlate()
{
    // Kind 0 (solid colour) returns at once and leaves any cached plate untouched, so switching
    // back to a picture kind can reuse it.
    const int kind = RowWithin(m_Params.GetValue(5), 0, m_nCustomPlate, 0);
    if (kind == 0)
        return;
    // A cached plate belongs to m_nLoadedPlate. A different kind must read its own file.
    if (kind != m_nLoadedPlate)
        m_bmpFacePlate.Free();
    // Row 6 set to 1 while the custom kind is chosen forces the custom file to be read again. The
    // flag is cleared so the reload happens once.
    if (m_Params.GetValue(6) == 1 && kind == m_nCustomPlate)
    {
        m_bmpFacePlate.Free();
        m_Params.SetValue(6, 0);
    }
    if (m_bmpFacePlate.IsValid())
        return;
    m_nLoadedPlate = kind;
    CString path;
    if (kind == m_nCustomPlate)
    {
        path = m_Params.GetLabel(7);
        if (path == u"<file>")
            return;
    }
    else
        path = GetFacePlateFile(kind);
    if (path.IsEmpty() || !ReadPlate(path, m_bmpFacePlate))
        m_bmpFacePlate.Free();
}

void CGraphGroup::Serialize(CArchive& ar, int snapshot)
{
    if (ar.IsStoring())
    {
        // The loading branch reads these fields in the same order. Any change must be made on both
        // sides.
        ar << m_nID << m_strName << m_bHasMask << m_bMinimized << m_bDevice;
        m_Params.Serialize(ar);
        // Undo snapshots (snapshot non-zero) store no picture. Loading one calls ApplyParams,
        // which reads it back from the file.
        const int hasPlate = (m_bmpFacePlate.IsValid() && snapshot == 0) ? 1 : 0;
        ar << hasPlate;
        if (hasPlate)
        {
            CISImageEx image;
            const int w = m_bmpFacePlate.GetWidth(), h = m_bmpFacePlate.GetHeight();
            if (image.Create(w, h, 24) != 0)
                AfxThrowArchiveException(CArchiveException::genericException);
            m_bmpFacePlate.ToRGB24(image.GetBits(), w, h);
            CISImageEx::Serialize(image, ar);
        }
        // The literal 1 announces one extension block, m_nReserved followed by a 0 end marker. The
        // loader reads the block only when this count is positive.
        ar << m_bCircuit << m_nMaskSource << m_nMaskMode << 1 << m_nReserved << 0;
        return;
    }
    CString name;
    ar >> m_nID >> name;
    // SetName rewrites row 0 before m_Params is read just below, so the name row read from the
    // record replaces it.
    SetName(name);
    ar >> m_bHasMask >> m_bMinimized >> m_bDevice;
    m_Params.Serialize(ar);
    int hasPlate = 0;
    ar >> hasPlate;
    if (hasPlate == 1)
    {
        CISImageEx image;
        CISImageEx::Serialize(image, ar);
        m_bmpFacePlate.Free();
        // Only a non-empty 24-bit picture is taken; anything else leaves the plate freed.
        if (!image.IsEmpty() && image.m_nBpp == 24)
            m_bmpFacePlate.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
    }
    ar >> m_bCircuit >> m_nMaskSource >> m_nMaskMode;
    if (snapshot)
        ApplyParams();
    // m_nReserved is zeroed first because a record without the extension block leaves it unread.
    // The frame is emptied because it is not part of the record.
    m_nReserved = 0;
    m_rcFrame.SetRectEmpty();
    int extension = 0;
    ar >> extension;
    if (extension > 0)
    {
        int end = 0;
        ar >> m_nReserved >> end;
    }
    if (m_bHasMask == 1)
        m_Params.SetLastShown(11);
}
