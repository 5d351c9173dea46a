// The drawn pieces the parameter editor's rows are made of: slider tracks and
// their hue strip, check and radio boxes, choice items, drop-down boxes with
// their stepper, buttons and the position pads.
#include "ui/controls/MultiControl.h"
#include "ui/controls/MultiControlShared.h"

#include "imaging/ColorModel.h"
#include "ui/controls/BlackXYSliderInline.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

// Fills m_HueStrip with one RGB triple per column, running through the hue circle from left to
// right. The strip is cached by width, so drawing again at the same width does no work. Callers
// must check afterwards that m_nHueStripWidth equals the width they asked for, because some widths
// are refused.
void CMultiControl::BuildHueStrip(int width)
{
    // Widths of nine or less are never built, and the old strip and width stay as they were. That
    // is why DrawSliderTrack compares m_nHueStripWidth with its own width after calling this.
    if (width <= 9 || width == m_nHueStripWidth)
        return;
    m_HueStrip.assign(static_cast<size_t>(width) * 3, 0);
    for (int i = 0; i < width; ++i)
    {
        float r, g, b;
        // Column i gets hue i*360/width degrees, so the sweep covers one full turn without
        // repeating the first hue at the right end. For example, width 180 steps the hue by 2
        // degrees per column.
        HSLToRGB(static_cast<float>(i) * 360.0f / static_cast<float>(width), 300.0f, 220.0f, r, g, b);
        // Mixed 60/40 with the control's background, so the strip sits in the theme.
        BYTE* p = &m_HueStrip[static_cast<size_t>(i) * 3];
        // Each offset is 0.4 times one background channel: 52.8, 54.8 and 60.0 are 0.4 of 132, 137
        // and 150. Those are the channels of gf::theme::kPanel.
        p[0] = static_cast<BYTE>(r * 0.6 + 52.8);
        p[1] = static_cast<BYTE>(g * 0.6 + 54.8);
        p[2] = static_cast<BYTE>(b * 0.6 + 60.0);
    }
    // This is recorded only after the fill, so the early return above skips only a strip that is
    // already complete.
    m_nHueStripWidth = width;
}

