/*
 * Holds what the workspace controls share. That covers setting up a binding control, the pressed
 * flag set by a press in a band and handed over on mouse-up, colour and number helpers, and the
 * text and pill on their faces. Values come from the object record: the control value
 * m_dControlValue, the value row set by InitBindingControl, and the list item chosen in row 0.
 * FormatBoundValue and BoundTitleWithState build on GetValueRange, GetBoundNumber and BoundItem.
 */
#include "objects/compose/controls/GraphControl.h"

#include "flow/DrawTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
constexpr COLORREF kOutline = 0x202020;
constexpr COLORREF kHandle = 0xC8BBB6;
constexpr const char16_t* kOnOffMark = u"(On/Off)";
// The length of kOnOffMark, the number of characters BoundItem drops.
constexpr int kOnOffMarkLength = 8;
} // namespace

CGraphControl::CGraphControl(LPCTSTR name, LPCTSTR description, LPCTSTR keyword)
    : CGraphNode(name, description, keyword)
{
}

void CGraphControl::InitBindingControl(const NodeFrame& frame, int valueRow, int linkGroupRow)
{
    ApplyFrame(*this, frame);
    // The value row and link-group row are recorded for GetValueRange, SetValueRowFromControl and
    // GetLinkGroup; a link-group row of -1 makes GetLinkGroup return 0.
    SetValueParamIndex(valueRow);
    m_nLinkGroupParam = linkGroupRow;
}

void CGraphControl::LetValueRowFollowBinding()
{
    // The limits are opened to the widest stored number, so whatever range the bound parameter has
    // fits in the row.
    m_Params.SetLimits(m_nValueParam, -GraphParameterItem::kStoredNumberLimit,
                       GraphParameterItem::kStoredNumberLimit);
}

int CGraphControl::Process(CQuickBitmap*)
{
    return 1;
}

int CGraphControl::OnMouseUp(CPoint)
{
    // The flag is read before it is cleared, so only the first mouse-up after a press reports it.
    const int pressed = m_bPressed;
    m_bPressed = 0;
    return pressed;
}

COLORREF CGraphControl::LinkGroupColor(int group)
{
    switch (group)
    {
    case 1:
        return 0x813E2E;
    case 2:
        return 0x7B2E81;
    case 3:
        return 0x3D6774;
    case 4:
        return 0x355B29;
    // Groups outside 1..4, including 0, get no colour.
    default:
        return 0;
    }
}

