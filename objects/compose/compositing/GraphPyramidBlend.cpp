/*
 * Blends input #1 (A) and input #2 (B) band by band in Laplacian pyramids, one weight per band
 * from the eight harmonic rows. Both inputs are split into up to kLevels levels, and each level's
 * three channels are mixed into B's pyramid. B is then collapsed into the output. Where A has
 * transparency, a pyramid of A's alpha limits A to its covered parts. The run scale shifts which
 * harmonic row each level reads.
 */
#include "objects/compose/compositing/GraphPyramidBlend.h"

#include "imaging/LaplacePyramid.h"
#include "objects/adjust/filters/GraphHarmonicSharp.h"
#include "platform/base/Parallel.h"

GF_REGISTER_NODE(NODE_PYRAMIDBLEND, CGraphPyramidBlend)

namespace
{
constexpr int kHarmonics = 8;
// ProcessTwo and OnButton address the harmonics as rows 0 to kHarmonics - 1, so they must come
// first.
static_assert(CGraphPyramidBlend::kRowReset == kHarmonics, "the harmonic rows come first");
constexpr int kLevels = 8;

bool HasTransparency(const CQuickBitmap& image)
{
    // True when any of the width × height pixels is not fully opaque.
    return !AllOpaque(image.GetBits(), static_cast<size_t>(image.GetWidth()) * image.GetHeight());
}
} // namespace

namespace
{
constexpr NodeFrame kPyramidBlendFrame{
    .category = CATEGORY_BUILDINGBLOCK, .tags = u"layers", .inputs = 2, .width = 80, .box = 0x724372};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kPyramidBlendRows[] = {
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
    {u"A|B|Grad", TYPE_PUSHBUTTON, 0, 0, 3},
    {u"You have to Zoom In to see and adjust higher harmonics", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphPyramidBlend::CGraphPyramidBlend()
    : CGraphNode(
          u"Harmonic Blend",
          u"Blends two images using harmonics frequencies. Can be used to smoothly blend image with alpha "
          u"channel on a background or blend frequencies from two images",
          u"harmblend")
{
    ApplyFrame(*this, kPyramidBlendFrame);
    // The harmonic rows are added before the table so their row numbers match the enum.
    AddHarmonicRows(*this, 50, 0);
    AddRows(*this, kPyramidBlendRows);
}

int CGraphPyramidBlend::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // The engine brings both to one size; anything else cannot be blended.
    if (!BeginProcessTwo(*this, input1, input2, kNoValidInput))
        return 0;
    const int w = input1->GetWidth(), h = input1->GetHeight();
    // The full size is taken from the input only while still unknown.
    if (m_Size.m_nFullWidth == 0 || m_Size.m_nFullHeight == 0)
    {
        m_Size.m_nFullWidth = w;
        m_Size.m_nFullHeight = h;
    }
    double weights[kHarmonics];
    for (int j = 0; j < kHarmonics; ++j)
        weights[j] = GetParamValue(j) * 0.01;
    const bool transparent = HasTransparency(*input1);

    CLaplacePyramid a, b, mask;
    // A's pyramid is built from the output, which holds the copy of input #1.
    a.Build(m_bmpOutput.GetBits(), w, h, kLevels);
    b.Build(input2->GetBits(), w, h, kLevels);
    if (transparent)
        mask.BuildMask(input1->GetBits(), w, h, kLevels);
    // Either pyramid may have fewer than kLevels levels, so only the levels both have are mixed.
    const int levels = std::min(a.GetLevelCount(), b.GetLevelCount());
    // A missing coarsest mask level means the mask pyramid could not be built.
    if (levels == 0 || (transparent && !mask.GetMaskLevel(levels - 1)))
        return 1; // no pyramids could be had: the copy of input #1 stays
    const int shift = HarmonicLevelShift(m_Size.m_dScale);
    for (int u = 0; u < levels; ++u)
    {
        const int harmonic = u + shift;
        // Level u reads harmonic u + shift, and levels past the last row reuse the eighth weight;
        // e.g. shift 2 sends level 6 (harmonic 8) to kRowHarmonic8.
        const double wt = weights[harmonic < kHarmonics - 1 ? harmonic : kHarmonics - 1];
        const short* pa = a.GetLevelData(u);
        short* pb = b.GetLevelData(u);
        const BYTE* pm = transparent ? mask.GetMaskLevel(u) : nullptr;
        const CSize size = b.GetLevelSize(u);
        const long long positions = static_cast<long long>(size.cx) * size.cy;
        // Each position holds three shorts, one per channel.
        gf::ParallelFor(positions, gf::ThreadsFor(3.0 * positions, 1 << 16),
                        [&](long long i0, long long i1)
                        {
                            for (long long i = i0; i < i1; ++i)
                            {
                                short* sb = pb + i * 3;
                                const short* sa = pa + i * 3;
                                if (!pm)
                                {
                                    // Without alpha the result is A·(1 − wt) + B·wt, written into
                                    // B's level.
                                    for (int c = 0; c < 3; ++c)
                                        sb[c] = static_cast<short>(
                                            static_cast<int>(sa[c] * (1 - wt) + sb[c] * wt));
                                    continue;
                                }
                                const int m = pm[i];
                                // Where A is fully transparent, B's band stays.
                                if (m == 0)
                                    continue;
                                // d = alpha / 255 · (1 − wt): opaque A at wt 0 gives d = 1, all A;
                                // at wt 0.5 it gives half of each; lower alpha leans towards B.
                                const double d = m * 0.00392156862745098 * (1 - wt);
                                for (int c = 0; c < 3; ++c)
                                    sb[c] = static_cast<short>(static_cast<int>(sa[c] * d + sb[c] * (1 - d)));
                            }
                        });
    }
    // B's pyramid, now holding the mix, is collapsed and written over the output.
    b.Collapse();
    b.GetResult(m_bmpOutput.GetBits(), w, h);
    return 1;
}

void CGraphPyramidBlend::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"H-Blend", u"Harmonic Blend", dc, sx, sy, selectedId, z);
}

void CGraphPyramidBlend::ResetParams()
{
    SetHarmonicRows(*this, 50);
}

int CGraphPyramidBlend::OnButton(int param, int subButton)
{
    // The A, B and Grad presets take all bands from A, all from B, or a ramp from A in the finest
    // band to B in the coarsest.
    static const double kPresets[3][kHarmonics] = {
        {0, 0, 0, 0, 0, 0, 0, 0}, {100, 100, 100, 100, 100, 100, 100, 100}, {0, 12, 25, 40, 60, 75, 88, 100}};
    if (param == kRowReset)
        ResetParams();
    else if (param == kRowPresets && subButton >= 1 && subButton <= 3)
        for (int j = 0; j < kHarmonics; ++j)
            SetParamValue(j, kPresets[subButton - 1][j]);
    return 1;
}

int CGraphPyramidBlend::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0,
                                   double r1, double r2, double r3, double scale)
{
    return HarmonicSizeInfo(*this, m_Size, refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3,
                            scale);
}
