// Pixel Disperse, Emboss, Polarize, Paintery Effect and Vignette: identity, rows, a run
// in a flow and their records, and what each computes.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "flow/GraphMaster.h"
#include "objects/adjust/stylise/GraphDiffuse.h"
#include "objects/adjust/stylise/GraphEmboss.h"
#include "objects/adjust/looks/GraphPolarize.h"
#include "objects/adjust/stylise/GraphScribble.h"
#include "objects/adjust/looks/GraphVignette.h"
#include "platform/base/Rand.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace objtest;
using namespace filtertest;

namespace
{
// Each entry pairs a node type with a check on the class that type should create; CheckObjects
// takes the whole list and runs the shared harness over every entry.
const ObjectEntry kPixelStyliseObjects[] = {
    {.type = NODE_DIFFUSE, .isClass = IsA<CGraphDiffuse>},
    {.type = NODE_EMBOSS, .isClass = IsA<CGraphEmboss>},
    {.type = NODE_POLARIZE, .isClass = IsA<CGraphPolarize>},
    {.type = NODE_SCRIBBLE, .isClass = IsA<CGraphScribble>},
    {.type = NODE_VIGNETTE, .isClass = IsA<CGraphVignette>},
};

TEST(PixelStyliseObjects, PassTheHarness)
{
    CheckObjects(kPixelStyliseObjects);
}

TEST(PixelDisperse, WithoutSizeInformationTheRadiusIsZero)
{
    CQuickBitmap input;
    Noise(input, 17, 13, 91);
    auto disperse = Make<CGraphDiffuse>(NODE_DIFFUSE);
    // Make sends no size information, so the radius works out to 0 and every pixel reads back from
    // its own place: the output must equal the noise input byte for byte.
    ASSERT_EQ(disperse->Process(&input), 1);
    EXPECT_EQ(Pixels(disperse->m_bmpOutput), Pixels(input));
}

TEST(PixelDisperse, DrawsTwoNumbersPerPixelAndInterpolatesWithinTheImage)
{
    CQuickBitmap input;
    Noise(input, 5, 4, 92);
    auto disperse = Make<CGraphDiffuse>(NODE_DIFFUSE);
    disperse->SetParamValue(CGraphDiffuse::kRowRadius, 100); // far beyond the image: every read is clamped
    SetScale(*disperse, 1);
    // Seeding before Process lets the test replay the exact numbers the filter drew; after is the
    // first number past all of them.
    GfSrand(33);
    ASSERT_EQ(disperse->Process(&input), 1);
    const int after = GfRand();
    // Replaying the same seed, r1 and r2 belong to pixel (0, 0), and 2 x 20 - 2 more draws cover
    // the other 19 pixels of the 5 x 4 image, so the next draw equals after only if each pixel
    // took exactly two.
    GfSrand(33);
    const int r1 = GfRand(), r2 = GfRand();
    for (int i = 0; i < 2 * 20 - 2; ++i)
        GfRand();
    EXPECT_EQ(GfRand(), after) << "two draws per pixel";

    // Pixel (0, 0) from the first two draws.
    const int k = int(float(r1) * (1.0f / 32767) * 255);
    // t is r2 mapped into 0..1, the share of the radius this pixel moves.
    const float t = float(r2) * (1.0f / 32767);
    // k runs 0..255 and the factor is 1/256, so k picks one of 256 equal steps round the circle.
    const float angle = float(k * 6.28318529 * 0.00390625);
    const float sx = t * (std::sin(angle) * 100.0f), sy = t * (std::cos(angle) * 100.0f);
    // The fractional parts of the shifted position are the bilinear weights between neighbouring
    // columns and rows.
    const float fx = sx - std::floor(sx), fy = sy - std::floor(sy);
    // Reads clamp into columns 0..4 and rows 0..3 of the 5 x 4 image; with a radius of 100 most
    // offsets land on a border.
    auto clampX = [](float v) { return std::clamp(int(std::floor(v)), 0, 4); };
    auto clampY = [](float v) { return std::clamp(int(std::floor(v)), 0, 3); };
    const int xa = clampX(sx), xb = clampX(sx + 1), ya = clampY(sy), yb = clampY(sy + 1);
    for (int c = 0; c < 3; ++c)
    {
        // fy weights row yb against row ya, and fx weights column xb against column xa; BYTE(v)
        // truncates the blend.
        const float v = (At(input, xa, yb)[c] * (1 - fx) + At(input, xb, yb)[c] * fx) * fy +
                        (At(input, xa, ya)[c] * (1 - fx) + At(input, xb, ya)[c] * fx) * (1 - fy);
        EXPECT_EQ(At(disperse->m_bmpOutput, 0, 0)[c], BYTE(v)) << c;
    }
    // Only the three colour bytes move; alpha must stay equal to the input's.
    EXPECT_EQ(Channel(disperse->m_bmpOutput, 3), Channel(input, 3));
}

TEST(PixelDisperse, TheSameFlowScattersAlikeOnEveryRun)
{
    CGraphMaster flow;
    SetTestMainImage(flow, 40, 30);
    CGraphNode* node = flow.CreateNode(NODE_DIFFUSE, 1);
    ASSERT_NE(node, nullptr);
    flow.AddNode(node);
    node->m_nInput1 = flow.m_nMainImageID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    node->SetParamValue(CGraphDiffuse::kRowRadius, 6);
    // Without size information the radius would be 0, as the first Disperse test shows, so the
    // flow is sent sizes before it runs.
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(flow, false);
    ASSERT_TRUE(node->m_bOutputValid);
    const std::vector<BYTE> first = Pixels(node->m_bmpOutput);
    // The first run must actually move pixels, or the equality after the second run would prove
    // nothing.
    EXPECT_NE(first, Pixels(*flow.GetMainImage()));
    GfRand(); // the UI thread's sequence does not matter
    RunAndWait(flow, false);
    ASSERT_TRUE(node->m_bOutputValid);
    // Equal bytes after a second run show the scatter is the same each run even though the shared
    // generator moved in between.
    EXPECT_EQ(Pixels(node->m_bmpOutput), first);
}

TEST(EmbossObject, UniformImageGivesTheFlatShade)
{
    CQuickBitmap uniform;
    Fill(uniform, 8, 6, 50, 160, 90, 33);
    auto emboss = Make<CGraphEmboss>(NODE_EMBOSS);
    ASSERT_EQ(emboss->Process(&uniform), 1);
    // 48 is the 8 x 6 pixel count; a uniform image has no slope, so each colour channel holds the
    // flat shade 127.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(emboss->m_bmpOutput, c), std::vector<BYTE>(48, 127));
    EXPECT_EQ(Channel(emboss->m_bmpOutput, 3), Channel(uniform, 3));
    // Multiply: (c x 127) >> 8.
    emboss->SetParamValue(CGraphEmboss::kRowMode, 1);
    ASSERT_EQ(emboss->Process(&uniform), 1);
    // Worked: 50 x 127 = 6350, and 6350 >> 8 = 24; green gives 160 x 127 >> 8 = 79.
    EXPECT_EQ(At(emboss->m_bmpOutput, 3, 3)[0], (50 * 127) >> 8);
    EXPECT_EQ(At(emboss->m_bmpOutput, 3, 3)[1], (160 * 127) >> 8);
    // The button brings the elevation back to 30 degrees.
    emboss->SetParamValue(CGraphEmboss::kRowElevation, 70);
    // OnButton returns 1 when it handled the press.
    EXPECT_EQ(emboss->OnButton(CGraphEmboss::kRowMiddleGray, 1), 1);
    EXPECT_EQ(emboss->GetParamValue(CGraphEmboss::kRowElevation), 30);
}

TEST(EmbossObject, NormalFromTheBlockAfterThePixelAndFlatBorders)
{
    // A step between columns 2 and 3 of a 6 x 5 image.
    CQuickBitmap step;
    // Opaque black everywhere, then columns 3 to 5 are raised to 90 to form a vertical step.
    Fill(step, 6, 5, 0, 0, 0, 255);
    for (int y = 0; y < 5; ++y)
        for (int x = 3; x < 6; ++x)
            At(step, x, y)[0] = At(step, x, y)[1] = At(step, x, y)[2] = 90;
    auto emboss = Make<CGraphEmboss>(NODE_EMBOSS);
    // The cases vary height, light angle, elevation and the preview scale passed through SetScale.
    struct Case
    {
        double height, angle, elevation, scale;
    } cases[] = {{30, 225, 30, 1}, {0, 0, 45, 1}, {50, 180, 20, 0.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " angle " << c.angle);
        emboss->SetParamValue(CGraphEmboss::kRowHeight, c.height);
        emboss->SetParamValue(CGraphEmboss::kRowAngle, c.angle);
        emboss->SetParamValue(CGraphEmboss::kRowElevation, c.elevation);
        SetScale(*emboss, c.scale);
        ASSERT_EQ(emboss->Process(&step), 1);
        // Degrees to radians for the azimuth and the elevation.
        const float az = float(c.angle * 3.1415926536 / 180), el = float(c.elevation * 3.1415926536 / 180);
        // The step runs along x only, so the light's y part meets no slope.
        const int lx = int(std::cos(az) * std::cos(el) * 255.9);
        // Scaling by 255.9 rather than 255 lets a full unit component reach 255 after truncation.
        const int lz = int(std::sin(el) * 255.9);
        // The scaled height sets the flat part of the normal; the max with 1 keeps height 0 from
        // dividing by zero, so case {0, 0, 45, 1} gives nz = 1530, while height 50 at scale 0.5
        // gives 1530 / 25 = 61.
        const int nz = int(1530 / std::max(float(c.height * c.scale), 1.0f));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
            {
                // Pixels with no slope, and every pixel outside the region checked below, get the
                // flat shade lz.
                int want = lz;
                // Only rows 1 and 2 and columns 1 to 3 are expected to carry a computed normal;
                // only columns 2 and 3 there see the step, because column 1's neighbours 0 and 2
                // are both black.
                if (y >= 1 && y <= 2 && x >= 1 && x <= 3)
                {
                    // Columns x - 1 and x + 1 of three rows: 90 to the right of column 2.
                    const int nx = 3 * ((x - 1 >= 3 ? 90 : 0) - (x + 1 >= 3 ? 90 : 0));
                    if (nx != 0)
                    {
                        // Worked for the first case at column 2: nx = -270, lx = -156, lz = 127,
                        // nz = 51, so d = 42120 + 6477 = 48597 and want = int(48597 / sqrt(75501))
                        // = 176; a negative d would give 0.
                        const int d = nx * lx + nz * lz;
                        want = d < 0 ? 0 : int(d / std::sqrt(double(nx * nx + nz * nz)));
                    }
                }
                // Only the green byte is compared; the step is grey, so the three colour channels
                // carry the same value.
                EXPECT_EQ(At(emboss->m_bmpOutput, x, y)[1], want) << x << "," << y;
            }
    }
}

TEST(EmbossObject, SoftLightModes)
{
    CQuickBitmap uniform;
    Fill(uniform, 4, 4, 20, 128, 250, 255);
    auto emboss = Make<CGraphEmboss>(NODE_EMBOSS);
    // k is half the shade; below 128 the channel is scaled by (2k + 128) / 255, above it the
    // distance to 255 is scaled instead. Worked: shade 127 gives k = 63, and c = 20 gives int(254
    // x 20 / 255) = 19.
    auto soft = [](int s, int c)
    {
        const int k = s >> 1;
        return c < 128 ? int((2 * k + 128) * (c * (1.0f / 255)))
                       : int(255 - 2 * (191 - k) * (255 - c) * (1.0f / 255));
    };
    // Flat shade 127 everywhere: mode 2 uses 127, mode 3 128 (nothing higher), mode 4 127.
    const int shades[] = {127, 128, 127};
    for (int mode = 2; mode <= 4; ++mode)
    {
        emboss->SetParamValue(CGraphEmboss::kRowMode, mode);
        ASSERT_EQ(emboss->Process(&uniform), 1);
        // shades is indexed from mode 2, so modes 2, 3 and 4 read entries 0, 1 and 2.
        const int s = shades[mode - 2];
        EXPECT_EQ(At(emboss->m_bmpOutput, 1, 1)[0], soft(s, 20)) << mode;
        EXPECT_EQ(At(emboss->m_bmpOutput, 1, 1)[1], soft(s, 128)) << mode;
        EXPECT_EQ(At(emboss->m_bmpOutput, 1, 1)[2], soft(s, 250)) << mode;
    }
}

TEST(PolarizeObject, StrengthMixesTheDifferenceToThePrimary)
{
    CQuickBitmap input;
    Noise(input, 11, 7, 93);
    auto polarize = Make<CGraphPolarize>(NODE_POLARIZE);
    // At strength 0 every polarize mode must return the input unchanged.
    polarize->SetParamValue(CGraphPolarize::kRowStrength, 0);
    for (int mode : {0, 1, 2})
    {
        polarize->SetParamValue(CGraphPolarize::kRowPolarizeBlueLight, mode);
        ASSERT_EQ(polarize->Process(&input), 1);
        EXPECT_EQ(Pixels(polarize->m_bmpOutput), Pixels(input)) << mode;
    }
    // Full strength subtracts m = trunc(((P - a) + (P - b)) / 2) from every channel.
    const int primary[3] = {0, 2, 1}; // blue, red, green bytes
    polarize->SetParamValue(CGraphPolarize::kRowStrength, 100);
    for (int mode : {0, 1, 2})
    {
        polarize->SetParamValue(CGraphPolarize::kRowPolarizeBlueLight, mode);
        ASSERT_EQ(polarize->Process(&input), 1);
        // 77 is the 11 x 7 pixel count; each pixel is four bytes.
        for (int i = 0; i < 77; ++i)
        {
            const BYTE* in = input.GetBits() + i * 4;
            const BYTE* out = polarize->m_bmpOutput.GetBits() + i * 4;
            const int p = in[primary[mode]];
            // Worked for mode 0 on bytes {100, 60, 40}: p = 100 and m = int((0 + 40 + 60) x 0.5) =
            // 50, so the output is {50, 10, 0} after clamping 40 - 50 to 0.
            const int m = int(((p - in[0]) + (p - in[1]) + (p - in[2]) - 0) * 0.5);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out[c], std::clamp(in[c] - m, 0, 255)) << mode << " " << i;
            // Alpha passes through untouched in every mode.
            ASSERT_EQ(out[3], in[3]);
        }
    }
    // ResetParams must restore the default strength, 51.875.
    polarize->ResetParams();
    EXPECT_EQ(polarize->GetParamValue(CGraphPolarize::kRowStrength), 51.875);
}

