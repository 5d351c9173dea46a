/*
 * Makes a horizontal slider that maps the pointer's x linearly onto a control value from 0 to 1,
 * across the box less a 4-unit margin on each side. A press, a drag or the wheel changes that
 * value. Draw fills a bar to that fraction over a track, either in the colour row's colour or, in
 * hue mode, over a cached hue spectrum with a marker at the bar's end. A non-empty custom label
 * replaces the bound title. A link group colours the box and adds a letter tag.
 */
#include "objects/compose/controls/GraphSlider.h"

#include "flow/DrawTools.h"
#include "imaging/ColorModel.h"

#include <algorithm>

using flowdraw::SavedDC;
using flowdraw::Scaled;

GF_REGISTER_NODE(NODE_SLIDER, CGraphSlider)

namespace
{
constexpr COLORREF kTrack = 0x796962;

BYTE ChannelByte(float c)
{
    // The channel is clamped before the cast so an out-of-range value cannot wrap around the byte.
    return static_cast<BYTE>(std::clamp(c, 0.0f, 255.0f));
}
} // namespace

namespace
{
constexpr NodeFrame kSliderFrame = BindingControlFrame(CATEGORY_UIELEMENT, 150, 40, 0x303030);

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSliderRows[] = {
    {u"No Link", TYPE_ONEOFMANY, 0, 0, 0},  {u"Slider Color", TYPE_COLOR, 14653526, 0, 16777215, 14653526},
    {u"Value", TYPE_SLIDER, 0, 0, 100},     {u"Hue Spectrum Slider", TYPE_CHECKBOX, 0, 0, 1},
    {u"Custom Label", TYPE_LABEL, 0, 0, 1}, {u"", TYPE_EDIT, 0, 0, 1},
    {u"Group Link", TYPE_LABEL, 0, 0, 1},   {kLinkGroupList, TYPE_COMBO, 0, 0, 4},
};
} // namespace

CGraphSlider::CGraphSlider()
    : CGraphControl(
          u"Slider",
          u"Simple Binding Slider.It can bind to and control values of other objects right from the "
          u"workspce. Just connect it to any object that has changeable parameters.",
          u"slider")
{
    InitBindingControl(kSliderFrame, kRowValue, kRowGroup);
    AddRows(*this, kSliderRows);
    LetValueRowFollowBinding();
}

void CGraphSlider::ResetParams()
{
    ResetToDefaults(*this, kSliderRows, {kRowBinding, kRowValue});
}

void CGraphSlider::SetFromPointer(CPoint point)
{
    // For example, with a width of 150, a pointer 75 units into the box gives (75 - 4) / 142,
    // which is 0.5.
    SetControlValue(static_cast<double>(point.x - m_nX - 4) / (m_nWidth - 8));
    SetValueRowFromControl();
}

int CGraphSlider::OnMouseDown(CPoint point)
{
    m_ptPointer = point;
    if (!PressInBand(point, 17))
        return 0;
    SetFromPointer(point);
    CommitControlValue();
    return 1;
}

int CGraphSlider::OnMouseMove(CPoint point)
{
    if (!m_bPressed)
        return 0;
    m_ptPointer = point;
    SetFromPointer(point);
    return 1;
}

int CGraphSlider::OnMouseWheel(CPoint, int delta)
{
    const int direction = WheelDirection(delta);
    // A zero direction is left unhandled.
    if (direction == 0)
        return 0;
    // Each notch moves 0.05, so twenty notches cross the whole range.
    SetControlValue(m_dControlValue + 0.05 * direction);
    return 1;
}

CString CGraphSlider::GetValueText() const
{
    return FormatBoundValue(true);
}

