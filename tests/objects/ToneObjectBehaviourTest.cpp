// What the tone and colour objects do around their kernels: identities at their
// defaults, the rows they rewrite, channel lists, the curve and its editor, and the
// tables they keep between runs.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "flow/WorkspaceServices.h"
#include "imaging/LUTfunc.h"
#include "objects/adjust/tone/CurveEditorHost.h"
#include "objects/adjust/tone/GraphBW.h"
#include "objects/adjust/tone/GraphCurves.h"
#include "objects/adjust/tone/GraphExposure.h"
#include "objects/adjust/tone/GraphHardClip.h"
#include "objects/adjust/tone/GraphHistoEqualize.h"
#include "objects/adjust/tone/GraphHueSat.h"
#include "objects/adjust/tone/GraphHueShift.h"
#include "objects/adjust/tone/GraphLevels.h"
#include "objects/adjust/filters/GraphMorphoSegment.h"
#include "objects/adjust/tone/GraphSMH.h"
#include "objects/adjust/tone/GraphTemperature.h"
#include "objects/adjust/tone/GraphThreshold.h"
#include "objects/adjust/tone/GraphTritone.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "platform/imagelib/ImageLibFilters.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace objtest;

namespace
{
// Takes ownership of what MakeObject builds for the type and casts it to T with static_cast, which
// checks nothing at run time, so T must be the class that type actually creates; T defaults to the
// CGraphNode base.
template <class T = CGraphNode> std::unique_ptr<T> Make(int type)
{
    return std::unique_ptr<T>(static_cast<T*>(MakeObject(type)));
}

// A w x h image of seeded random bytes, alpha included.
void RandomImage(CQuickBitmap& image, int w, int h, unsigned seed = 3)
{
    // The same seed always gives the same bytes, so outputs compared within a test, or between
    // runs, stay repeatable.
    image.Create(w, h);
    std::mt19937 rng(seed);
    for (int i = 0; i < w * h * 4; ++i)
        image.GetBits()[i] = static_cast<BYTE>(rng() & 0xFF);
}

// Bytes go in memory order blue, green, red, alpha, so in the tests below byte 0 of a pixel is
// blue and byte 2 is red.
void FlatImage(CQuickBitmap& image, int w, int h, BYTE b, BYTE g, BYTE r, BYTE a)
{
    image.Create(w, h);
    for (int i = 0; i < w * h; ++i)
    {
        BYTE* p = image.GetBits() + i * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = a;
    }
}

std::vector<BYTE> Bytes(const CQuickBitmap& image)
{
    // Copies width x height x 4 bytes from the start of the bits, which assumes rows packed at a
    // stride of exactly width x 4.
    return std::vector<BYTE>(image.GetBits(), image.GetBits() + image.GetWidth() * image.GetHeight() * 4);
}

// Processes and returns the output's bytes; fails the test when processing fails.
std::vector<BYTE> Processed(CGraphNode& node, CQuickBitmap& input)
{
    // EXPECT rather than ASSERT, so a failed run is reported with the node's error text and the
    // test goes on with whatever the output holds.
    EXPECT_EQ(node.Process(&input), 1) << node.m_strError.ToUtf8();
    return Bytes(node.m_bmpOutput);
}

// One row index and the value handed to SetParamValue before a run.
struct Setting
{
    int row;
    double value;
};

// Each case puts an object at settings where it must be an identity; the output must equal the
// input byte for byte and the input must be left untouched, so no object may write into its input.
TEST(ToneObjectBehaviour, IdentitiesReturnTheInputExactly)
{
    struct Case
    {
        int type;
        std::vector<Setting> rows;
    } cases[] = {
        {NODE_EXPOSURE, {}},
        {NODE_COLORBOOST, {{0, 0}}},
        {NODE_LEVELS, {}},
        {NODE_CURVES, {}},
        {NODE_HUESHIFT, {}},
        {NODE_HISTOSTRETCH, {{0, 0}, {1, 0}}},
        {NODE_CONTRAST, {}},
        {NODE_SIGMOID, {{1, 0.05}}},
        {NODE_GAMMASAT, {{0, 0}}},
    };
    CQuickBitmap input;
    // Odd width and height, so no kernel can rely on whole groups of pixels per row.
    RandomImage(input, 37, 23);
    const std::vector<BYTE> before = Bytes(input);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // A fresh node per case, so no setting carries over from an earlier type.
        auto node = Make(c.type);
        for (const Setting& s : c.rows)
            node->SetParamValue(s.row, s.value);
        EXPECT_EQ(Processed(*node, input), before);
        EXPECT_EQ(Bytes(input), before);
    }
    auto invert = Make(NODE_INVERT);
    CQuickBitmap once;
    // CopyFrom gives the second image the input's size, so the inverted bytes copied over it fit
    // exactly.
    once.CopyFrom(&input);
    std::vector<BYTE> inverted = Processed(*invert, input);
    std::copy(inverted.begin(), inverted.end(), once.GetBits());
    // Inverting twice must give the original back, alpha included.
    EXPECT_EQ(Processed(*invert, once), before);
}

