/*
 * Draws a dial whose filled arc shows GetPosition, and turns pointer drags and wheel turns into
 * positions handed to MoveTo. GetPosition, MoveTo and GetValueText are virtual, so a derived knob
 * can map position to control value differently while reusing the dragging and drawing. m_look is
 * a reference to a DialLook that must outlive the knob; both knobs pass one declared at namespace
 * scope. While dragging, m_dDragMemory holds the last position, so a pointer that swings across
 * the bottom gap does not make the knob jump.
 */
#include "objects/compose/controls/GraphRotary.h"

#include "flow/DrawTools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using flowdraw::SavedDC;
using flowdraw::Scaled;

GF_REGISTER_NODE(NODE_ROTARY, CGraphRotary)

namespace
{
// Dark background, ring at rest, ring while pressed, and 0 for the number, which means the text
// colour is used.
const CGraphRotary::DialLook kKnobLook = {0x202020, 0x505050, 0x5A5A5A, 0};

// The dial turns from 20 to 340 degrees, counted clockwise from straight down.
constexpr double kFirstAngle = 20, kLastAngle = 340;
// Positions this close to opposite ends mean the pointer crossed the bottom gap.
constexpr double kGapLow = 0.2, kGapHigh = 0.8;
} // namespace

namespace
{
constexpr NodeFrame kRotaryFrame = BindingControlFrame(CATEGORY_UIELEMENT, 90, 108, 0x404040);

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kRotaryRows[] = {
    {u"No Link", TYPE_ONEOFMANY, 0, 0, 0}, {u"Knob", TYPE_EDIT, 0, 0, 0},
    {u"Value", TYPE_SLIDER, 0, 0, 100},    {CGraphRotary::kBindHint, TYPE_TEXT, 0, 0, 4},
    {u"Group Link", TYPE_LABEL, 0, 0, 1},  {kLinkGroupList, TYPE_COMBO, 0, 0, 4},
};
} // namespace

CGraphRotary::CGraphRotary()
    : CGraphRotary(
          u"Knob",
          u"Knob will bind to any parameter of an linked object and then allows you to control its value "
          u"from the workspace.<br>It can be also placed inside the groups and use in the Group Device "
          u"mode where all the connections and objects will be hidden except the knobs and sliders.",
          u"knob", kKnobLook)
{
    InitBindingControl(kRotaryFrame, kRowValue, kRowGroup);
    AddRows(*this, kRotaryRows);
    LetValueRowFollowBinding();
}

CGraphRotary::CGraphRotary(LPCTSTR name, LPCTSTR description, LPCTSTR keyword, const DialLook& look)
    : CGraphControl(name, description, keyword), m_look(look)
{
}

double CGraphRotary::GetPosition() const
{
    return m_dControlValue;
}

void CGraphRotary::MoveTo(double p)
{
    SetControlValue(p);
}

CString CGraphRotary::GetValueText() const
{
    return FormatBoundValue(false);
}

int CGraphRotary::OnMouseDown(CPoint point)
{
    m_ptPointer = point;
    if (!PressInBand(point, 20, 4))
        return 0;
    // The drag memory starts at the current position, so the first move's gap check compares
    // against where the knob was.
    m_dDragMemory = GetPosition();
    CommitControlValue();
    return 1;
}

int CGraphRotary::OnMouseMove(CPoint point)
{
    if (!m_bPressed)
        return 0;
    m_ptPointer = point;
    // Both centre offsets use the width, since the dial is a square as wide as the box.
    const int cx = m_nX + m_nWidth / 2, cy = m_nY + m_nWidth / 2;
    // atan2(dx, -dy) gives an angle clockwise from straight up, between -180 and 180; adding 180
    // counts it clockwise from straight down instead. For example, a pointer straight left of the
    // centre gives 90.
    const double degrees = std::atan2(point.x - cx, cy - point.y) * 180 / std::numbers::pi + 180;
    // The angle is clamped into the dial's range and scaled to 0..1; for example, straight up
    // (180) gives (180 - 20) / 320 = 0.5.
    double e = (std::clamp(degrees, kFirstAngle, kLastAngle) - kFirstAngle) / (kLastAngle - kFirstAngle);
    // A jump from above 0.8 to below 0.2, or the reverse, means the pointer crossed the bottom
    // gap, so the knob stays put; for example, with a memory of 0.9, a new reading of 0.05 keeps
    // 0.9.
    if ((m_dDragMemory > kGapHigh && e < kGapLow) || (m_dDragMemory < kGapLow && e > kGapHigh))
        e = m_dDragMemory;
    m_dDragMemory = e;
    MoveTo(e);
    SetValueRowFromControl();
    return 1;
}

