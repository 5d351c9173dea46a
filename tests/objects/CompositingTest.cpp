// Blend Layers and the other compositing objects.
#include "ObjectHarness.h"
#include "objects/compose/compositing/BlendModes.h"
#include "objects/compose/compositing/GraphBlend.h"
#include "imaging/PSDRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace objtest;

namespace
{
// Each entry pairs an object type with the class check the harness applies to the object it makes;
// the blend object is the only entry here.
const ObjectEntry kCompositingObjects[] = {
    {.type = NODE_BLEND, .isClass = IsA<CGraphBlend>},
};

// CheckObjects runs the shared object harness over every entry of the table.
TEST(CompositingObjects, PassTheHarness)
{
    CheckObjects(kCompositingObjects);
}

// One hand-worked channel result: the mode, the top value a, the bottom value b and the expected
// F(a, b). F may fall outside 0..255, as mode 23 shows with 10 - 200 = -190.
struct BlendCase
{
    int mode, a, b, f;
};

// F(a, b) worked out by hand, with the guards of every divisor.
const BlendCase kBlendCases[] = {
    {0, 10, 200, 10},   {1, 10, 201, 105},  {2, 10, 200, 10},   {3, 200, 100, 78},  {4, 200, 100, 45},
    {4, 100, 100, 0},   {5, 200, 0, 0},     {5, 200, 100, 115}, {6, 10, 200, 200},  {7, 100, 100, 162},
    {8, 200, 100, 255}, {9, 100, 255, 255}, {9, 100, 100, 165}, {10, 100, 100, 78}, {10, 100, 200, 189},
    {11, 100, 100, 89}, {11, 101, 200, 194}, {12, 100, 200, 156}, {12, 200, 100, 189}, {13, 100, 0, 0},
    {13, 100, 64, 0},   {13, 200, 64, 145}, {13, 100, 200, 230}, {14, 100, 64, 0},   {14, 100, 100, 45},
    {14, 100, 200, 244}, {15, 100, 30, 60}, {15, 100, 200, 144}, {16, 200, 64, 255}, {16, 100, 64, 0},
    {17, 10, 200, 190}, {18, 100, 100, 122}, {19, 100, 255, 255}, {19, 100, 100, 64}, {20, 255, 100, 255},
    {20, 100, 100, 64}, {20, 100, 200, 255}, {21, 10, 200, 65}, {22, 200, 100, 255}, {23, 10, 200, -190},
    {24, 100, 100, 200}, {24, 200, 200, 110}, {25, 10, 200, 10}, {26, 10, 200, 200},
};

TEST(BlendModes, ChannelFunctions)
{
    // Each case goes through BlendChannel alone, so no alpha or opacity stands between the inputs
    // and the result, and a failure names the mode and both values.
    for (const BlendCase& c : kBlendCases)
        EXPECT_EQ(blend::BlendChannel(c.mode, c.a, c.b), c.f) << "mode " << c.mode << " a " << c.a << " b " << c.b;
}

// Each pair of mode numbers must compute the same channel function. The steps of 5 and 3 both
// reach 0 and 255, so the grid includes the corners of the range.
TEST(BlendModes, DuplicateModesAgreeEverywhere)
{
    for (int a = 0; a < 256; a += 5)
        for (int b = 0; b < 256; b += 3)
        {
            EXPECT_EQ(blend::BlendChannel(2, a, b), blend::BlendChannel(25, a, b));
            EXPECT_EQ(blend::BlendChannel(6, a, b), blend::BlendChannel(26, a, b));
            EXPECT_EQ(blend::BlendChannel(8, a, b), blend::BlendChannel(22, a, b));
        }
}

// With opacity 0.5 the result is bottom + 0.5 * (F - bottom) = 200 + 0.5 * (-190 - 200) = 5. Had F
// been clamped to 0 first, the result would be 100, so 5 shows that the raw difference reaches the
// mix. With both pixels opaque, alpha stays 255.
TEST(BlendModes, SubtractIsUnclampedBeforeTheOpacityMix)
{
    const BYTE top[4] = {10, 10, 10, 255}, bottom[4] = {200, 200, 200, 255};
    BYTE out[4];
    blend::BlendPixel(23, 0.5, top, bottom, out);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 5);
    EXPECT_EQ(out[3], 255);
}

