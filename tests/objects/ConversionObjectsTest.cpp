// The colour-space conversion objects and Remove Alpha.
#include "ObjectHarness.h"
#include "imaging/ColorModel.h"
#include "objects/compose/channels/GraphConversions.h"
#include "objects/compose/channels/GraphRemoveAlpha.h"

#include <gtest/gtest.h>

#include <array>

using namespace objtest;

namespace
{
// Each conversion object and Remove Alpha goes through the shared harness.
TEST(ConversionObjects, PassTheHarness)
{
    const ObjectEntry entries[] = {
        {.type = NODE_HSL, .isClass = IsA<CGraphHSL>},
        {.type = NODE_HSV, .isClass = IsA<CGraphHSV>},
        {.type = NODE_XYZ, .isClass = IsA<CGraphXYZ>},
        {.type = NODE_CMYK, .isClass = IsA<CGraphCMYK>},
        {.type = NODE_REMOVEALPHA, .isClass = IsA<CGraphRemoveAlpha>},
    };
    CheckObjects(entries);
}

using Rgb = std::array<int, 3>; // R, G, B
using Encoded = std::array<int, 4>; // bytes 2, 1, 0, 3

// One round trip: the object type, an input colour, the expected encoded bytes and the colour that
// converting the encoding back yields.
struct ConversionCase
{
    int type;
    Rgb in;
    Encoded forward; // byte 3 checked only when not -1
    Rgb back;
};

// Round trips need not be exact. HSL and XYZ return red as 254, XYZ turns pure blue into 11, 0,
// 230 and grey 128 into 129. CMYK black puts 255 in byte 3, and CMYK white puts 0 there.
const ConversionCase kConversionCases[] = {
    {NODE_HSL, {255, 0, 0}, {0, 255, 127, -1}, {254, 0, 0}},
    {NODE_HSV, {255, 0, 0}, {0, 255, 255, -1}, {255, 0, 0}},
    {NODE_XYZ, {255, 0, 0}, {138, 231, 214, -1}, {254, 0, 0}},
    {NODE_CMYK, {255, 0, 0}, {0, 255, 255, 0}, {255, 0, 0}},
    {NODE_HSL, {255, 255, 255}, {0, 0, 255, -1}, {255, 255, 255}},
    {NODE_HSV, {0, 0, 0}, {0, 0, 0, -1}, {0, 0, 0}},
    {NODE_XYZ, {255, 255, 255}, {255, 128, 128, -1}, {255, 255, 255}},
    {NODE_XYZ, {0, 0, 0}, {0, 128, 128, -1}, {0, 0, 0}},
    {NODE_XYZ, {0, 0, 255}, {-1, -1, 0, -1}, {11, 0, 230}},
    {NODE_XYZ, {128, 128, 128}, {-1, -1, -1, -1}, {129, 129, 129}},
    {NODE_XYZ, {10, 10, 10}, {-1, -1, -1, -1}, {9, 9, 9}},
    {NODE_CMYK, {0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0}},
    {NODE_CMYK, {255, 255, 255}, {0, 0, 0, 0}, {255, 255, 255}},
};

// One pixel through a fresh object of the type; the object senses the direction.
void Convert(int type, const CQuickBitmap& in, CQuickBitmap& out)
{
    // The input is copied because Process takes a non-const bitmap while the caller's is const.
    // The output is copied out before the object is destroyed at the end of the function.
    std::unique_ptr<CGraphNode> node(MakeObject(type));
    CQuickBitmap copy;
    copy.CopyFrom(&in);
    EXPECT_EQ(node->Process(&copy), 1);
    out.CopyFrom(&node->m_bmpOutput);
}

TEST(ConversionObjects, ForwardAndBackByteEncodings)
{
    for (const ConversionCase& c : kConversionCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " R " << c.in[0] << " G " << c.in[1] << " B "
                                        << c.in[2]);
        CQuickBitmap rgb;
        rgb.Create(1, 1);
        BYTE* p = rgb.GetBits();
        // Pixels are stored B, G, R, A, so red goes into byte 2.
        p[2] = static_cast<BYTE>(c.in[0]), p[1] = static_cast<BYTE>(c.in[1]), p[0] = static_cast<BYTE>(c.in[2]);
        // Alpha 100 shows which conversions carry alpha through the round trip.
        p[3] = 100;
        CQuickBitmap encoded;
        Convert(c.type, rgb, encoded);
        const BYTE* e = encoded.GetBits();
        const int bytes[4] = {e[2], e[1], e[0], e[3]};
        for (int i = 0; i < 4; ++i)
            if (c.forward[i] >= 0)
            {
                EXPECT_EQ(bytes[i], c.forward[i]) << "encoded byte " << i;
            }
        // The encoding carries a non-RGB model tag, and that tag is what makes the second Convert
        // run the inverse.
        EXPECT_NE(encoded.m_nColorModel, COLORMODEL_RGB);
        CQuickBitmap back;
        Convert(c.type, encoded, back);
        const BYTE* b = back.GetBits();
        EXPECT_EQ((Rgb{b[2], b[1], b[0]}), c.back);
        EXPECT_EQ(back.m_nColorModel, COLORMODEL_RGB);
        // CMYK uses byte 3 for its own value, so alpha 100 is lost and the way back writes 255.
        // The other conversions return 100.
        EXPECT_EQ(b[3], c.type == NODE_CMYK ? 255 : 100);
    }
}