COLORREF CGraphControl::RaiseColor(COLORREF c, int by)
{
    // E.g. a channel of 240 raised by 30 gives 255, not 270.
    const auto up = [by](int v) { return std::min(255, v + by); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

int CGraphControl::TruncToInt(double v)
{
    // NaN is tested first because every comparison with it is false and casting it to int is
    // undefined; the limits catch values too large for the cast, e.g. 3e9 gives INT_MAX, while
    // -2.7 gives -2.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int CGraphControl::WheelDirection(int delta)
{
    // Only the low 16 bits count, read as signed: -120 gives 1, +120 gives -1.
    const int16_t d = static_cast<int16_t>(delta);
    return d < 0 ? 1 : (d > 0 ? -1 : 0);
}

bool CGraphControl::PressInBand(CPoint point, int top, int bottomInset)
{
    // Strict bounds in node units; a press outside the band clears the flag.
    m_bPressed = point.y > m_nY + top && point.y < m_nY + m_nHeight - bottomInset ? 1 : 0;
    return m_bPressed != 0;
}

CString CGraphControl::FormatBoundValue(bool threeWithinOne) const
{
    double min, max, special;
    GetValueRange(min, max, special);
    const float u = GetBoundNumber(min, max);
    CString text;
    // E.g. range 0..255 at control value 0.5 shows "127"; range 0..1 shows "0.500" with
    // threeWithinOne and "0.50" without.
    if (max >= 100 || special == 1)
        text.Format(u"%d", TruncToInt(u));
    else if (threeWithinOne && max - min <= 1)
        text.Format(u"%.3f", static_cast<double>(u));
    else
        text.Format(u"%.2f", static_cast<double>(u));
    return text;
}

int CGraphControl::GetLinkGroup() const
{
    return m_nLinkGroupParam >= 0 ? TruncToInt(GetParamValue(m_nLinkGroupParam)) : 0;
}

CString CGraphControl::BoundItem(bool* onOff) const
{
    // Row 0's value is the index of the chosen list item.
    CString item = GetParamListItem(kRowBoundList, TruncToInt(GetParamValue(kRowBoundList)));
    const bool mark = item.Find(kOnOffMark) >= 0;
    if (mark)
        item = item.Mid(kOnOffMarkLength);
    if (onOff)
        *onOff = mark;
    return item;
}

CString CGraphControl::BoundTitleWithState() const
{
    bool onOff = false;
    CString title = BoundItem(&onOff);
    if (onOff)
        title += m_dControlValue == 1.0 ? u" (On)" : u" (Off)";
    return title;
}

void CGraphControl::GetValueRange(double& min, double& max, double& special) const
{
    min = 0;
    max = 100;
    special = 0;
    // Without a record for the value row, the defaults set above stay.
    if (!GetParamRecord(m_nValueParam))
        return;
    m_Params.GetRange(m_nValueParam, min, max);
    special = GetParamSpecial(m_nValueParam);
}

float CGraphControl::GetBoundNumber(double min, double max) const
{
    const float lo = static_cast<float>(min), hi = static_cast<float>(max);
    // E.g. min -50, max 50 and control value 0.25 give -25.
    return lo + (hi - lo) * static_cast<float>(m_dControlValue);
}

void CGraphControl::DrawShiftedTag(CDC* dc, const CString& text, int sx, int sy, int dx, int dy,
                                   COLORREF fill, COLORREF textColor, float z)
{
    // Window pixels become node units by dividing by z; shifting up means a smaller sy.
    DrawTag(dc, text, sx + static_cast<int>(dx / z), sy - static_cast<int>(dy / z), fill, textColor, z);
}

void CGraphControl::DrawSwitchPill(CDC* dc, int sx, int sy, bool on, bool lit, COLORREF onColor,
                                   bool selected, float z)
{
    const CRect box = GetScreenRect(sx, sy, z);
    // The pill sits 17 units below the box's top, 20 units in from each side and 18 units tall,
    // with fully rounded ends.
    const int top = box.top + Scaled(15, z);
    const CRect pill(box.left + Scaled(20, z), top + Scaled(2, z), box.right - Scaled(20, z),
                     top + Scaled(20, z));
    CPen pen(PS_SOLID, Scaled(1.5, z), kOutline);
    // The unlit fill is lighter when selected.
    CBrush fill(lit ? onColor : (selected ? 0xA1918A : 0x8D7D76));
    CBrush handleFill(kHandle);
    CFont font;
    flowdraw::MakeMenuFont(font, -Scaled(9, z));
    SavedDC saved(dc);
    dc->SelectObject(&pen);
    dc->SelectObject(&fill);
    dc->RoundRect(pill, CPoint(Scaled(20, z), Scaled(20, z)));

    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kOutline);
    CRect text(pill.left + Scaled(5, z), pill.top - Scaled(1, z), pill.right - Scaled(5, z), pill.bottom);
    // The label sits at the left when on and at the right when off, on the side opposite the
    // handle.
    dc->DrawText(on ? CString(u"ON") : CString(u"OFF"), &text,
                 (on ? DT_LEFT : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE);

    CRect handle = pill;
    handle.DeflateRect(Scaled(2, z), Scaled(2, z));
    if (on)
        handle.left = handle.right - handle.Height();
    else
        handle.right = handle.left + handle.Height();
    dc->SelectObject(&handleFill);
    dc->Ellipse(handle);
}