TEST(BlendModes, StraightAlphaComposition)
{
    const BYTE bottom[4] = {20, 40, 60, 77};
    BYTE out[4];
    // A fully transparent top must leave the bottom pixel, its alpha 77 included, exactly as it is
    // in every mode.
    for (int mode = 0; mode < blend::kModeCount; ++mode)
    {
        const BYTE hidden[4] = {200, 100, 50, 0};
        blend::BlendPixel(mode, 1.0, hidden, bottom, out);
        EXPECT_EQ(0, std::memcmp(out, bottom, 4)) << "mode " << mode;
    }
    const BYTE half[4] = {200, 100, 50, 128}, clear[4] = {9, 9, 9, 0};
    // A half-transparent top over a fully clear bottom takes the top's alpha and, within one, the
    // top's colour, so the clear bottom's colour contributes nothing.
    blend::BlendPixel(0, 1.0, half, clear, out);
    EXPECT_EQ(out[3], 128);
    EXPECT_NEAR(out[0], 200, 1);
    EXPECT_NEAR(out[2], 50, 1);
    // Half over half: colour weighted toward the top, alpha 191.
    const BYTE under[4] = {0, 0, 0, 128};
    // Out alpha = 128 + 128 * (255 - 128) / 255 = 191.75, kept as 191. Blue = 200 * 128 / 191.75,
    // about 133.5, kept as 133, because the bottom's blue is 0.
    blend::BlendPixel(0, 1.0, half, under, out);
    EXPECT_EQ(out[3], 191);
    EXPECT_EQ(out[0], 133);
}

TEST(BlendModes, ColorModesTakeTheirComponents)
{
    const BYTE red[4] = {0, 0, 255, 255}, grey[4] = {128, 128, 128, 255};
    BYTE out[4];
    blend::BlendPixel(27, 1.0, red, grey, out); // hue of red, no saturation of grey
    EXPECT_EQ(out[0], out[2]);
    EXPECT_NEAR(out[0], 128, 1);
    blend::BlendPixel(29, 1.0, red, grey, out); // red at grey's lightness; single precision loses one
    EXPECT_EQ(out[2], 254);
    EXPECT_LE(out[1], 1);
    EXPECT_EQ(out[0], out[1]);
    blend::BlendPixel(30, 1.0, grey, red, out); // red's hue and saturation, grey's lightness
    EXPECT_EQ(out[2], 254);
    EXPECT_LE(out[0], 1);
}