TEST(ConversionObjects, DirectionRowAndDrawnName)
{
    auto node = MakeObjectAs<CGraphHSV>(NODE_HSV);
    CQuickBitmap image;
    image.Create(2, 2);
    for (int i = 0; i < 16; ++i)
        image.GetBits()[i] = static_cast<BYTE>(40 * (i % 4) + 10);
    // With auto-sensing off, the direction row alone decides the direction.
    node->SetParamValue(CGraphHSV::kRowAutoSense, 0);
    node->SetParamValue(CGraphHSV::kRowDirection, 1); // inverse whatever the tag
    ASSERT_EQ(node->Process(&image), 1);
    EXPECT_EQ(node->m_bmpOutput.m_nColorModel, COLORMODEL_RGB);
    DrawOnCanvas(*node);
    // The name is read after drawing and gives source : destination.
    EXPECT_EQ(node->m_strName, CString(u"HSV : RGB"));
    // With auto-sensing on, the image's own tag decides the direction. The first run left that tag
    // unchanged, so this run goes forward.
    node->SetParamValue(CGraphHSV::kRowAutoSense, 1);
    ASSERT_EQ(node->Process(&image), 1);
    EXPECT_EQ(node->m_bFromRGB, 1);
    EXPECT_EQ(node->m_bmpOutput.m_nColorModel, COLORMODEL_HSV);
    DrawOnCanvas(*node);
    EXPECT_EQ(node->m_strName, CString(u"RGB : HSV"));
}

// A fresh object drops alpha and keeps colour: the transparent second pixel comes out as 10, _, 30
// and opaque. After ResetParams the mode reads 1, which composes over the colour row. An opaque
// white pixel then comes out at 254, and the transparent pixel's blue byte becomes 0.
TEST(RemoveAlpha, DiscardAndComposeOverColour)
{
    auto node = MakeObjectAs<CGraphRemoveAlpha>(NODE_REMOVEALPHA);
    CQuickBitmap image;
    image.Create(2, 1);
    BYTE* p = image.GetBits();
    const BYTE pixels[8] = {255, 255, 255, 255, 10, 20, 30, 0};
    std::copy(pixels, pixels + 8, p);
    ASSERT_EQ(node->Process(&image), 1);
    const BYTE* out = node->m_bmpOutput.GetBits();
    EXPECT_EQ(out[4], 10);
    EXPECT_EQ(out[6], 30);
    EXPECT_EQ(out[7], 255);
    node->ResetParams();
    EXPECT_EQ(node->GetParamValue(CGraphRemoveAlpha::kRowMode), 1);
    ASSERT_EQ(node->Process(&image), 1);
    out = node->m_bmpOutput.GetBits();
    EXPECT_EQ(out[0], 254);
    EXPECT_EQ(out[2], 254);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[4], 0);
    // The colour row keeps red in the low byte, so the transparent pixel's red (byte 6) becomes
    // 254 while its blue (byte 4) stays 0.
    node->SetParamValue(CGraphRemoveAlpha::kRowColor, 0x0000FF); // red background
    ASSERT_EQ(node->Process(&image), 1);
    out = node->m_bmpOutput.GetBits();
    EXPECT_EQ(out[6], 254);
    EXPECT_EQ(out[4], 0);
    DrawOnCanvas(*node);
}
} // namespace