TEST(ToneObjectBehaviour, RowsReachTheKernelsAsTheyShould)
{
    CQuickBitmap input;
    RandomImage(input, 21, 13, 5);
    // 21 x 13 = 273 pixels, the count every kernel is given.
    const size_t n = 21 * 13;
    std::vector<BYTE> expect(n * 4);
    const BYTE* in = input.GetBits();
    struct Case
    {
        int type;
        std::vector<Setting> rows;
        std::function<void()> kernel;
    } cases[] = {
        {NODE_GAMMASAT, {{0, 60}, {1, 3}}, [&] { tone::GammaSaturation(in, expect.data(), n, 60, 3); }},
        {NODE_COLORBOOST, {{0, 120}}, [&] { tone::ColorBoost(in, expect.data(), n, 120); }},
        {NODE_BW, {{0, 40}, {2, 0.5}, {3, 0.25}, {4, 0.25}},
         [&] { tone::Desaturate(in, expect.data(), n, 40, 0.5, 0.25, 0.25); }},
        {NODE_SIGMOID, {{0, 1}, {1, 6}, {2, 90}},
         [&]
         {
             tone::ChannelTables t;
             // A single table from rows 1 and 2, with row 0 as the last argument, is copied into
             // green and blue, so all three channels get the same curve.
             tone::SigmoidTable(6, 90, 1, t.red);
             std::copy(t.red, t.red + 256, t.green);
             std::copy(t.red, t.red + 256, t.blue);
             tone::ApplyChannelTables(in, expect.data(), n, t);
         }},
        {NODE_TEMPERATURE, {{0, 17}},
         [&]
         {
             tone::ChannelTables t;
             // Row 0 at 17 is expected to give these three table arguments, one per channel, with
             // blue's at 1.0.
             tone::TemperatureTable(0.5187, t.red);
             tone::TemperatureTable(0.6519, t.green);
             tone::TemperatureTable(1.0, t.blue);
             tone::ApplyChannelTables(in, expect.data(), n, t);
         }},
        {NODE_EXPOSURE, {{3, 0}, {0, 1}, {1, -2}, {2, 3.5}},
         [&]
         {
             tone::ChannelTables t;
             // Rows 0, 1 and 2 each feed their own channel's table, red, green and blue in that
             // order; row 3 is set to 0 before them.
             tone::ExposureTable(1, t.red);
             tone::ExposureTable(-2, t.green);
             tone::ExposureTable(3.5, t.blue);
             tone::ApplyChannelTables(in, expect.data(), n, t);
         }},
        {NODE_THRESHOLD, {{3, 0}, {0, 10}, {1, 100}, {2, 200}},
         [&] { tone::Threshold(in, expect.data(), n, 10, 100, 200, false); }},
        {NODE_CONTRAST, {{0, 30}, {1, -20}, {2, 0}},
         [&]
         {
             // This kernel works in place, so the expected buffer is first filled with the input;
             // 84 is the row stride, 21 pixels x 4 bytes, and the rows' 30 and -20 arrive divided
             // by 100.
             std::copy(in, in + n * 4, expect.begin());
             _is5_AdjustBrightnessContrast2(expect.data(), 21, 13, 4, 84, 0.3, -0.2, 0.5, IS_BC_CHANNELS);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        auto node = Make(c.type);
        for (const Setting& s : c.rows)
            node->SetParamValue(s.row, s.value);
        c.kernel();
        // The node's bytes must equal the kernel's.
        EXPECT_EQ(Processed(*node, input), expect);
        // Every setting must change the image, so the comparison above cannot pass just by
        // returning the input.
        EXPECT_NE(expect, Bytes(input));
    }
}

// Hue/Saturation writes its output straight from its input: the bytes are those of the
// in-place change over the whole image, whatever the reused output held before (an odd
// width leaves pixels after the last whole group of each row).
TEST(ToneObjectBehaviour, HueSaturationBandsMatchTheWholeImage)
{
    CQuickBitmap input;
    // A large image with an odd width of 301.
    RandomImage(input, 301, 1000, 9);
    struct Case
    {
        int hue, saturation, lightness, colorize;
    } cases[] = {{40, 25, -30, 0}, {-120, -60, 45, 1}, {0, 0, 0, 0}};
    // One node for all cases, so from the second case on its output bitmap already exists and is
    // reused.
    auto node = Make(NODE_HUESAT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.saturation << " " << c.lightness << " " << c.colorize);
        node->SetParamValue(CGraphHueSat::kRowHue, c.hue);
        node->SetParamValue(CGraphHueSat::kRowSaturation, c.saturation);
        node->SetParamValue(CGraphHueSat::kRowLightness, c.lightness);
        node->SetParamValue(CGraphHueSat::kRowColorize, c.colorize);
        const std::vector<BYTE> original = Bytes(input);
        std::vector<BYTE> expect = original;
        // The reference is taken in place on a copy; the buffer call takes lightness before
        // saturation, the other way round from the row order.
        CLUTfunc().HueSaturationBuffer(expect.data(), 301, 1000, 4, c.hue, c.lightness, c.saturation, c.colorize);
        // Filling the reused output with 0xA5 means any pixel the node leaves unwritten shows up
        // as a mismatch; on the first case there is no output yet.
        if (node->m_bmpOutput.IsValid())
            std::fill_n(node->m_bmpOutput.GetBits(), expect.size(), BYTE(0xA5));
        EXPECT_EQ(Processed(*node, input), expect);
        EXPECT_EQ(Bytes(input), original);
    }
}

// Every kernel object must fail the same way on a null or empty input and, on success, size its
// output from the latest input, copy its colour model and keep its alpha.
TEST(ToneObjectBehaviour, KernelObjectsFollowTheProcessingTemplate)
{
    for (int type : {NODE_INVERT, NODE_BW, NODE_CURVES, NODE_LEVELS, NODE_HARDCLIP, NODE_HISTOSTRETCH, NODE_SMH,
                     NODE_COLORCORR, NODE_TRITONE, NODE_THRESHOLD})
    {
        SCOPED_TRACE(testing::Message() << "type " << type);
        auto node = Make(type);
        // A null input gives 0 and the "Serious Error" text.
        EXPECT_EQ(node->Process(nullptr), 0);
        EXPECT_EQ(node->m_strError, CString(u"Serious Error"));
        CQuickBitmap empty;
        // An empty bitmap gives 0 and "No Valid Input" and must leave no output behind.
        EXPECT_EQ(node->Process(&empty), 0);
        EXPECT_EQ(node->m_strError, CString(u"No Valid Input"));
        EXPECT_FALSE(node->m_bmpOutput.IsValid());
        // A second run at another size, with tags, after a first.
        CQuickBitmap a, b;
        RandomImage(a, 9, 5);
        RandomImage(b, 4, 6, 11);
        // The second input carries a colour model and channel tag that the output is expected to
        // take over.
        b.m_nColorModel = COLORMODEL_HSV;
        b.m_nChannel = 0;
        ASSERT_EQ(node->Process(&a), 1);
        ASSERT_EQ(node->Process(&b), 1);
        EXPECT_EQ(node->m_bmpOutput.GetWidth(), 4);
        EXPECT_EQ(node->m_bmpOutput.GetHeight(), 6);
        EXPECT_EQ(node->m_bmpOutput.m_nColorModel, COLORMODEL_HSV);
        // 24 = 4 x 6 pixels; byte 3 of each is alpha, which must come through unchanged.
        for (int i = 0; i < 24; ++i)
            ASSERT_EQ(node->m_bmpOutput.GetBits()[i * 4 + 3], b.GetBits()[i * 4 + 3]) << "alpha of pixel " << i;
    }
}

TEST(ToneObjectBehaviour, ToneRangesAtZeroKeepGreysGrey)
{
    CQuickBitmap input;
    input.Create(256, 1);
    for (int g = 0; g < 256; ++g)
        std::fill_n(input.GetBits() + g * 4, 3, static_cast<BYTE>(g));
    for (int type : {NODE_COLORCORR, NODE_SMH})
    {
        auto node = Make(type);
        const std::vector<BYTE> out = Processed(*node, input);
        for (int g = 0; g < 256; ++g)
        {
            ASSERT_EQ(out[g * 4], out[g * 4 + 1]);
            ASSERT_EQ(out[g * 4], out[g * 4 + 2]);
            ASSERT_LE(g - out[g * 4], 1) << g;
            ASSERT_GE(g, out[g * 4]);
        }
    }
}

TEST(ToneObjectBehaviour, DesaturateAndNormValues)
{
    CQuickBitmap input;
    FlatImage(input, 3, 2, 255, 255, 255, 80);
    auto bw = Make(NODE_BW);
    bw->SetParamValue(CGraphBW::kRowDesaturation, 0);
    // With desaturation at 0, white comes out one step short of 255.
    EXPECT_EQ(Processed(*bw, input)[0], 254); // (255 x 255) >> 8
    FlatImage(input, 3, 2, 10, 200, 60, 80);
    // The reset button restores desaturation to 100, a full grey conversion.
    bw->OnButton(CGraphBW::kRowReset, 1);
    EXPECT_EQ(bw->GetParamValue(CGraphBW::kRowDesaturation), 100);
    // The red, green and blue bytes 60, 200 and 10 weighted 0.2126, 0.7152 and 0.0722 give 12.756
    // + 143.04 + 0.722 = 156.518, truncated to 156; alpha 80 must pass through.
    const int v = static_cast<int>(0.2126 * 60 + 0.7152 * 200 + 0.0722 * 10);
    const std::vector<BYTE> grey = Processed(*bw, input);
    EXPECT_EQ(std::vector<BYTE>(grey.begin(), grey.begin() + 4), (std::vector<BYTE>{BYTE(v), BYTE(v), BYTE(v), 80}));

    FlatImage(input, 2, 2, 0, 0, 255, 9);
    auto norm = Make(NODE_EUCLINORM);
    // A pure red input, alpha 9, must give 255 in the first pixel's green byte.
    EXPECT_EQ(Processed(*norm, input)[1], 255);
}

TEST(ToneObjectBehaviour, HardClipAutomaticOnAFlatImage)
{
    CQuickBitmap input;
    FlatImage(input, 60, 40, 70, 70, 70, 255);
    auto clip = Make(NODE_HARDCLIP);
    clip->SetParamValue(CGraphHardClip::kRowAutomaticWith5Tolerance, 1);
    clip->OnParamChanged(CGraphHardClip::kRowAutomaticWith5Tolerance);
    EXPECT_EQ(clip->GetParamType(CGraphHardClip::kRowStartClipping), TYPE_SLIDER + TYPE_DISABLED);
    Processed(*clip, input);
    EXPECT_EQ(clip->GetParamValue(CGraphHardClip::kRowStartClipping), 70);
    EXPECT_EQ(clip->GetParamValue(CGraphHardClip::kRowClippingWidth), 1);
    EXPECT_EQ(clip->m_nLevelLow, 70);
    EXPECT_EQ(clip->m_nLevelHigh, 71);
    // For an RGB input the channel list has five items, the last being alpha.
    EXPECT_EQ(clip->GetParamLabel(CGraphHardClip::kRowRGB),
              CString(u"RGB|Red Channel|Green Channel|Blue Channel|Alpha Channel"));
    clip->SetParamValue(CGraphHardClip::kRowAutomaticWith5Tolerance, 0);
    clip->OnParamChanged(CGraphHardClip::kRowAutomaticWith5Tolerance);
    // Turning automatic mode off makes the start slider a plain slider again.
    EXPECT_EQ(clip->GetParamType(CGraphHardClip::kRowStartClipping), TYPE_SLIDER);
    // A CMYK input lists its channels and colours the box.
    input.m_nColorModel = COLORMODEL_CMYK;
    Processed(*clip, input);
    // For a CMYK input the fifth list item becomes the black channel, and drawing gives the short
    // name and the CMYK colour-space box colour.
    EXPECT_EQ(clip->GetParamListItem(CGraphHardClip::kRowRGB, 4), CString(u"K (Black) Channel"));
    DrawOnCanvas(*clip);
    EXPECT_EQ(clip->m_strName, CString(u"Clip"));
    EXPECT_EQ(clip->m_clrBox, CGraphNode::GetColorSpaceColor(COLORMODEL_CMYK, FALSE));
}

TEST(ToneObjectBehaviour, LinkedChannelsMoveTogetherAtTheNextRun)
{
    CQuickBitmap input;
    RandomImage(input, 8, 8);
    struct Case
    {
        int type;
        const char16_t* singleLabel;
        int red, green, blue, link;
    } cases[] = {
        {NODE_EXPOSURE, u"Exposure Red", CGraphExposure::kRowExposureRed, CGraphExposure::kRowExposureGreen,
         CGraphExposure::kRowExposureBlue, CGraphExposure::kRowAllChannelsMoveTogether},
        {NODE_THRESHOLD, u"Threshold R", CGraphThreshold::kRowThresholdR, CGraphThreshold::kRowThresholdG,
         CGraphThreshold::kRowThresholdB, CGraphThreshold::kRowAllChannelsMoveTogether}};
    for (const Case& c : cases)
    {
        auto node = Make(c.type);
        node->SetParamValue(c.red, 2);
        Processed(*node, input);
        EXPECT_EQ(node->GetParamValue(c.green), 2);
        EXPECT_EQ(node->GetParamValue(c.blue), 2);
        // Unlinking through OnParamChanged clears red's special, makes blue a plain slider and
        // gives red its own single-channel label.
        node->SetParamValue(c.link, 0);
        node->OnParamChanged(c.link);
        EXPECT_EQ(node->GetParamSpecial(c.red), 0);
        EXPECT_EQ(node->GetParamType(c.blue), TYPE_SLIDER);
        EXPECT_EQ(node->GetParamLabel(c.red), CString(c.singleLabel));
    }
}

TEST(ToneObjectBehaviour, LevelsHoldsItsGammaSliderWhereverItsSpecialComesFrom)
{
    // The histogram's midtone marker is the slider's 0 to 10 as 0 to 255 (at least 1).
    struct Case
    {
        double special;
        int mid;
    };
    // For example a special of 5 is 5 / 10 x 255 = 127.5, kept as 127; anything above 10 gives
    // 255, and anything below, NaN included, gives at least 1.
    const Case cases[] = {
        {5, 127}, {10, 255}, {84.3e6, 255}, {2e9, 255}, {1e300, 255}, {-2e9, 1}, {0.01, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    CQuickBitmap input;
    FlatImage(input, 4, 4, 10, 120, 200, 255);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.special);
        auto node = Make(NODE_LEVELS);
        // The special is written straight into the parameter store rather than through a row
        // setter.
        node->m_Params.SetSpecial(CGraphLevels::kRowMidtonesGamma, c.special);
        Processed(*node, input);
        EXPECT_EQ(node->m_nLevelMid, c.mid);
    }
}

TEST(ToneObjectBehaviour, HueShiftWrapsAcrossZero)
{
    CQuickBitmap input;
    // Red is the largest channel, so hue is 60 x (g - b) / d, here just under 360.
    FlatImage(input, 4, 4, 43, 0, 255, 255); // hue 349.9
    auto node = Make(NODE_HUESHIFT);
    // A shift of 20 from about 349.9 crosses 360 and must wrap to about 10, not stop at 360.
    node->SetParamValue(CGraphHueShift::kRowHue, 346);
    node->SetParamValue(CGraphHueShift::kRowHueShift, 20);
    const std::vector<BYTE> out = Processed(*node, input);
    const double r = out[2] / 255.0, g = out[1] / 255.0, b = out[0] / 255.0;
    const double d = std::max({r, g, b}) - std::min({r, g, b});
    EXPECT_EQ(out[2], 255);
    // The output's hue comes from the same red-maximum formula, within 0.3 of 10.
    EXPECT_NEAR(60 * (g - b) / d, 10, 0.3);
    EXPECT_EQ(node->m_nLevelLow, 346);
    // The middle marker wraps too: 346 + 20 = 366, which becomes 6.
    EXPECT_EQ(node->m_nLevelMid, 6);
    EXPECT_EQ(node->m_nLevelHigh, 63);
}

TEST(ToneObjectBehaviour, TritoneEndsAndTemperatureBlack)
{
    CQuickBitmap input;
    // Only pixel 1 is filled with white; pixel 0 is left as Create leaves it, and the expectation
    // treats it as black.
    input.Create(2, 1);
    std::fill_n(input.GetBits() + 4, 3, BYTE(255));
    auto tritone = Make(NODE_TRITONE);
    tritone->SetParamValue(CGraphTritone::kRowLow, RGB(1, 2, 3));
    tritone->SetParamValue(CGraphTritone::kRowHigh, RGB(250, 240, 230));
    const std::vector<BYTE> out = Processed(*tritone, input);
    // RGB packs red in the low byte, so RGB(1, 2, 3) shows up in blue, green, red memory order as
    // 3, 2, 1; black maps to the low colour and white to the high.
    EXPECT_EQ(out, (std::vector<BYTE>{3, 2, 1, 0, 230, 240, 250, 0}));
    auto temperature = Make(NODE_TEMPERATURE);
    temperature->SetParamValue(CGraphTemperature::kRow0, 0);
    const std::vector<BYTE> warm = Processed(*temperature, input);
    // With row 0 at 0, black stays black while white loses most of its blue and keeps full red.
    EXPECT_EQ(std::vector<BYTE>(warm.begin(), warm.begin() + 3), (std::vector<BYTE>{0, 0, 0}));
    EXPECT_LT(warm[4], 128); // blue of white under tungsten
    EXPECT_EQ(warm[6], 255);
}

TEST(ToneObjectBehaviour, ReduceColorsMethods)
{
    CQuickBitmap input;
    RandomImage(input, 40, 30);
    for (int method : {0, 1})
    {
        auto node = Make(NODE_MORPHOSEGMENT);
        node->SetParamValue(CGraphMorphoSegment::kRowColors, 5);
        node->SetParamValue(CGraphMorphoSegment::kRowBinarySplit, method);
        const std::vector<BYTE> out = Processed(*node, input);
        std::set<int> colours;
        bool opaque = true, alphaKept = true;
        for (size_t i = 0; i < out.size(); i += 4)
        {
            // The key packs blue, green and red into one int, so it counts distinct colours
            // without alpha.
            colours.insert(out[i] | out[i + 1] << 8 | out[i + 2] << 16);
            opaque = opaque && out[i + 3] == 255;
            alphaKept = alphaKept && out[i + 3] == input.GetBits()[i + 3];
        }
        EXPECT_LE(colours.size(), 5u) << method;
        EXPECT_EQ(method == 0 ? opaque : alphaKept, true) << method;
    }
}

TEST(ToneObjectBehaviour, AutoStretchLeavesWhiteAndKeepsChannelDifferences)
{
    CQuickBitmap input;
    FlatImage(input, 20, 20, 255, 255, 255, 255);
    auto node = Make(NODE_HISTOSTRETCH);
    EXPECT_EQ(Processed(*node, input), Bytes(input));
    RandomImage(input, 30, 30);
    const std::vector<BYTE> out = Processed(*node, input);
    for (size_t i = 0; i < out.size(); i += 4)
    {
        const BYTE* in = input.GetBits() + i;
        const int shift = out[i] - in[0];
        // Pixels where blue or green has clipped at 0 or 255 are skipped, since clipping breaks
        // the equal offset.
        if (out[i] == 0 || out[i] == 255 || out[i + 1] == 0 || out[i + 1] == 255)
            continue;
        ASSERT_EQ(out[i + 1] - in[1], shift);
    }
}

TEST(ToneObjectBehaviour, EqualizeLeavesFlatAndEmptyRangesAlone)
{
    CQuickBitmap input;
    FlatImage(input, 5, 5, 90, 90, 90, 9);
    auto node = Make(NODE_HISTOEQUALIZE);
    EXPECT_EQ(Processed(*node, input), Bytes(input));
    RandomImage(input, 10, 10);
    node->SetParamValue(CGraphHistoEqualize::kRowLowThreshold, 200);
    node->SetParamValue(CGraphHistoEqualize::kRowHighThreshold, 100);
    EXPECT_EQ(Processed(*node, input), Bytes(input));
    node->SetParamValue(CGraphHistoEqualize::kRowLowThreshold, 0);
    node->SetParamValue(CGraphHistoEqualize::kRowHighThreshold, 0);
    EXPECT_EQ(Processed(*node, input), Bytes(input));
}

TEST(ToneObjectBehaviour, LevelsChannelsAndButtons)
{
    CQuickBitmap input;
    RandomImage(input, 16, 16);
    auto levels = Make(NODE_LEVELS);
    levels->SetParamValue(CGraphLevels::kRowRGBChannels, 1); // red only
    levels->SetParamValue(CGraphLevels::kRowShadow, 50);
    levels->SetParamValue(CGraphLevels::kRowMidtonesGamma, 2);
    const std::vector<BYTE> out = Processed(*levels, input);
    bool redChanged = false;
    for (size_t i = 0; i < out.size(); i += 4)
    {
        ASSERT_EQ(out[i], input.GetBits()[i]);
        ASSERT_EQ(out[i + 1], input.GetBits()[i + 1]);
        redChanged = redChanged || out[i + 2] != input.GetBits()[i + 2];
    }
    EXPECT_TRUE(redChanged);
    // The markers follow the rows: low from the shadow row; the histogram channel follows the list
    // row.
    EXPECT_EQ(levels->m_nLevelLow, 50);
    EXPECT_EQ(levels->m_nLevelMid, 1);
    EXPECT_EQ(levels->m_nHistoChannel, 1);
    // Button value 2 resets only gamma, to 1, leaving the shadow at 50; value 1 resets the shadow
    // and the channel list as well.
    levels->OnButton(CGraphLevels::kRowResetAll, 2); // "Reset Gamma"
    EXPECT_EQ(levels->GetParamValue(CGraphLevels::kRowMidtonesGamma), 1);
    EXPECT_EQ(levels->GetParamValue(CGraphLevels::kRowShadow), 50);
    levels->OnButton(CGraphLevels::kRowResetAll, 1);
    EXPECT_EQ(levels->GetParamValue(CGraphLevels::kRowShadow), 0);
    EXPECT_EQ(levels->GetParamValue(CGraphLevels::kRowRGBChannels), 0);
}

// A stored gamma far below the row's minimum works as the minimum: levels above the input
// white point would otherwise meet an infinite power times an output range of 0. Also
// after a save and reopen, which keeps the stored number.
TEST(ToneObjectBehaviour, LevelsGammaBelowItsMinimumWorksAsTheMinimum)
{
    CQuickBitmap input;
    RandomImage(input, 16, 16);
    auto levels = Make(NODE_LEVELS);
    levels->SetParamValue(CGraphLevels::kRowHighlights, 100);
    // A second shadow and highlight both at 128 leave an output range of width 0, so every red
    // byte must come out as 128.
    levels->SetParamValue(CGraphLevels::kRowShadow2, 128);
    levels->SetParamValue(CGraphLevels::kRowHighlights2, 128);
    levels->SetParamValue(CGraphLevels::kRowMidtonesGamma, CGraphLevels::kMinGamma);
    const std::vector<BYTE> atMinimum = Processed(*levels, input);
    // 1e-320 is below the smallest normal double, so a subnormal gamma is covered as well.
    for (double gamma : {1e-255, 1e-320, 0.05})
    {
        // Writing dValue directly keeps the number exactly as stored, outside the row's range.
        levels->m_Params.GetAt(CGraphLevels::kRowMidtonesGamma)->dValue = gamma; // as stored
        ASSERT_EQ(levels->GetParamValue(CGraphLevels::kRowMidtonesGamma), gamma);
        const std::vector<BYTE> out = Processed(*levels, input);
        EXPECT_EQ(out, atMinimum) << gamma;
        for (size_t i = 0; i < out.size(); i += 4)
            ASSERT_EQ(out[i + 2], 128) << gamma;
    }
}

// A stored gamma of exactly 0 applies no power: the same as gamma 1.
TEST(ToneObjectBehaviour, LevelsGammaZeroAppliesNoPower)
{
    CQuickBitmap input;
    RandomImage(input, 16, 16);
    auto levels = Make(NODE_LEVELS);
    // Shadow 40 and highlights 200 make gamma matter, and the check below that gamma 1 and the
    // minimum differ keeps the gamma-0 comparison meaningful.
    levels->SetParamValue(CGraphLevels::kRowShadow, 40);
    levels->SetParamValue(CGraphLevels::kRowHighlights, 200);
    levels->SetParamValue(CGraphLevels::kRowMidtonesGamma, 1);
    const std::vector<BYTE> linear = Processed(*levels, input);
    levels->SetParamValue(CGraphLevels::kRowMidtonesGamma, CGraphLevels::kMinGamma);
    const std::vector<BYTE> atMinimum = Processed(*levels, input);
    ASSERT_NE(linear, atMinimum);
    levels->m_Params.GetAt(CGraphLevels::kRowMidtonesGamma)->dValue = 0.0; // as stored
    ASSERT_EQ(levels->GetParamValue(CGraphLevels::kRowMidtonesGamma), 0.0);
    EXPECT_EQ(Processed(*levels, input), linear);
}

// Records the markers and mode the histogram icon is drawn with; its picture is flat.
class IconRecorder : public IHistogramRenderer
{
public:
    // The picture is only given its size here; each SetHistogram call fills it with one colour and
    // counts a render.
    void SetSize(int w, int h) override { m_picture.Create(w, h); }
    void SetLevels(int low, int high, int mid) override { levels = {low, high, mid}; }
    void SetChannelMode(int m) override { mode = m; }
    void SetHistogram(int*, int*, int*, int*, int) override
    {
        ++renders;
        m_picture.Fill(RGB(1, 2, 3), 255);
    }
    const CQuickBitmap* GetPicture() const override { return &m_picture; }

    // Static, so the test can read what was recorded after the node has made its own recorder
    // through Make; the values stay from one test to the next within a process.
    static inline std::vector<int> levels;
    static inline int mode = -1, renders = 0;
    static IHistogramRenderer* Make() { return new IconRecorder; }

private:
    CQuickBitmap m_picture;
};

TEST(ToneObjectBehaviour, HistogramIconsShowTheMarkersButNotAtFullSize)
{
    // From here on, each histogram the objects draw goes to a new recorder.
    SetHistogramRendererMaker(IconRecorder::Make);
    CQuickBitmap input;
    RandomImage(input, 40, 40);
    auto levels = Make(NODE_LEVELS);
    levels->SetParamValue(CGraphLevels::kRowShadow, 30);
    levels->SetParamValue(CGraphLevels::kRowHighlights, 200);
    levels->SetParamValue(CGraphLevels::kRowRGBChannels, 3);
    Processed(*levels, input);
    EXPECT_EQ(IconRecorder::renders, 1);
    // Levels hands over low 30, high 200 and middle 1, draws in mode 3 for list item 3, and makes
    // a 190 x 96 icon.
    EXPECT_EQ(IconRecorder::levels, (std::vector<int>{30, 200, 1}));
    EXPECT_EQ(IconRecorder::mode, 3);
    EXPECT_EQ(levels->m_bmpIcon.GetWidth(), 190);
    EXPECT_EQ(levels->m_bmpIcon.GetHeight(), 96);
    // A full-size run (the full size is the Main Image object's) draws no icon.
    levels->OnSizeInfo(40, 40, 40, 40, 0, 0, 1, 1, 1.0);
    Processed(*levels, input);
    EXPECT_EQ(IconRecorder::renders, 1);
    // At 4000 x 4000 with scale 0.01 the run is not full-size, and it draws again.
    levels->OnSizeInfo(4000, 4000, 40, 40, 0, 0, 1, 1, 0.01);
    Processed(*levels, input);
    EXPECT_EQ(IconRecorder::renders, 2);

    auto stretch = Make(NODE_HISTOSTRETCH);
    Processed(*stretch, input);
    EXPECT_EQ(IconRecorder::renders, 3);
    // Auto-Stretch draws in mode 4, with its own low and high markers.
    EXPECT_EQ(IconRecorder::mode, 4);
    EXPECT_EQ(IconRecorder::levels[0], stretch->m_nLevelLow);
    EXPECT_EQ(IconRecorder::levels[1], stretch->m_nLevelHigh);
    // Cleared so that later tests go back to the default renderer.
    SetHistogramRendererMaker(nullptr);
}

TEST(ToneObjectBehaviour, CurvesAndLevelsFacesFollowChannelAndModel)
{
    CQuickBitmap input;
    RandomImage(input, 5, 5);
    auto curves = Make(NODE_CURVES);
    // List item 2 is the green channel: the name gets a G and the box and text colours follow the
    // channel.
    curves->SetParamValue(CGraphCurves::kRowRGB, 2);
    Processed(*curves, input);
    DrawOnCanvas(*curves);
    EXPECT_EQ(curves->m_strName, CString(u"Curves G"));
    EXPECT_EQ(curves->m_clrBox, 0x106210u);
    EXPECT_EQ(curves->m_clrText, 0x828282u);
    // For a LAB input the same item is named a, and both Curves and Levels take the LAB
    // colour-space box.
    input.m_nColorModel = COLORMODEL_LAB;
    Processed(*curves, input);
    DrawOnCanvas(*curves);
    EXPECT_EQ(curves->m_strName, CString(u"Curves a"));
    EXPECT_EQ(curves->m_clrBox, CGraphNode::GetColorSpaceColor(COLORMODEL_LAB, FALSE));
    EXPECT_EQ(curves->m_clrText, 0x202020u);
    auto levels = Make(NODE_LEVELS);
    Processed(*levels, input);
    DrawOnCanvas(*levels);
    EXPECT_EQ(levels->m_clrBox, CGraphNode::GetColorSpaceColor(COLORMODEL_LAB, FALSE));
    auto stretch = Make(NODE_HISTOSTRETCH);
    DrawOnCanvas(*stretch);
    // Drawn without ever being processed, the object still shows its name.
    EXPECT_EQ(stretch->m_strName, CString(u"Auto-Stretch"));
}

TEST(ToneObjectBehaviour, SplitChannelInputForcesOneItemLists)
{
    CQuickBitmap input;
    RandomImage(input, 6, 6);
    input.m_nColorModel = COLORMODEL_RGB;
    // A channel tag other than 0 marks the input as a single split channel.
    input.m_nChannel = 2; // the green channel
    const struct
    {
        int type, channelRow;
    } cases[] = {{NODE_CURVES, CGraphCurves::kRowRGB}, {NODE_LEVELS, CGraphLevels::kRowRGBChannels}};
    for (const auto& c : cases)
    {
        auto node = Make(c.type);
        // Item 3 asked for, but a split input leaves a one-item list: the label names the input's
        // channel, the value falls back to 0 and the range starts at 0.
        node->SetParamValue(c.channelRow, 3);
        Processed(*node, input);
        EXPECT_EQ(node->GetParamLabel(c.channelRow), CString(u"G Channel"));
        EXPECT_EQ(node->GetParamValue(c.channelRow), 0);
        double mn = -1, mx = -1;
        node->m_Params.GetRange(c.channelRow, mn, mx);
        EXPECT_EQ(mn, 0);
        // Channel 0 is a whole image again, and the next run restores the full four-item list.
        input.m_nChannel = 0;
        Processed(*node, input);
        EXPECT_EQ(node->GetParamLabel(c.channelRow), CString(u"RGB|Red Channel|Green Channel|Blue Channel"));
        // The input is shared, so its tag is put back for the next case.
        input.m_nChannel = 2;
    }
}

TEST(ToneObjectBehaviour, ToneCorrectionRebuildsItsTablesOncePerKind)
{
    CQuickBitmap input;
    RandomImage(input, 4, 4);
    auto node = Make<CGraphSMH>(NODE_SMH);
    EXPECT_EQ(node->m_nWeightBuilds, 1); // by the creation call
    Processed(*node, input);
    Processed(*node, input);
    EXPECT_EQ(node->m_nWeightBuilds, 1);
    node->SetParamValue(CGraphSMH::kRowBernsteinPolynomial, 1);
    Processed(*node, input);
    Processed(*node, input);
    EXPECT_EQ(node->m_nWeightBuilds, 2);
    EXPECT_EQ(node->m_pWeights->kind, 1);
    node->SetParamValue(CGraphSMH::kRowBernsteinPolynomial, 0);
    Processed(*node, input);
    // Going back to kind 0 builds again, so only the current kind's table is kept.
    EXPECT_EQ(node->m_nWeightBuilds, 3);
}

// --- Curves and the in-place editor ---

class FakeCurveHost : public ICurveEditorHost
{
public:
    // Records every argument and reports that an editor opened.
    bool OpenInplaceEditor(CWnd* parent, const CRect& rect, int objectId, COLORREF boxColor, const CString& title,
                           double tension, COLORREF fillColor, const std::vector<CurvePoint>& points) override
    {
        ++opened;
        lastParent = parent;
        lastRect = rect;
        lastId = objectId;
        lastBox = boxColor;
        lastTitle = title;
        lastTension = tension;
        lastFill = fillColor;
        lastPoints = points;
        return true;
    }
    bool ReadCurve(CWnd* control, std::vector<CurvePoint>& points, BYTE table[256]) override
    {
        // Only the control set as live answers, which is how a control that is not an editor is
        // mimicked.
        if (control != liveControl)
            return false;
        points = editorPoints;
        std::copy(editorTable, editorTable + 256, table);
        return true;
    }

    int opened = 0;
    CWnd* lastParent = nullptr;
    CRect lastRect;
    int lastId = 0;
    COLORREF lastBox = 0, lastFill = 0;
    CString lastTitle;
    double lastTension = 0;
    std::vector<CurvePoint> lastPoints;
    CWnd* liveControl = nullptr;
    std::vector<CurvePoint> editorPoints;
    BYTE editorTable[256] = {};
};

class CurvesEditing : public testing::Test
{
protected:
    // The host is installed for each test and removed in TearDown, before the fixture and its host
    // are destroyed.
    void SetUp() override { SetCurveEditorHost(&host); }
    void TearDown() override { SetCurveEditorHost(nullptr); }
    FakeCurveHost host;
};

TEST_F(CurvesEditing, ANewCurveIsTwoPointsAndTheIdentity)
{
    auto curves = Make<CGraphCurves>(NODE_CURVES);
    EXPECT_EQ(curves->m_nCurvePoints, 2);
    // Curve points are stored in percent, so the end point of the identity is (100, 100).
    EXPECT_EQ(curves->GetCurvePoint(1), CPoint(100, 100));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(curves->m_pLut[i], i);
}

TEST_F(CurvesEditing, ACommittedChangeStoresPercentPointsAndTheTable)
{
    auto curves = Make<CGraphCurves>(NODE_CURVES);
    CWnd control;
    host.liveControl = &control;
    // Editor points run from 0 to 1 and become whole percents, truncated: 0.337 gives 33 and 0.999
    // gives 99.
    host.editorPoints = {{0, 0.1}, {0.337, 0.999}, {1, 0.5}};
    for (int i = 0; i < 256; ++i)
        host.editorTable[i] = static_cast<BYTE>(255 - i);
    EXPECT_EQ(curves->UpdateFromEditor(&control), 1);
    EXPECT_EQ(curves->m_nCurvePoints, 3);
    EXPECT_EQ(curves->GetCurvePoint(0), CPoint(0, 10));
    EXPECT_EQ(curves->GetCurvePoint(1), CPoint(33, 99));
    EXPECT_EQ(curves->GetCurvePoint(2), CPoint(100, 50));
    EXPECT_EQ(curves->m_pLut[0], 255);
    // The table is what processing applies.
    CQuickBitmap input;
    FlatImage(input, 2, 2, 10, 20, 30, 40);
    // The editor's table is an inverted one, so a blue byte of 10 becomes 255 - 10 = 245.
    EXPECT_EQ(Processed(*curves, input)[0], 245);
    // A control that is not (or no longer) an editor changes nothing.
    CWnd other;
    // Neither another control nor null reaches the curve, and the stored points stay at 3.
    EXPECT_EQ(curves->UpdateFromEditor(&other), 0);
    EXPECT_EQ(curves->UpdateFromEditor(nullptr), 0);
    EXPECT_EQ(curves->m_nCurvePoints, 3);
    // "Reset Curve" restores two points and the identity.
    curves->OnButton(CGraphCurves::kRowResetCurve, 1);
    EXPECT_EQ(curves->m_nCurvePoints, 2);
    EXPECT_EQ(curves->m_pLut[0], 0);
}

TEST_F(CurvesEditing, MoreThanTenPointsKeepTenWithACountThatAgrees)
{
    auto curves = Make<CGraphCurves>(NODE_CURVES);
    CWnd control;
    host.liveControl = &control;
    for (int i = 0; i < 14; ++i)
        host.editorPoints.push_back({i / 13.0, i / 13.0});
    // Fourteen points from the editor are cut to 10, and the stored count agrees.
    ASSERT_EQ(curves->UpdateFromEditor(&control), 1);
    EXPECT_EQ(curves->m_nCurvePoints, 10);
    // A count above 10 read from a file gives 10 points.
    curves->m_nCurvePoints = 200;
    EXPECT_EQ(curves->GetCurve().size(), 10u);
    curves->m_nCurvePoints = -3;
    EXPECT_TRUE(curves->GetCurve().empty());
}

TEST_F(CurvesEditing, DoubleClickOpensTheEditorInsideTheView)
{
    auto curves = Make<CGraphCurves>(NODE_CURVES);
    // The node's box sits at (10, 300), so the point (20, 310) lies inside it.
    curves->m_nX = 10;
    curves->m_nY = 300;
    // No workspace window: nothing opens.
    EXPECT_EQ(curves->OnDoubleClick(CPoint(20, 310)), 0);
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_VISIBLE, RECT{0, 0, 400, 360}, nullptr, 0));
    curves->SetViewWnd(&view);
    DrawOnCanvas(*curves); // remembers the scroll offsets (0, 0)
    ASSERT_EQ(curves->OnDoubleClick(CPoint(20, 310)), 1);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.lastParent, &view);
    // The 100 x 80 box inflated by 80 would reach from x = -70 to y = 460: moved inside.
    const CRect r = host.lastRect;
    // The inflated box (-70, 220)-(190, 460) is 260 x 240; moved 70 right and 100 up it fits the
    // 400 x 360 view as (0, 120)-(260, 360).
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({0, 120, 260, 360}));
    EXPECT_EQ(host.lastId, curves->m_nID);
    EXPECT_EQ(host.lastTension, 0.1);
    EXPECT_EQ(host.lastFill, 0x417CAEu);
    EXPECT_EQ(host.lastTitle, curves->m_strName);
    ASSERT_EQ(host.lastPoints.size(), 2u);
    // The stored end point of 100 percent is handed to the editor as 1.0.
    EXPECT_EQ(host.lastPoints[1].x, 1.0);
    // Row 3 off: nothing opens.
    curves->SetParamValue(CGraphCurves::kRowDoubleClickEditIn, 0);
    EXPECT_EQ(curves->OnDoubleClick(CPoint(20, 310)), 0);
    EXPECT_EQ(host.opened, 1);
}

