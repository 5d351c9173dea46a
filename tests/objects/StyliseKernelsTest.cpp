// The vector paths of Emboss and of the grey rows (made and spread) against their plain per-pixel forms,
// on odd sizes and on every instruction set.
#include "FilterTestImages.h"
#include "SimdLevels.h"
#include "TestPixels.h"
#include "objects/adjust/filters/FilterRows.h"
#include "objects/adjust/stylise/GraphEmboss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace filtertest;

namespace
{
struct Size
{
    // Width and height of one test image.
    int w, h;
};
// The widths 1 to 61 mostly end partway through any vector width, so each vector path also runs
// its per-pixel tail and its one-pixel edge cases.
const Size kOddSizes[] = {{1, 1}, {2, 5}, {3, 3}, {4, 4}, {10, 6}, {11, 9}, {17, 5}, {37, 23}, {61, 14}};

// An image of `levels` grey-ish levels per channel: few levels give flat runs and steep steps.
void LevelNoise(CQuickBitmap& image, int w, int h, unsigned seed, int levels)
{
    // Create must come first, because the copy writes w * h * 4 bytes straight into the buffer.
    image.Create(w, h);
    const std::vector<BYTE> bytes = RandomBytes(size_t(w) * h * 4, seed, levels);
    std::copy(bytes.begin(), bytes.end(), image.GetBits());
}

TEST(GreyRow, EqualsTheSumOverThreeForEverySumAndLength)
{
    // Pixel i sums to i for i up to 765, so every sum occurs; then random rows of odd lengths.
    std::vector<BYTE> every(766 * 4);
    for (int i = 0; i <= 765; ++i)
    {
        // For example, i = 300 gives B 255, G 45, R 0, which sums to 300.
        every[i * 4] = BYTE(std::min(i, 255));
        every[i * 4 + 1] = BYTE(std::clamp(i - 255, 0, 255));
        every[i * 4 + 2] = BYTE(std::clamp(i - 510, 0, 255));
        // Alpha is i cut to a byte (300 gives 44), so it varies but must not enter the sum.
        every[i * 4 + 3] = BYTE(i);
    }
    std::vector<std::vector<BYTE>> rows = {every};
    for (int n : {1, 15, 16, 17, 33, 101})
        rows.push_back(RandomBytes(size_t(n) * 4, unsigned(n)));
    for (const auto& row : rows)
    {
        const int n = int(row.size() / 4);
        // One extra byte preset to 7 catches any write past the last pixel.
        std::vector<BYTE> got(n + 1, 7);
        gf::objects::GreyRow(row.data(), n, got.data());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(got[i], (row[i * 4] + row[i * 4 + 1] + row[i * 4 + 2]) / 3) << i << " of " << n;
        EXPECT_EQ(got[n], 7); // nothing past the row
    }
}

TEST(SpreadGreyRow, GreyInEveryColourBesideTheInputAlpha)
{
    // The lengths 15, 16 and 17 straddle 16. flip 0 leaves the grey as is and 0xFF inverts it
    // through the XOR.
    for (int n : {1, 15, 16, 17, 47})
        for (int flip : {0, 0xFF})
        {
            const std::vector<BYTE> src = RandomBytes(size_t(n) * 4, unsigned(n + flip));
            const std::vector<BYTE> grey = RandomBytes(size_t(n), unsigned(n * 3 + 1));
            // Four spare bytes preset to 7 sit after the n pixels to catch an overrun.
            std::vector<BYTE> dst(size_t(n) * 4 + 4, 7);
            gf::objects::SpreadGreyRow(src.data(), grey.data(), n, dst.data(), BYTE(flip));
            for (int i = 0; i < n; ++i)
            {
                const BYTE want[4] = {BYTE(grey[i] ^ flip), BYTE(grey[i] ^ flip), BYTE(grey[i] ^ flip),
                                      src[i * 4 + 3]};
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(dst[size_t(i) * 4 + c], want[c]) << n << " flip " << flip << " pixel " << i;
            }
            EXPECT_EQ(dst[size_t(n) * 4], 7); // nothing past the row
        }
}

// Emboss computed pixel by pixel, as the object is defined.
std::vector<BYTE> PlainEmboss(const CQuickBitmap& in, double heightRow, double angle, double elevationRow,
                              int mode, double scale)
{
    const int w = in.GetWidth(), h = in.GetHeight();
    // The height is scaled and floored at 1, so nz below is at most 1530. For height 80 at scale
    // 20, 1600 gives nz = 1530 / 1600 = 0.
    const float height = std::max(float(heightRow * scale), 1.0f);
    // Degrees are converted to radians.
    const float az = float(angle * 3.1415926536 * (1.0 / 180)),
                el = float(elevationRow * 3.1415926536 * (1.0 / 180));
    // The light direction is scaled by 255.9 and truncated toward zero. For azimuth 225 and
    // elevation 30, cos(225) * cos(30) = -0.612 gives lx = ly = -156, lz = 0.5 * 255.9 gives 127,
    // and height 30 gives nz = 51.
    const int lx = int(std::cos(az) * std::cos(el) * 255.9), ly = int(std::sin(az) * std::cos(el) * 255.9);
    const int lz = int(std::sin(el) * 255.9), nz = int(1530 / height);
    std::vector<int> g(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const BYTE* p = At(in, x, y);
            g[size_t(y) * w + x] = (p[0] + p[1] + p[2]) / 3;
        }
    // Soft light with s as the blend value: k = s / 2. A dark c is scaled by (2k + 128) / 255. For
    // s = 255 and c = 100, k = 127 and 382 * 100 / 255 = 149.8, which truncates to 149.
    auto soft = [](int s, int c)
    {
        const int k = s >> 1;
        return c < 128 ? int((2 * k + 128) * (c * (1.0f / 255)))
                       : int(255 - 2 * (191 - k) * (255 - c) * (1.0f / 255));
    };
    std::vector<BYTE> out = Pixels(in);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Border pixels and flat areas keep the plain vertical light lz.
            int shade = lz;
            // The window reads columns x - 1 to x + 1 and rows y to y + 2, so only pixels inside
            // these bounds get a slope.
            if (y >= 1 && y <= h - 3 && x >= 1 && x <= w - 3)
            {
                auto at = [&](int dx, int dy) { return g[size_t(y + dy) * w + x + dx]; };
                // nx is the left column minus the right column; ny is the bottom row minus the top
                // row, all on the integer grey plane.
                const int nx = (at(-1, 0) + at(-1, 1) + at(-1, 2)) - (at(1, 0) + at(1, 1) + at(1, 2));
                const int ny = (at(-1, 2) + at(0, 2) + at(1, 2)) - (at(-1, 0) + at(0, 0) + at(1, 0));
                if (nx != 0 || ny != 0)
                {
                    const int d = nx * lx + ny * ly + nz * lz;
                    // The shade is the dot product of the normal and the light divided by the
                    // normal's length. Negative results clip to 0.
                    shade = d < 0 ? 0 : int(d / std::sqrt(double(nx * nx + ny * ny + nz * nz)));
                }
            }
            BYTE* p = &out[(size_t(y) * w + x) * 4];
            // Mode 0 replaces the colour with the shade. Mode 1 multiplies by shade / 256. Mode 2
            // soft-lights with the shade. Mode 3 soft-lights with the shade above lz shifted to
            // 128. Mode 4 soft-lights with the shade capped at lz.
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(mode == 0   ? shade
                            : mode == 1 ? (p[c] * shade) >> 8
                            : mode == 2 ? soft(shade, p[c])
                            : mode == 3 ? soft(std::max(shade - lz, 0) + 128, p[c])
                                        : soft(std::min(shade, lz), p[c]));
        }
    return out;
}