int CGraphRotary::OnMouseWheel(CPoint, int delta)
{
    const int direction = WheelDirection(delta);
    if (direction == 0)
        return 1;
    // Each wheel notch moves the position by 0.05.
    const double p = GetPosition() + 0.05 * direction;
    m_dDragMemory = p;
    MoveTo(p);
    return 1;
}

void CGraphRotary::DrawDial(CDC* dc, const CRect& square, COLORREF dark, float z)
{
    CBrush darkBrush(dark), ringBrush(m_bPressed ? m_look.ringPressed : m_look.ring),
        valueBrush(m_bPressed ? 0xD2D2D2 : 0xBEBEBE);
    SavedDC saved(dc);
    dc->SelectStockObject(NULL_PEN);
    dc->SelectObject(&darkBrush);
    dc->RoundRect(square, CPoint(Scaled(12, z), Scaled(12, z)));

    CRect d = square;
    d.DeflateRect(Scaled(5, z), Scaled(5, z));
    const int r = d.Width() / 2;
    // The point of the dial's rim at an angle counted clockwise from straight up.
    const auto at = [&d, r](double degrees)
    {
        // Screen y grows downward, so the y offset subtracts the cosine.
        const double a = degrees * std::numbers::pi / 180;
        return CPoint(d.left + r + static_cast<int>(std::sin(a) * r),
                      d.top + r - static_cast<int>(std::cos(a) * r));
    };
    // Pies run counter-clockwise from the given angle to the lower left end at -150.
    const CPoint lowerLeft = at(-150);
    // Pie runs counter-clockwise from the first radial to the second, so a pie from 150 to -150
    // covers the 300 degrees over the top.
    const auto pieFrom = [&](double degrees)
    {
        const CPoint from = at(degrees);
        dc->Pie(d.left, d.top, d.right, d.bottom, from.x, from.y, lowerLeft.x, lowerLeft.y);
    };
    dc->SelectObject(&ringBrush);
    pieFrom(150);
    const double p = GetPosition();
    if (p > 0)
    {
        dc->SelectObject(&valueBrush);
        // The value pie starts at p * 300 - 150; for example, p = 0.5 starts at the top, 0
        // degrees. The floor of -149 keeps its start apart from the end point at -150, where a pie
        // would become a full ellipse.
        pieFrom(std::max(-149.0, p * 300 - 150));
    }
    CRect cap = square;
    // The dark cap covers the centre, so only a ring of the pies shows.
    cap.DeflateRect(Scaled(25, z), Scaled(25, z));
    dc->SelectObject(&darkBrush);
    dc->Ellipse(cap);
}

void CGraphRotary::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_strName = GetParamLabel(kRowTitle);
    const CString bound = BoundTitleWithState();
    DrawSimple(dc, sx, sy, selectedId, z);

    const CRect box = GetScreenRect(sx, sy, z);
    // The dial square starts 17 units below the top and is as tall as the box is wide.
    const int top = static_cast<int>(box.top + 17 * z);
    const int group = GetLinkGroup();
    const COLORREF groupColor = LinkGroupColor(group);
    DrawDial(dc, CRect(box.left, top, box.right, top + box.Width()), groupColor ? groupColor : m_look.dark,
             z);
    DrawSockets(dc, sx, sy, z);
    DrawCenteredText(dc, GetValueText(), sx, sy, m_look.number ? m_look.number : m_clrText, z);
    if (selectedId == m_nID)
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    DrawTag(dc, bound, sx, sy, 0x808080, 0x000000, z);
    DrawStatus(dc, sx, sy, z);
    if (groupColor)
    {
        // Link group 1 is shown as "A", 2 as "B", and so on.
        const CString letter(static_cast<TCHAR>(u'A' + group - 1));
        DrawShiftedTag(dc, letter, sx, sy, box.Width() / 2 - 40, box.Height(), LightenColor(groupColor),
                       0xFFFFFF, z);
    }
}