TEST_F(CurvesEditing, TheCurveTravelsInTheObjectRecord)
{
    CGraphMaster flow;
    // The node goes into a real flow so that it is saved with the flow and can be found by its ID
    // after loading.
    CGraphNode* node = flow.CreateNode(NODE_CURVES, 1);
    flow.AddNode(node);
    auto* curves = static_cast<CGraphCurves*>(node);
    BYTE table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(i / 2);
    // Three points in 0 to 1 and a table of i / 2, stored together as a committed edit would be.
    curves->StoreCurve({{0, 0}, {0.25, 0.75}, {1, 0.5}}, table);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        flow.Serialize(ar, 0);
        ar.Close();
    }
    // The store archive is closed before the file is rewound and read by a second flow.
    file.SeekToBegin();
    CGraphMaster copy;
    {
        CArchive ar(&file, CArchive::load);
        copy.Serialize(ar, 0);
    }
    const CGraphNode* loaded = copy.FindNode(node->m_nID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_nCurvePoints, 3);
    // The loaded points come back in percent, 0.25 and 0.75 as (25, 75), and the table byte for
    // byte.
    EXPECT_EQ(loaded->GetCurvePoint(1), CPoint(25, 75));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(loaded->m_pLut[i], i / 2);
}

TEST_F(CurvesEditing, ShowInDevicesMakesItAUserInterfaceObject)
{
    auto curves = Make(NODE_CURVES);
    curves->SetParamValue(CGraphCurves::kRowShowInDevices, 1);
    // The row takes effect through OnParamChanged, turning the object into a user-interface object
    // and back.
    curves->OnParamChanged(CGraphCurves::kRowShowInDevices);
    EXPECT_TRUE(curves->IsUIObject());
    curves->SetParamValue(CGraphCurves::kRowShowInDevices, 0);
    curves->OnParamChanged(CGraphCurves::kRowShowInDevices);
    EXPECT_FALSE(curves->IsUIObject());
}
} // namespace