// The style chooses the look. Style 1 is an 11-pixel track drawn one pixel higher. Styles 2 and 4
// show the hue strip. Styles 0, 1 and 3 get shaded bands and grooves that roll with phase. A
// disabled track gets only the flat fill, the knob, the centre bar and a lighter frame.
void CMultiControl::DrawSliderTrack(CDC* dc, int x, int y, int width, double value, double min, double max,
                                    BOOL enabled, int style, int phase)
{
    int h = 15;
    if (style == 1)
    {
        h = 11;
        --y;
    }
    dc->FillSolidRect(x, y, width, h, kMcTrack);
    if (enabled && (style == 2 || style == 4))
    {
        BuildHueStrip(width);
        // If BuildHueStrip refused this width, the flat track fill is all that shows.
        if (m_nHueStripWidth == width)
        {
            // The shifted strip's upper half shows the hue turned by the value (degrees).
            const int shift = style == 4 ? McTrunc(value * (-1.0 / 180.0) * (width / 2)) : 0;
            for (int line = 0; line < h; ++line)
            {
                if (style == 4 && line == 7)
                {
                    dc->FillSolidRect(x, y + 7, width, 1, RGB(80, 85, 100));
                    continue;
                }
                const int s = style == 4 && line < 7 ? shift : 0;
                for (int col = 0; col < width; ++col)
                {
                    // The double modulo keeps the index in 0..width-1 even when col+s is negative.
                    // For example, width 200, col 10 and s -50 give (200+10-50)%200 = 160.
                    const int at = ((width + col + s) % width + width) % width;
                    const BYTE* p = &m_HueStrip[static_cast<size_t>(at) * 3];
                    // This is one SetPixel call per pixel, so the cost grows as width*h.
                    dc->SetPixel(x + col, y + line, RGB(p[0], p[1], p[2]));
                }
            }
        }
    }
    else if (enabled)
    {
        // Style 0 uses one edge and centre pair; styles 1 and 3 share the other.
        const COLORREF edge = style == 0 ? 0x65554E : 0xB18764;
        const COLORREF centre = style == 0 ? 0xC8BCB9 : 0xDCBCB9;
        const int mid = x + width / 2;
        // The two halves pass the colours in opposite order, so each band is mirrored about mid.
        const auto band = [&](int top, int bottom, COLORREF e, COLORREF c)
        {
            DrawGradient(dc, RECT{x, top, mid, bottom}, e, c, 1);
            DrawGradient(dc, RECT{mid, top, x + width, bottom}, c, e, 1);
        };
        // The bands are a two-pixel top rim, the body, and a one-pixel bottom rim.
        band(y, y + 2, 0x8D7D76, 0xDCD0CD);
        band(y + 2, y + h - 1, edge, centre);
        band(y + h - 1, y + h, 0x51413A, 0xA09491);
    }
    // A zero range is treated as 1 to avoid dividing by zero. With min = max = 5 and value 5, the
    // knob lands at x+1.
    const double span = max - min == 0 ? 1.0 : max - min;
    // For example, x 10, width 102 and range 0..100 with value 50 give 11 + trunc(100/100*50) =
    // 61.
    int knob = x + 1 + McTrunc((width - 2) / span * (value - min));
    // Values outside the range pin the knob one pixel inside either end of the track.
    knob = std::max(x + 1, std::min(knob, x + width - 2));
    if (enabled && (style == 0 || style == 1 || style == 3))
    {
        // Seventeen grooves around a half turn of a drum; they roll with the drag.
        for (int k = 5; k <= 165; k += 10)
        {
            // The phase, in degrees, turns every groove together. Its cosine projects the groove
            // onto the track, so phi 0 lands on the right edge and phi 90 lands in the middle.
            const double phi = (k + phase) * 3.1415926535 / 180.0;
            const int col = McTrunc(x + std::cos(phi) * width * 0.5 + width / 2);
            // Grooves rolled off either end, or onto the outer columns, are skipped.
            if (col <= x || col >= x + width - 1)
                continue;
            // The brightness follows the sine, so the middle groove (phi 90) is 128. Grooves
            // turned past 180 degrees clamp to black.
            const int g = std::max(0, McTrunc(std::sin(phi) * 128));
            dc->FillSolidRect(col, y + 1, 1, h - 2, RGB(g, g, g));
        }
    }
    dc->FillSolidRect(knob, y + 1, 1, h - 1, enabled ? 0x0000FF : 0x796962);
    // This is an exact floating-point test, for example range -50..50. The hue strip of style 2
    // never gets the bar.
    if (-min == max && style != 2)
    {
        // Symmetric range: a bar from the centre to the knob shows the sign.
        const int c = x + width / 2;
        // When the knob sits one column right of centre, end moves to c+2 so the bar is one pixel
        // wide rather than empty. A knob exactly at c also gives one pixel, from c to c+1.
        const int end = knob == c + 1 ? c + 2 : knob;
        // Right of centre, left of centre and exactly centre each get their own colour.
        const COLORREF bar = !enabled ? 0x796962 : knob > c ? 0x527464 : knob < c ? 0x616174 : 0x695952;
        const int from = std::min(c + 1, end), to = std::max(c + 1, end);
        // The bar sits 4 and 3 pixels above the track, and the centre tick spans 5 to 3 pixels
        // above it.
        dc->FillSolidRect(from, y - 4, to - from, 2, bar);
        dc->FillSolidRect(c, y - 5, 1, 3, 0x55453E);
    }
    // The enabled frame reaches one pixel above and below the track. The disabled frame lies on
    // the track's own edge.
    if (enabled)
        McFrame(dc, RECT{x, y - 1, x + width, y + h + 1}, 0x19191C);
    else
        McFrame(dc, RECT{x, y, x + width, y + h}, 0xAA9E9B);
}