TEST(PainteryEffect, CallsTheOilPaintWithScaledBrushAndFlags)
{
    CQuickBitmap input;
    Noise(input, 26, 19, 94);
    auto paint = Make<CGraphScribble>(NODE_SCRIBBLE);
    struct Case
    {
        double brush, density, scale;
        int blend, contrast;
        // wantBrush is brush x scale truncated with a floor of 1: 29 x 1 = 29, 10 x 0.25 = 2.5
        // gives 2, 3 x 0.1 = 0.3 gives 1.
        int wantBrush;
        // The flags in the cases equal blend plus twice contrast: (1, 1) gives 3, (0, 1) gives 2,
        // (1, 0) gives 1.
        UINT32 flags;
    } cases[] = {{29, 42, 1, 1, 1, 29, 3}, {10, 20, 0.25, 0, 1, 2, 2}, {3, 128, 0.1, 1, 0, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "brush " << c.brush << " scale " << c.scale);
        paint->SetParamValue(CGraphScribble::kRowBrush, c.brush);
        paint->SetParamValue(CGraphScribble::kRowDensity, c.density);
        paint->SetParamValue(CGraphScribble::kRowBlendEdges, c.blend);
        paint->SetParamValue(CGraphScribble::kRowContrast, c.contrast);
        SetScale(*paint, c.scale);
        ASSERT_EQ(paint->Process(&input), 1);
        // The library works on 3-byte pixels; 78 = 26 x 3 is the row stride passed for both
        // buffers below.
        std::vector<BYTE> rgb(26 * 19 * 3), out(rgb.size());
        input.ToRGB24(rgb.data(), 26, 19);
        // The reference comes from the library call run directly with the expected brush, density
        // and flags.
        _is5_OilPaintRGB(rgb.data(), 26, 19, 78, out.data(), 78, c.wantBrush, int(c.density), c.flags);
        CQuickBitmap want;
        want.SetFromRGB24(out.data(), 26, 19);
        // The library output has no alpha, so the reference takes the input's alpha, as the
        // object's output must.
        want.CopyAlphaFrom(&input);
        EXPECT_EQ(Pixels(paint->m_bmpOutput), Pixels(want));
    }
    DrawOnCanvas(*paint);
    EXPECT_EQ(paint->m_strName, u"Paintery Effect");
}

