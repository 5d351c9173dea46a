/*
 * Pastes input #2, resized, as an inset onto a copy of input #1, at a spot given in percent of the
 * full image; each run then converts full-image coordinates into its own region and scale.
 * ProcessTwo works out the inset rectangle and grows it by the frame. It darkens a drop shadow
 * around it with DrawDropShadow, then overwrites the rectangle with the picture and the frame
 * ring. Rows are read through the header's enum, whose order matches kPipRows.
 */
#include "objects/compose/compositing/GraphPip.h"

#include "objects/common/BitmapResize.h"
#include "objects/compose/compositing/TwoInputBox.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_PIP, CGraphPip)

namespace
{
// Multiplies the colour by f / 256 and lifts the alpha by 255 - f, inside the image only.
void Darken(CQuickBitmap& image, int x, int y, int f)
{
    // Pixels outside the image are skipped, so shadow bands may run past any edge.
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return;
    BYTE* p = image.GetBits() + (static_cast<size_t>(y) * image.GetWidth() + x) * 4;
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<BYTE>((p[c] * f) >> 8);
    p[3] = static_cast<BYTE>(std::min(255, p[3] + 255 - f));
}
} // namespace

void DrawDropShadow(CQuickBitmap& image, int left, int bottom, int right, int top, int n)
{
    // A width of 0 or less draws nothing, which also keeps k from dividing by zero.
    if (n <= 0)
        return;
    // k spreads 153 steps over the n pixels, so f runs from 102 at the rectangle's edge towards
    // 255 at the shadow's outer edge; for n = 10, k = 15.3, f(0) = 102 and f(9) = 239.
    const double k = 255.0 / n * 0.6;
    auto f = [k](int d) { return static_cast<int>(d * k) + 102; };
    // The band along the bottom row, rows bottom down to bottom - n + 1, starts n pixels in from
    // left so the lower-left corner can fade in.
    for (int x = left + n; x < right; ++x)
        for (int i = 0; i < n; ++i)
            Darken(image, x, bottom - i, f(i));
    // The band right of the rectangle, columns right to right + n - 1, stops n rows short of top
    // for the upper fade.
    for (int i = 0; i < n; ++i)
        for (int y = bottom; y < top - n; ++y)
            Darken(image, right + i, y, f(i));
    // Three n by n corners, each shaded by its distance sqrt(e² + j²) from a corner point: beyond
    // right and below bottom, left of left + n on the bottom band, and the top end of the right
    // band; none overlaps the edge bands. For n = 10, e = 10 and j = 0 give 153 + 102 = 255,
    // nearly no darkening.
    for (int j = 0; j < n; ++j)
        for (int c = 0; c < n; ++c)
        {
            const int e = n - c;
            // Capped at 255 because the diagonal distance can exceed n.
            const int g = std::min(255, static_cast<int>(std::sqrt(static_cast<double>(e * e + j * j)) * k) + 102);
            Darken(image, right + j, bottom - n + c, g);
            Darken(image, left + n - 1 - j, bottom - n + 1 + c, g);
            Darken(image, right + j, top - 1 - c, g);
        }
}

namespace
{
constexpr NodeFrame kPipFrame{.category = CATEGORY_BUILDINGBLOCK,
                              .inputs = 2,
                              .width = 60,
                              .box = 0x4D529D,
                              .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kPipRows[] = {
    {u"Size", TYPE_SLIDER, 30, 0, 100},
    {u"Position", TYPE_LABEL, 0, 0, 1},
    {u"Position", TYPE_POSITION, 80, 0, 100, 80},
    {u"Add Frame", TYPE_CHECKBOXDISABLENEXTUNTIL, 1, 0, 1, 6},
    {u"Frame Size", TYPE_SLIDER, 25, 0, 100},
    {u"Color ", TYPE_COLOR, 0, 0, 16777215, 9868167},
    {u"Add Drop Shadow", TYPE_CHECKBOX, 0, 0, 1, 8},
    {u"Shadow Size", TYPE_SLIDER, 50, 0, 100},
};
} // namespace

CGraphPip::CGraphPip() : CGraphNode(u"Picture in Picture", u"Picture in Picture", u"pip")
{
    ApplyFrame(*this, kPipFrame);
    AddRows(*this, kPipRows);
}

void CGraphPip::ResetParams()
{
    ResetToDefaults(*this, kPipRows, {kRowFrameColor, kRowShadow});
    // Not the declared defaults:
    ResetRows(*this, {{kRowSize, 0}, {kRowPosition, 30}, {kRowFrame, 0}, {kRowFrameSize, 0}});
}

int CGraphPip::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // The inset is read at its own size.
    if (!BeginProcessTwoSized(*this, m_Size, input1, input2, nullptr))
        return 0;