// Creates a w x h image and writes the same B, G, R, A bytes into every pixel.
void FillSolid(CQuickBitmap& image, int w, int h, BYTE b, BYTE g, BYTE r, BYTE a)
{
    image.Create(w, h);
    for (int i = 0; i < w * h; ++i)
    {
        BYTE* p = image.GetBits() + i * 4;
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
}

// For every mode, the object's output over whole images must equal BlendPixel applied to each
// pixel pair at the same opacity.
TEST(BlendLayers, EveryModeMatchesThePixelFunction)
{
    auto node = MakeObjectAs<CGraphBlend>(NODE_BLEND);
    CQuickBitmap one, two;
    one.Create(64, 16);
    two.Create(64, 16);
    for (int i = 0; i < 64 * 16 * 4; ++i)
    {
        // Different multipliers give the two inputs unrelated byte patterns, alpha included.
        one.GetBits()[i] = static_cast<BYTE>(i * 37 + 11);
        two.GetBits()[i] = static_cast<BYTE>(i * 53 + 5);
    }
    // Every third pixel of the top image gets alpha 0 or 255 in turn (i = 0 gives 0, i = 3 gives
    // 255), so fully hidden and fully opaque tops appear among the arbitrary alphas.
    for (int i = 0; i < 64 * 16; i += 3)
        one.GetBits()[i * 4 + 3] = i % 2 ? 255 : 0;
    // Opacity row value 63 stands for the 0.63 passed to BlendPixel below.
    node->SetParamValue(CGraphBlend::kRowOpacity, 63);
    for (int mode = 0; mode < blend::kModeCount; ++mode)
    {
        node->SetParamValue(CGraphBlend::kRowType, mode);
        if (node->m_bmpOutput.IsValid()) // the reused output's former bytes must not show
            std::memset(node->m_bmpOutput.GetBits(), 0xA5, 64 * 16 * 4);
        ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
        for (int i = 0; i < 64 * 16; ++i)
        {
            BYTE expected[4];
            // The expected pixel is first filled with the bottom's bytes; BlendPixel then writes
            // the blend of top and bottom into it.
            std::memcpy(expected, two.GetBits() + i * 4, 4);
            blend::BlendPixel(mode, 0.63, one.GetBits() + i * 4, two.GetBits() + i * 4, expected);
            ASSERT_EQ(0, std::memcmp(expected, node->m_bmpOutput.GetBits() + i * 4, 4)) << "mode " << mode;
        }
    }
}

// With opaque solid inputs and no swap, output blue 10 comes from input one. With swap on, pixel
// 5's blue (byte 20) is input two's 100.
TEST(BlendLayers, SwapMakesInputTwoTheTopLayer)
{
    auto node = MakeObjectAs<CGraphBlend>(NODE_BLEND);
    CQuickBitmap one, two;
    FillSolid(one, 3, 2, 10, 20, 30, 255);
    FillSolid(two, 3, 2, 100, 110, 120, 255);
    ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
    EXPECT_EQ(node->m_bmpOutput.GetBits()[0], 10);
    node->SetParamValue(CGraphBlend::kRowSwap, 1);
    ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
    EXPECT_EQ(node->m_bmpOutput.GetBits()[20], 100);
    // The buttons on the common rows set the type row directly: button 2 of the second row gives
    // mode 11, and button 3 of the first row gives mode 6.
    EXPECT_EQ(node->OnButton(CGraphBlend::kRowCommon2, 2), 1);
    EXPECT_EQ(node->GetParamValue(CGraphBlend::kRowType), 11);
    EXPECT_EQ(node->OnButton(CGraphBlend::kRowCommon1, 3), 1);
    EXPECT_EQ(node->GetParamValue(CGraphBlend::kRowType), 6);
    DrawOnCanvas(*node);
}
} // namespace

// A layered file becomes a stack of Blend Layers: each layer's blend key must
// select the mode of the same name in the object's list.
TEST(BlendLayersPsdKeys, EveryKeyLandsOnItsNamedMode)
{
    // Each blend key is paired with the name the mode list must show at the index BlendKeyToMode
    // returns. The keys "lbrn" and "pass" both land on a mode named Normal.
    const std::pair<const char*, const char16_t*> table[] = {
        {"norm", u"Normal"},       {"dark", u"Darken"},      {"mul ", u"Multiply"},    {"idiv", u"Color Burn"},
        {"lite", u"Lighten"},      {"scrn", u"Screen"},      {"lddg", u"Linear Dodge"}, {"div ", u"Color Dodge"},
        {"over", u"Overlay"},      {"sLit", u"Soft Light"},  {"hLit", u"Hard Light"},  {"vLit", u"Vivid Light"},
        {"lLit", u"Linear Light"}, {"pLit", u"Pin Light"},   {"hMix", u"Hard Mix"},    {"diff", u"Difference"},
        {"smud", u"Exclusion"},    {"fsub", u"Subtract"},    {"hue ", u"Hue"},         {"sat ", u"Saturation"},
        {"colr", u"Color"},        {"lum ", u"Luminosity"},  {"lbrn", u"Normal"},      {"pass", u"Normal"},
    };
    auto blend = MakeObjectAs<CGraphBlend>(NODE_BLEND);
    ASSERT_TRUE(blend);
    // The type row's index in the parameter list, written as a plain number.
    const int typeRow = 3;
    for (auto [key, name] : table)
    {
        const int mode = PSDRead::BlendKeyToMode(key);
        EXPECT_EQ(blend->GetParamListItem(typeRow, mode), CString(name)) << key;
    }
    // Two keys are pinned to their indices. A key outside the table falls back to mode 0.
    EXPECT_EQ(PSDRead::BlendKeyToMode("mul "), 3);
    EXPECT_EQ(PSDRead::BlendKeyToMode("lddg"), 8);
    EXPECT_EQ(PSDRead::BlendKeyToMode("zzzz"), 0);
}