TEST(VignetteObject, OnePixelImageKeepsItsPixel)
{
    CQuickBitmap one;
    Fill(one, 1, 1, 10, 200, 90, 77);
    auto vignette = Make<CGraphVignette>(NODE_VIGNETTE);
    vignette->SetParamValue(CGraphVignette::kRowRed, 40);
    vignette->SetParamValue(CGraphVignette::kRowDiagonal, 50);
    // With one pixel there is no distance from the centre, so even with a tint and a diagonal the
    // pixel must stay as it was.
    ASSERT_EQ(vignette->Process(&one), 1);
    EXPECT_EQ(Pixels(vignette->m_bmpOutput), Pixels(one));
}

TEST(VignetteObject, RadialFactorAndTints)
{
    CQuickBitmap input;
    // A uniform 9 x 7 grey with alpha 5; the centre pixel is (4, 3).
    Fill(input, 9, 7, 200, 200, 200, 5);
    auto vignette = Make<CGraphVignette>(NODE_VIGNETTE);
    // m = 25 is the squared distance from the centre (4, 3) to a corner.
    const double m = 3 * 3 + 4 * 4;
    // g0 is 1 at the centre and 1 - a at the corners, falling with squared distance.
    auto g0 = [&](int x, int y, double a) { return 1 - ((y - 3.0) * (y - 3) + (x - 4.0) * (x - 4)) / m * a; };
    // d multiplies by y and x rather than by their offsets, so at (0, 0) it is 1, and at (8, 6) it
    // is 1 - 50 / 25 x 0.6 = -0.2.
    auto d = [&](int x, int y, double a) { return 1 - ((y - 3.0) * y + (x - 4.0) * x) / m * a; };
    // Truncate toward zero, then clamp to a byte.
    auto byte = [](double v) { return BYTE(std::clamp(int(v), 0, 255)); };

    // No tint: every channel by G0, 1 in the centre, 1 - A in the corners; diagonal has no effect.
    vignette->SetParamValue(CGraphVignette::kRowAmount, 60);
    vignette->SetParamValue(CGraphVignette::kRowDiagonal, 80);
    ASSERT_EQ(vignette->Process(&input), 1);
    // Centre pixel keeps 200; corner (0, 0) gets 200 x 0.4 = 80.
    EXPECT_EQ(At(vignette->m_bmpOutput, 4, 3)[0], 200);
    EXPECT_EQ(At(vignette->m_bmpOutput, 0, 0)[2], byte(200 * (1 - 0.6)));
    EXPECT_EQ(At(vignette->m_bmpOutput, 8, 6)[1], byte(200 * g0(8, 6, 0.6)));

    // Green largest, then red over blue: G gets M, R gets M x F + G0 x (1 - F), B keeps G0.
    const double tint[3] = {0.3, 0.5, 0.1}; // R, G, B
    vignette->SetParamValue(CGraphVignette::kRowRed, 30);
    vignette->SetParamValue(CGraphVignette::kRowGreen, 50);
    vignette->SetParamValue(CGraphVignette::kRowBlue, 10);
    ASSERT_EQ(vignette->Process(&input), 1);
    // f is the diagonal of 80 as a fraction, a the amount of 60.
    const double f = 0.8, a = 0.6;
    for (auto [x, y] : {std::pair{0, 0}, {8, 6}, {2, 5}})
    {
        const double G0 = g0(x, y, a), M = d(x, y, a) * f + G0 * (1 - f);
        const double factor[3] = {M * f + G0 * (1 - f), M, G0};
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(At(vignette->m_bmpOutput, x, y)[2 - c],
                      byte(200 * (1 - tint[c]) * factor[c] + 200 * tint[c]))
                << x << "," << y << " channel " << c;
    }

    // The Black button removes the tints and the diagonal only.
    EXPECT_EQ(vignette->OnButton(CGraphVignette::kRowBlack, 1), 1);
    // Rows 2 to 5 hold the three tints and the diagonal; all must read 0 after the button.
    for (int row : {2, 3, 4, 5})
        EXPECT_EQ(vignette->GetParamValue(row), 0);
    EXPECT_EQ(vignette->GetParamValue(CGraphVignette::kRowAmount), 60);
    // With no tints, no diagonal and amount 0, the whole image must come back unchanged.
    vignette->SetParamValue(CGraphVignette::kRowAmount, 0);
    ASSERT_EQ(vignette->Process(&input), 1);
    EXPECT_EQ(Pixels(vignette->m_bmpOutput), Pixels(input));
}

TEST(PixelStyliseObjects, DrawTheirTitles)
{
    auto disperse = Make<CGraphDiffuse>(NODE_DIFFUSE);
    // The title is only checked after drawing on a canvas.
    DrawOnCanvas(*disperse);
    EXPECT_EQ(disperse->m_strName, u"Diffuse");
}
} // namespace