    // Size 30 gives s = 0.3, the inset's share of the full width and height.
    const double s = GetParamValue(kRowSize) * 0.01;
    const double px = GetParamValue(kRowPosition), py = GetParamSpecial(kRowPosition);
    const bool frame = GetParamIsTRUE(kRowFrame) != 0;
    const int color = static_cast<int>(GetParamValue(kRowFrameColor));
    // Bits 16 to 23 of the colour go to byte 0 and its low byte to byte 2; alpha is 255.
    const BYTE frameBgra[4] = {static_cast<BYTE>((color >> 16) & 0xFF), static_cast<BYTE>((color >> 8) & 0xFF),
                               static_cast<BYTE>(color & 0xFF), 255};
    const bool shadow = GetParamIsTRUE(kRowShadow) != 0;
    const double z = m_Size.m_dScale;
    const int fw = m_Size.m_nFullWidth, fh = m_Size.m_nFullHeight;

    // y is measured from the opposite edge: with fh = 1000, py = 80 gives cy = 200, and fw = 1000
    // with px = 80 gives cx = 800.
    const int cx = static_cast<int>(fw * px * 0.01), cy = static_cast<int>(fh * (1 - py * 0.01));
    // Half sizes in full-image pixels, e.g. fw = 1000 and s = 0.3 give (300 + 1) / 2 = 150.
    const int halfW = static_cast<int>(fw * s + 1) / 2, halfH = static_cast<int>(fh * s + 1) / 2;
    // ox and oy are the run region's origin in full-image pixels times the scale, so toRunX and
    // toRunY map full-image coordinates into the output; with fw = 1000, m_dLeft = 0.25 and z =
    // 0.5, ox = 125 and cx = 800 maps to 275.
    const double ox = static_cast<int>(fw * m_Size.m_dLeft) * z;
    const double oy = static_cast<int>((1 - m_Size.m_dBottom) * fh) * z;
    auto toRunX = [&](int v) { return static_cast<int>(v * z - ox); };
    auto toRunY = [&](int v) { return static_cast<int>(v * z - oy); };
    const CRect inset(toRunX(cx - halfW), toRunY(cy - halfH), toRunX(cx + halfW), toRunY(cy + halfH));
    // An inset with no area leaves the output as the copy of input #1.
    if (inset.Width() <= 0 || inset.Height() <= 0)
        return 1;

    CQuickBitmap picture;
    CopyBitmapResized(&picture, input2, inset.Width(), inset.Height());
    CRect outer = inset;
    if (frame)
    {
        // The frame width on each side scales with the inset and the run scale: frame size 25, s =
        // 0.3 and z = 1 give 15 pixels.
        const int grow = static_cast<int>(GetParamValue(kRowFrameSize) * z * s * 2);
        outer.InflateRect(grow, grow);
    }
    // The shadow is darkened first, so the paste below covers any part of it inside outer;
    // outer.top is passed as DrawDropShadow's bottom, so one band runs to lower row indices than
    // outer.top and the other right of outer.right.
    if (shadow)
        DrawDropShadow(m_bmpOutput, outer.left, outer.top, outer.right, outer.bottom,
                       static_cast<int>(GetParamValue(kRowShadowSize) * z * s * 2));

    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    // outer is clipped to the output so the loops stay inside the bitmap; an outer wholly outside
    // gives no rows.
    const int y0 = std::max(0, static_cast<int>(outer.top)), y1 = std::min(h, static_cast<int>(outer.bottom));
    const int x0 = std::max(0, static_cast<int>(outer.left)), x1 = std::min(w, static_cast<int>(outer.right));
    BYTE* out = m_bmpOutput.GetBits();
    // Without a valid picture, all of outer gets the frame colour when framed, and nothing is
    // pasted otherwise.
    const BYTE* pic = picture.IsValid() ? picture.GetBits() : nullptr;
    const int pw = inset.Width();
    gf::ParallelFor(y1 - y0, gf::ThreadsFor(static_cast<double>(y1 - y0) * (x1 - x0), 1 << 16),
                    [&](long long first, long long end)
                    {
                        for (int y = y0 + static_cast<int>(first); y < y0 + end; ++y)
                            for (int x = x0; x < x1; ++x)
                            {
                                BYTE* p = out + (static_cast<size_t>(y) * w + x) * 4;
                                // PtInRect excludes the right and bottom edges, matching the
                                // picture's inset.Width() by inset.Height() pixels.
                                if (pic && inset.PtInRect(CPoint(x, y)))
                                {
                                    const BYTE* q = pic + (static_cast<size_t>(y - inset.top) * pw + x - inset.left) * 4;
                                    p[0] = q[0], p[1] = q[1], p[2] = q[2], p[3] = 255;
                                }
                                else if (frame)
                                    std::copy(frameBgra, frameBgra + 4, p);
                            }
                    });
    return 1;
}

void CGraphPip::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawTwoInputFace(*this, dc, sx, sy, selectedId, z, u"Main", u"PIP");
}