void CGraphSlider::DrawHueTrack(CDC* dc, const CRect& track, const CRect& bar, float z)
{
    // The hue bitmap is built once, on the first hue-mode draw, at the track's size divided by the
    // zoom. Later draws stretch that same bitmap to the track at any zoom.
    if (!m_bmpHue.IsValid())
    {
        const int n = std::max(1, static_cast<int>(track.Width() / z));
        const int h = std::max(1, static_cast<int>(track.Height() / z));
        m_bmpHue.Create(n, h);
        BYTE* bits = m_bmpHue.GetBits();
        for (int i = 0; i < n; ++i)
        {
            float r, g, b;
            // Hue runs from 0 to 360 across the columns, and each column has one colour over its
            // whole height.
            HSLToRGB(360.0f * static_cast<float>(i) / static_cast<float>(n), 220.0f, 300.0f, r, g, b);
            for (int y = 0; y < h; ++y)
            {
                // Pixels are 4 bytes, stored blue, green, red and then 0, in rows n pixels wide.
                BYTE* p = bits + (static_cast<size_t>(y) * n + i) * 4;
                p[0] = ChannelByte(b);
                p[1] = ChannelByte(g);
                p[2] = ChannelByte(r);
                p[3] = 0;
            }
        }
    }
    m_bmpHue.Draw(dc, track.left, track.top, track.Width(), track.Height());

    float r, g, b;
    // The marker takes the hue the control value points at.
    HSLToRGB(static_cast<float>(m_dControlValue) * 360.0f, 270.0f, 360.0f, r, g, b);
    const int half = Scaled(3, z);
    // The marker is two scaled 3-unit halves wide, centred on the bar's right end.
    const CRect marker(bar.right - half, bar.top, bar.right + half, bar.bottom);
    dc->FillSolidRect(marker, RGB(ChannelByte(r), ChannelByte(g), ChannelByte(b)));
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(marker, &black);
}

void CGraphSlider::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const CString custom = GetParamLabel(kRowLabel);
    m_strName = custom.IsEmpty() ? BoundTitleWithState() : custom;

    const int group = GetLinkGroup();
    const COLORREF groupColor = LinkGroupColor(group);
    // A link group colour replaces the box colour and brings a lighter text.
    m_clrBox = groupColor ? groupColor : 0x303030;
    m_clrText = groupColor ? 0xBEBEBE : 0x828282;
    const bool selected = selectedId == m_nID;
    // A selected slider's box is drawn 10 lighter.
    DrawPlainBox(dc, sx, sy, selected ? RaiseColor(m_clrBox, 10) : m_clrBox, m_clrText, z);

    const CRect box = GetScreenRect(sx, sy, z);
    // The inner area sits 4 units in from each side and 15 units down, below the title.
    const CRect s(box.left + Scaled(4, z), box.top + Scaled(15, z), box.right - Scaled(4, z), box.bottom);
    const CRect track(s.left, s.top + Scaled(2, z), s.right, s.top + Scaled(20, z));
    dc->FillSolidRect(track, kTrack);
    const int barLeft = s.left + Scaled(2, z);
    // The bar spans the control value's share of the inner width less 4; for example, 0.5 of 142
    // at zoom 1 gives 69.
    const CRect bar(barLeft, s.top + Scaled(4, z),
                    barLeft + static_cast<int>((s.Width() - Scaled(4, z)) * m_dControlValue),
                    s.top + Scaled(18, z));
    const bool hueMode = GetParamIsTRUE(kRowHue) != 0;
    if (hueMode)
        DrawHueTrack(dc, track, bar, z);
    else
        dc->FillSolidRect(bar, static_cast<COLORREF>(TruncToInt(GetParamValue(kRowColor))));
    DrawSockets(dc, sx, sy, z);

    // In hue mode no number is printed over the spectrum.
    if (!hueMode)
        DrawCenteredText(dc, GetValueText(), sx, sy - 1, 0x202020, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    DrawStatus(dc, sx, sy, z);
    if (groupColor)
    {
        const CString letter(static_cast<TCHAR>(u'A' + group - 1));
        // The group letter is drawn below the box, lightened from the box colour.
        DrawShiftedTag(dc, letter, sx, sy, box.Width() / 2 - 40, box.Height() + 38, LightenColor(m_clrBox),
                       0xFFFFFF, z);
    }
}