// The box is 12x12 at the row's left edge, two pixels down. The caption always starts at x 24,
// whatever row.left is, and stops 5 pixels before right.
void CMultiControl::DrawCheckBox(CDC* dc, const RECT& row, int right, const CString& text, BOOL ticked,
                                 BOOL greyed)
{
    const COLORREF ink = greyed ? kMcGrey : kMcInk;
    const RECT box{row.left, row.top + 2, row.left + 12, row.top + 14};
    // Greyed boxes keep whatever is beneath them and get only the grey frame.
    if (!greyed)
        DrawGradient(dc, box, ticked ? 0xF3CAA9 : 0xBFB6B3, ticked ? 0xB77944 : 0x948884, 0);
    McFrame(dc, box, ink);
    if (ticked)
    {
        // These are pixel offsets measured from one pixel inside the box's top-left corner, which
        // is just inside the frame.
        static constexpr POINT tick[] = {{2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {3, 6}, {4, 5},
                                         {4, 6}, {4, 7}, {5, 4}, {5, 5}, {5, 6}, {6, 3}, {6, 4},
                                         {6, 5}, {7, 2}, {7, 3}, {7, 4}, {8, 1}, {8, 2}, {8, 3}};
        for (const POINT& p : tick)
            dc->SetPixel(box.left + 1 + p.x, box.top + 1 + p.y, ink);
    }
    dc->SetTextColor(ink);
    RECT caption{24, row.top + 1, right - 5, row.bottom};
    dc->DrawText(text, &caption, DT_SINGLELINE);
}

// The 10x10 box and the 4x4 dot are both drawn with their four corner pixels restored afterwards.
// This gives them a rounded look.
void CMultiControl::DrawRadioBox(CDC* dc, int x, int top, BOOL selected, BOOL greyed, COLORREF ink)
{
    // Draws into r without touching its four corner pixels.
    const auto cornersKept = [dc](const RECT& r, auto draw)
    {
        const POINT at[4] = {
            {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
        COLORREF kept[4];
        for (int k = 0; k < 4; ++k)
            kept[k] = dc->GetPixel(at[k].x, at[k].y);
        draw();
        for (int k = 0; k < 4; ++k)
            if (kept[k] != CLR_INVALID)
                dc->SetPixel(at[k].x, at[k].y, kept[k]);
    };
    const RECT box{x + 1, top + 3, x + 11, top + 13};
    cornersKept(box,
                [&]
                {
                    if (!greyed)
                        DrawGradient(dc, box, selected ? 0xF3CAA9 : 0xBFB6B3, selected ? 0xB77944 : 0x948884,
                                     0);
                    McFrame(dc, box, ink);
                });
    if (selected)
    {
        const RECT dot{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
        cornersKept(dot, [&] { dc->FillSolidRect(&dot, ink); });
    }
}

// There are three looks. An unboxed item is a radio box with the caption at x 24. A greyed boxed
// item is a grey frame with text from x 0. A live boxed item is a filled box whose colours swap
// when selected, with text from x 5 to right-13.
void CMultiControl::DrawChoiceItem(CDC* dc, const RECT& item, const CString& caption, BOOL selected,
                                   BOOL boxed, BOOL greyed, int right)
{
    const COLORREF ink = greyed ? kMcGrey : kMcInk;
    if (!boxed)
    {
        DrawRadioBox(dc, item.left, item.top, selected, greyed, ink);
        dc->SetTextColor(ink);
        RECT text{24, item.top + 1, right - 5, item.bottom};
        dc->DrawText(caption, &text, DT_SINGLELINE);
        return;
    }
    if (greyed)
    {
        McFrame(dc, item, kMcGrey);
        dc->SetTextColor(kMcGrey);
        RECT text{0, item.top + 1, right - 5, item.bottom};
        dc->DrawText(caption, &text, DT_SINGLELINE);
        return;
    }
    dc->FillSolidRect(&item, selected ? 0xB27B4B : 0xE6D9D4);
    dc->SetTextColor(selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT text{5, item.top + 1, right - 13, item.bottom};
    dc->DrawText(caption, &text, DT_SINGLELINE);
}

// The text box ends one system scroll-bar width before r.right. The drop button then runs from 4
// pixels past it to W, which is an absolute right edge, not r.right.
void CMultiControl::DrawCombo(CDC* dc, int row, const RECT& r, int W, const CString& caption, BOOL greyed,
                              BOOL stepper, COLORREF arrow)
{
    const RECT box{r.left, r.top, r.right - ::GetSystemMetrics(SM_CXVSCROLL), r.bottom};
    if (!greyed)
        dc->FillSolidRect(&box, kMcField);
    McFrame(dc, box, greyed ? kMcGrey : kMcFieldFrame);
    dc->SetTextColor(greyed ? kMcGrey : RGB(0, 0, 0));
    RECT text{box.left + 4, r.top + 1, box.right - 5, r.bottom + 1};
    dc->DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER);

    const RECT drop{box.right + 4, r.top, W, r.bottom};
    if (!greyed)
        dc->FillSolidRect(&drop, 0xE99856);
    // This centres the 5-3-1 pixel arrow drawn below.
    const int cx = (drop.left + drop.right - 4) / 2, cy = (drop.top + drop.bottom - 2) / 2;
    dc->FillSolidRect(cx, cy, 5, 1, arrow);
    dc->FillSolidRect(cx + 1, cy + 1, 3, 1, arrow);
    dc->FillSolidRect(cx + 2, cy + 2, 1, 1, arrow);
    McFrame(dc, drop, greyed ? kMcGrey : kMcFieldFrame);
    if (!stepper)
        return;

    const int w = drop.right - drop.left;
    // The stepper runs from w+11 pixels left of the drop button to one pixel into it. It therefore
    // overlaps the right end of the text box drawn above. For example, drop 200..216 gives w 16
    // and a stepper of 173..201.
    const RECT step{drop.left - w - 11, r.top, drop.right - w + 1, r.bottom};
    const int mid = (step.left + step.right) / 2;
    if (!greyed)
    {
        dc->FillSolidRect(&step, 0xB6AEAC);
        // Only the pressed row lights a half: m_nStepperHalf 1 lights the left half and 2 lights
        // the right.
        if (row == m_nPressedRow && (m_nStepperHalf == 1 || m_nStepperHalf == 2))
        {
            const RECT half = m_nStepperHalf == 1 ? RECT{step.left, step.top, mid, step.bottom}
                                                  : RECT{mid, step.top, step.right, step.bottom};
            dc->FillSolidRect(&half, 0xC7A884);
        }
        dc->Draw3dRect(&step, 0x414140, 0x404040);
    }
    const int ay = (step.top + step.bottom) / 2;
    const int lx = (step.left + mid) / 2, rx = (mid + step.right) / 2;
    // The left triangle's tip is at lx-1 and it widens to the right. The right triangle mirrors
    // it, with its tip at rx+1.
    for (int k = 0; k < 3; ++k)
    {
        const int half = k; // columns 1, 3 and 5 pixels high
        dc->FillSolidRect(lx - 1 + k, ay - half, 1, 2 * half + 1, 0x404040);
        dc->FillSolidRect(rx + 1 - k, ay - half, 1, 2 * half + 1, 0x404040);
    }
    // This divider splits the two halves.
    dc->FillSolidRect(mid, step.top + 1, 1, step.bottom - step.top - 2, 0x787878);
}

// A final '*', '~' or '&' is removed from the caption and picks the colour scheme. Later strips
// win. For example, "Go~*" loses '*' (Red), then '~' (Blue), and is drawn as "Go" in Blue, while
// "Go*~" ends as "Go*" in Blue. A mark that also appears earlier in the caption is never stripped.
void CMultiControl::DrawButton(CDC* dc, CString caption, int x, int y, int width, int height, BOOL enabled,
                               BOOL pressed)
{
    enum
    {
        Plain,
        Blue,
        Red
    };
    int look = Plain;
    if (McStripFinal(caption, u'*'))
        look = Red;
    if (McStripFinal(caption, u'~'))
        look = Blue;
    if (McStripFinal(caption, u'&'))
        look = Blue;
    struct Scheme
    {
        COLORREF top, bottom, outer, inner;
        bool hasInner;
    };
    // The Scheme fields are the gradient top and bottom, the outer frame, the inner frame, and
    // whether the inner frame is drawn. Disabled ignores look, and only the pressed Plain scheme
    // has no inner frame.
    static constexpr Scheme disabled{0xA79B97, 0x82746F, 0x4C433F, 0x948580, true};
    static constexpr Scheme up[3] = {{0xD5CFCD, 0x8B817D, 0x201F1E, 0xB0A39F, true},
                                     {0xEFD8C0, 0xB08C62, 0x201F1E, 0xE6BC8C, true},
                                     {0xB6B5E7, 0x7673BD, 0x201F1E, 0x8C8FE7, true}};
    static constexpr Scheme down[3] = {{0xEFD8C0, 0xB08C62, 0x201F1E, 0, false},
                                       {0xE0CDAE, 0xB77844, 0x201F1E, 0xECA56A, true},
                                       {0xA5A9DE, 0x5952BD, 0x201F1E, 0x6B6DEF, true}};
    const Scheme& s = !enabled ? disabled : pressed ? down[look] : up[look];
    const RECT outer{x, y, x + width, y + height};
    RECT inner{x + 1, y + 1, x + width - 1, y + height - 1};
    DrawGradient(dc, outer, s.top, s.bottom, 0);
    McFrame(dc, outer, s.outer);
    if (s.hasInner)
        McFrame(dc, inner, s.inner);
    dc->SetTextColor(enabled ? RGB(0, 0, 0) : 0xAAA09C);
    dc->DrawText(caption, &inner, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// The previous pen and brush are selected back before brush and line go out of scope. This way the
// DC is never left holding objects about to be deleted.
void CMultiControl::DrawRoundBox(CDC* dc, const RECT& r, COLORREF fill, COLORREF pen)
{
    CBrush brush(fill);
    CPen line(PS_SOLID, 1, pen);
    HGDIOBJ oldBrush = dc->SelectObject(brush.m_hObject);
    HGDIOBJ oldPen = dc->SelectObject(line.m_hObject);
    dc->RoundRect(r.left, r.top, r.right, r.bottom, 15, 15);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// The horizontal position comes from m_dValue and the vertical one from m_dSpecial, both scaled by
// the row's range inside a 10-pixel inset. For example, width 120, range 0..10 and value 5 give px
// = left+10+100*0.5 = left+60. A greyed pad is only the empty box.
void CMultiControl::DrawPositionPad(CDC* dc, int row, const RECT& r, BOOL greyed)
{
    const bool pressed = row == m_nPressedRow;
    const COLORREF border = greyed ? kMcGrey : 0x462C12;
    DrawRoundBox(dc, r, greyed ? kMcGrey : pressed ? 0xA68C72 : 0x9C8268, border);
    if (greyed)
        return;
    const double min = m_dMin[row], max = m_dMax[row];
    const double fx = (m_dValue[row] - min) / (max - min);
    const double fy = (m_dSpecial[row] - min) / (max - min);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int px = McTrunc(r.left + 10 + (width - 20) * fx);
    const int py = McTrunc(r.top + 10 + (height - 20) * fy);
    {
        CPen dots(PS_DOT, 1, 0x363636);
        HGDIOBJ oldPen = dc->SelectObject(dots.m_hObject);
        dc->MoveTo(r.left, py);
        dc->LineTo(r.right, py);
        dc->MoveTo(px, r.top);
        dc->LineTo(px, r.bottom);
        dc->SelectObject(oldPen);
    }
    // GetKeyState's high bit, which makes the result negative, means Ctrl is down.
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    if (pressed)
    {
        dc->SetTextColor(ctrl ? 0x30284A : RGB(0, 0, 0));
        CString text;
        text.Format(u"%.2f", m_dValue[row]);
        // The first label sits on the horizontal dotted line. It goes below the line when that
        // line is in the top fifth of the pad. The second label runs along the top edge and flips
        // to the left of the vertical line in the right 15 percent.
        RECT at = fy < 0.2 ? RECT{r.left + 10, py + 5, r.right, py + 25}
                           : RECT{r.left + 10, py - 25, r.right, py - 5};
        dc->DrawText(text, &at, DT_SINGLELINE | DT_VCENTER);
        text.Format(u"%.2f", m_dSpecial[row]);
        at = RECT{fx > 0.85 ? px - 35 : px + 10, r.top + 5, r.right, r.top + 25};
        dc->DrawText(text, &at, DT_SINGLELINE | DT_VCENTER);
        // The hint is drawn only without Ctrl, when the point is clear of the bottom edge where
        // the hint goes, and when the range reaches beyond 1.
        if (!ctrl && fy < 0.85 && max > 1)
        {
            dc->SetTextColor(0x715F4D);
            RECT pad = r;
            dc->DrawText(u"Ctrl - Edit Fractions", &pad, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
        }
        dc->SetTextColor(RGB(0, 0, 0));
    }
    if (ctrl)
    {
        // The fractional parts, for fine placement within one unit.
        const int qx = McTrunc(r.left + 10 + (width - 20) * (m_dValue[row] - McTrunc(m_dValue[row])));
        const int qy = McTrunc(r.top + 10 + (height - 20) * (m_dSpecial[row] - McTrunc(m_dSpecial[row])));
        DrawRoundBox(dc, RECT{qx - 8, qy - 8, qx + 8, qy + 8}, 0x9C8259, border);
    }
    // The main marker is drawn last so it covers the fraction marker.
    DrawRoundBox(dc, RECT{px - 8, py - 8, px + 8, py + 8}, 0x9C82BD, border);
}

// A fresh CBlackXYSliderInline is set up on every draw, with three coloured markers. The sphere
// look is used for TYPE_POSITIONBALL and the crosshair for ZV_POSITIONBALLFLAT. The value and
// special are mapped onto 0..255 by the row's range; for example, range -1..1 and value 0 give
// 127.
void CMultiControl::DrawBallPad(CDC* dc, int row, int type, const RECT& r)
{
    CBlackXYSliderInline pad;
    pad.AddMarker(0, 255, 0x0000FF);
    pad.AddMarker(255, 255, 0xFF0000);
    pad.AddMarker(127, 0, 0x00FF00);
    pad.m_bColorFromPosition = 1;
    pad.m_bSphere = type == TYPE_POSITIONBALL ? 1 : 0;
    pad.m_bCrossHair = type == ZV_POSITIONBALLFLAT ? 1 : 0;
    const double span = m_dMax[row] - m_dMin[row];
    const int width = r.right - r.left, height = r.bottom - r.top;
    pad.SetBitmapSize(width, height);
    pad.SetValue(McTrunc((m_dValue[row] - m_dMin[row]) / span * 255),
                 McTrunc((m_dSpecial[row] - m_dMin[row]) / span * 255));
    pad.Draw(dc, r.left, r.top, width, height);
}