TEST(EmbossKernel, EqualsThePlainFormOnOddSizesEveryModeAndInstructionSet)
{
    struct Case
    {
        double height, angle, elevation, scale;
    } cases[] = {{30, 225, 30, 1}, {1, 135, 30, 1}, {100, 0, 90, 1}, {7, 300, 0, 0.5}, {80, 45, 60, 20}};
    auto emboss = Make<CGraphEmboss>(NODE_EMBOSS);
    // The body runs once per instruction set on the same object, so every row is set again before
    // each Process.
    ForEachSimdLevel(
        [&]
        {
            for (const Size& size : kOddSizes)
                for (int levels : {3, 256})
                {
                    CQuickBitmap in;
                    LevelNoise(in, size.w, size.h, unsigned(size.w * 97 + size.h + levels), levels);
                    for (const Case& c : cases)
                        for (int mode = 0; mode <= 4; ++mode)
                        {
                            SCOPED_TRACE(testing::Message()
                                         << size.w << " x " << size.h << " levels " << levels << " height "
                                         << c.height << " angle " << c.angle << " mode " << mode);
                            emboss->SetParamValue(CGraphEmboss::kRowHeight, c.height);
                            emboss->SetParamValue(CGraphEmboss::kRowAngle, c.angle);
                            emboss->SetParamValue(CGraphEmboss::kRowElevation, c.elevation);
                            emboss->SetParamValue(CGraphEmboss::kRowMode, mode);
                            SetScale(*emboss, c.scale);
                            ASSERT_EQ(emboss->Process(&in), 1);
                            // The whole output is compared byte for byte, alpha included, against
                            // the per-pixel form.
                            ASSERT_EQ(Pixels(emboss->m_bmpOutput),
                                      PlainEmboss(in, c.height, c.angle, c.elevation, mode, c.scale));
                        }
                }
        });
}
} // namespace
