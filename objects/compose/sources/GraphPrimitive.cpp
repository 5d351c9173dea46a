/*
 * Registers the Simple Shape object and paints it. The position, width and height rows are
 * percentages of the full main-image size; the stored scale and left and bottom offsets map them
 * into the working image. The shape is drawn onto the output. With Solid Background, a second
 * 3-byte mask of the same shape blends the background colour over everything outside it. The
 * Remove Input Node row drops the input socket, and the output is then filled before drawing.
 */
#include "objects/compose/sources/GraphPrimitive.h"

#include "objects/compose/sources/SourcePictures.h"
#include "platform/base/Parallel.h"
#include "platform/imagelib/ImageLibOps.h"

#include <vector>

GF_REGISTER_NODE(NODE_PRIMITIVE, CGraphPrimitive)

namespace
{
enum
{
    kRectangle,
    kCircle,
};

// The shape in one buffer: a filled rectangle or ellipse of the box.
void DrawShape(int shape, BYTE* bits, int w, int h, int bytes, COLORREF colour, const RECT& box, double opacity,
               UINT rectFlags, UINT ellipseFlags)
{
    if (shape == kCircle)
    {
        // The centre is the middle of the box and the radii are half its sides, so the ellipse
        // fits the same box as the rectangle. Integer division drops an odd pixel.
        const POINT centre = {box.left + (box.right - box.left) / 2, box.top + (box.bottom - box.top) / 2};
        _is5_DrawEllipseOnImage(bits, w, h, bytes, w * bytes, colour, centre, (box.right - box.left) / 2,
                                (box.bottom - box.top) / 2, 1, opacity, nullptr, 0, ellipseFlags);
    }
    else
        _is5_FillTransparentRectOnImage(bits, w, h, bytes, w * bytes, &box, colour, opacity, rectFlags);
}
} // namespace

namespace
{
constexpr NodeFrame kPrimitiveFrame{.category = CATEGORY_BUILDINGBLOCK,
                                    .tags = u"primitive circle rectangle square",
                                    .box = 0x00688B,
                                    .text = 0x000000,
                                    .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kPrimitiveRows[] = {
    {u"Rectangle|Circle", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Item Text", TYPE_POSITION, 50, 0, 100, 50},
    {u"Width %", TYPE_SLIDER, 40, 0, 100},
    {u"Height %", TYPE_SLIDER, 20, 0, 100},
    {u"Color", TYPE_COLOR, 0, 0, 16777215, 9868167},
    {u"Opacity", TYPE_SLIDER, 100, 0, 100},
    {u"Apply to Alpha Channel", TYPE_CHECKBOX, 0, 0, 1},
    {u"Solid Background", TYPE_CHECKBOX, 0, 0, 1},
    {u"BG Color", TYPE_COLOR, 0, 0, 16777215, 9868167},
    {u"Remove Input Node", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphPrimitive::CGraphPrimitive()
    : CGraphNode(u"Simple Shape", u"Paints simple rectangle or ellipse", u"primitive")
{
    ApplyFrame(*this, kPrimitiveFrame);
    AddRows(*this, kPrimitiveRows);
}

void CGraphPrimitive::ResetParams()
{
    // Only these five rows take their declared defaults. The background and remove-input rows are
    // not reset here.
    ResetToDefaults(*this, kPrimitiveRows, {kRowShape, kRowWidth, kRowHeight, kRowColor, kRowOpacity});
    // Not the declared defaults:
    ResetRows(*this, {{kRowPosition, 86}, {kRowAlpha, 1}});
}

int CGraphPrimitive::OnParamChanged(int param)
{
    // The object has zero inputs when the checkbox is on and one otherwise. Other rows need no
    // reaction here.
    if (param == kRowRemoveInput)
        SetNumInputs(GetParamIsTRUE(kRowRemoveInput) ? 0 : 1);
    return 0;
}

int CGraphPrimitive::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    DefaultFullSize(m_Size, m_bmpOutput);
    const double W = m_Size.m_nFullWidth, H = m_Size.m_nFullHeight, s = m_Size.m_dScale;
    const int shape = static_cast<int>(GetParamValue(kRowShape));
    const BOOL solid = GetParamIsTRUE(kRowSolidBackground);
    if (GetParamIsTRUE(kRowRemoveInput))
        m_bmpOutput.Fill(0, solid ? 255 : 0);

    // The position value is percent of the full width from the left. The special value is percent
    // of the full height from the bottom, hence the 1 - step: 50, 50 on a 1000 x 800 image gives
    // the centre 500, 400.
    const int cx = static_cast<int>(GetParamValue(kRowPosition) * 0.01 * W);
    const int cy = static_cast<int>(H * (1 - GetParamSpecial(kRowPosition) * 0.01));
    // Half sizes, with + 1 rounding an odd size up: 40% of a width of 1000 gives (400 + 1) / 2 =
    // 200.
    const int dx = static_cast<int>(GetParamValue(kRowWidth) * 0.01 * W + 1) / 2;
    const int dy = static_cast<int>(GetParamValue(kRowHeight) * 0.01 * H + 1) / 2;
    // ox and oy are where the working image starts inside the full image, in working pixels.
    // Subtracting them places the shape where it falls in the full image. Example: scale 0.5 with
    // m_dLeft 0.1 of a width of 1000 gives ox = 100 * 0.5 = 50.
    const double ox = static_cast<int>(W * m_Size.m_dLeft) * s;
    const double oy = static_cast<int>((1 - m_Size.m_dBottom) * H) * s;
    const RECT box = {static_cast<int>((cx - dx) * s - ox), static_cast<int>((cy - dy) * s - oy),
                      static_cast<int>((cx + dx) * s - ox), static_cast<int>((cy + dy) * s - oy)};

    // The high byte does not reach the pixels: drawing leaves alpha alone.
    COLORREF colour = static_cast<COLORREF>(GetParamValue(kRowColor)) & 0xFFFFFF;
    // The high byte is the only difference between the two alpha modes handed to the drawing
    // calls.
    if (!GetParamIsTRUE(kRowAlpha))
        colour |= 0xFF000000;
    const double opacity = GetParamValue(kRowOpacity) / 100;
    // The shape is drawn in place into the 4-byte output at the chosen opacity.
    DrawShape(shape, m_bmpOutput.GetBits(), w, h, 4, colour, box, opacity, 5, 11);

    if (solid)
    {
        // The mask is a white 3-byte buffer of the output's size. The shape is drawn into it in
        // black at full opacity, so byte 255 marks outside the shape and 0 marks inside.
        std::vector<BYTE> mask(static_cast<size_t>(w) * h * 3, 255);
        DrawShape(shape, mask.data(), w, h, 3, 0, box, 1.0, 2, 8);
        const COLORREF bg = static_cast<COLORREF>(GetParamValue(kRowBackground));
        // The channels are in B, G, R order to match d[0] to d[2] of the output pixels.
        const double back[3] = {double(GetBValue(bg)), double(GetGValue(bg)), double(GetRValue(bg))};
        BYTE* out = m_bmpOutput.GetBits();
        // Rows are split into bands that run in parallel, and each band writes only its own rows.
        gf::ParallelFor(h, gf::BandsFor(h, 16, double(w) * h, 1 << 16), [&](long long j0, long long j1) {
            for (long long j = j0; j < j1; ++j)
            {
                const BYTE* m = mask.data() + static_cast<size_t>(j) * w * 3;
                BYTE* d = out + static_cast<size_t>(j) * w * 4;
                for (int i = 0; i < w; ++i, m += 3, d += 4)
                {
                    // a = 1 outside the shape gives the background colour, and a = 0 inside keeps
                    // the painted pixel. Edge bytes blend; 128 mixes about half and half. d[3]
                    // keeps the alpha as drawn.
                    const double a = m[0] / 255.0;
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<BYTE>(static_cast<int>(d[c] * (1 - a) + back[c] * a));
                }
            }
        });
    }
    return 1;
}
