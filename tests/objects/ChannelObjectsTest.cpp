// Channel Split, Channel Merge and Merge Alpha with the colour-model and split-channel tags.
#include "ObjectHarness.h"
#include "imaging/ColorModel.h"
#include "objects/compose/channels/GraphChannels.h"

#include <gtest/gtest.h>

using namespace objtest;

namespace
{
// One entry for each channel object, checked by the shared harness; only Merge Channels sets
// templateFailures, to false.
const ObjectEntry kChannelObjects[] = {
    {.type = NODE_SPLITCHANNELS, .isClass = IsA<CGraphSplitChannels>},
    {.type = NODE_MERGECHANNELS, .templateFailures = false, .isClass = IsA<CGraphMergeChannels>},
    {.type = NODE_ALPHAMERGE, .isClass = IsA<CGraphAlphaMerge>},
};

TEST(ChannelObjects, PassTheHarness)
{
    CheckObjects(kChannelObjects);
}

void Fill(CQuickBitmap& image, BYTE b, BYTE g, BYTE r, BYTE a, int model = COLORMODEL_RGB, int channel = 0)
{
    // A 3×2 image whose six pixels all hold the same BGRA bytes, tagged with the given colour
    // model and split channel.
    image.Create(3, 2);
    for (int i = 0; i < 6; ++i)
    {
        BYTE* p = image.GetBits() + i * 4;
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
    image.m_nColorModel = model;
    image.m_nChannel = channel;
}

TEST(ChannelSplit, AlphaBecomesGreyWithSplitTag)
{
    auto node = MakeObjectAs<CGraphSplitChannels>(NODE_SPLITCHANNELS);
    CQuickBitmap image;
    Fill(image, 10, 20, 30, 77);
    node->SetParamValue(CGraphSplitChannels::kRowSplitChannel, 3);
    ASSERT_EQ(node->Process(&image), 1);
    // Offset 8 is the third pixel; since all pixels are equal, any one of them stands for the
    // image.
    const BYTE* p = node->m_bmpOutput.GetBits() + 8;
    EXPECT_EQ(p[0], 77);
    EXPECT_EQ(p[1], 77);
    EXPECT_EQ(p[2], 77);
    EXPECT_EQ(p[3], 255);
    // The split tag is the channel index plus one: alpha (3) gives 4 and red (0) gives 1, while
    // the merged output below carries 0.
    EXPECT_EQ(node->m_bmpOutput.m_nChannel, 4);
    EXPECT_EQ(node->m_bmpOutput.m_nColorModel, COLORMODEL_RGB);
    EXPECT_EQ(node->GetParamLabel(CGraphSplitChannels::kRowSplitChannel),
              CString(u"Red Channel|Green Channel|Blue Channel|Alpha Channel"));
    node->SetParamValue(CGraphSplitChannels::kRowSplitChannel, 0);
    ASSERT_EQ(node->Process(&image), 1);
    // Red is byte 2 in BGRA, so 30 in byte 0 shows the grey copy of red.
    EXPECT_EQ(node->m_bmpOutput.GetBits()[0], 30);
    EXPECT_EQ(node->m_bmpOutput.m_nChannel, 1);
    DrawOnCanvas(*node);
}

TEST(ChannelMerge, AutoSenseWritesTheSplitChannel)
{
    auto split = MakeObjectAs<CGraphSplitChannels>(NODE_SPLITCHANNELS);
    auto merge = MakeObjectAs<CGraphMergeChannels>(NODE_MERGECHANNELS);
    CQuickBitmap hsl, top;
    Fill(hsl, 40, 90, 200, 255, COLORMODEL_HSL);
    split->SetParamValue(CGraphSplitChannels::kRowSplitChannel, 1);
    ASSERT_EQ(split->Process(&hsl), 1);
    // Channel 1 of an HSL image is tagged 2, and the merge reads that tag back.
    EXPECT_EQ(split->m_bmpOutput.m_nChannel, 2);
    Fill(top, 1, 2, 3, 44, COLORMODEL_HSL);
    ASSERT_EQ(merge->ProcessTwo(&top, &split->m_bmpOutput), 1);
    const BYTE* p = merge->m_bmpOutput.GetBits();
    EXPECT_EQ(p[0], 1);
    // Only the green slot takes the split grey 90; the other colour bytes and alpha come from top.
    EXPECT_EQ(p[1], 90);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[3], 44);
    EXPECT_EQ(merge->m_bmpOutput.m_nChannel, 0);
    EXPECT_EQ(merge->m_bmpOutput.m_nColorModel, COLORMODEL_HSL);
    // Tag 2 in the HSL model is captioned S.
    EXPECT_EQ(CGraphNode::GetChannelCaption(merge->m_nBottomColorSpace, merge->m_nBottomChannel), CString(u"S"));
    DrawOnCanvas(*merge);

    // A composite bottom replaces the colour bytes and keeps the top's alpha.
    CQuickBitmap bottom;
    Fill(bottom, 7, 8, 9, 200);
    // The untagged RGB bottom counts as composite.
    ASSERT_EQ(merge->ProcessTwo(&top, &bottom), 1);
    p = merge->m_bmpOutput.GetBits();
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[2], 9);
    EXPECT_EQ(p[3], 44);
    EXPECT_NE(merge->m_nBottomColorSpace, merge->m_nTopColorSpace); // drawn as "Mismatch"
    DrawOnCanvas(*merge);

    // Manual: the bottom's alpha into the top's red.
    merge->SetParamValue(CGraphMergeChannels::kRowAuto, 0);
    merge->SetParamValue(CGraphMergeChannels::kRowTarget, 0);
    merge->SetParamValue(CGraphMergeChannels::kRowSource, 3);
    ASSERT_EQ(merge->ProcessTwo(&top, &bottom), 1);
    // Target 0 is red, which is byte 2, and source 3 is alpha, so the bottom's 200 lands there
    // while the top's blue stays 1.
    EXPECT_EQ(merge->m_bmpOutput.GetBits()[2], 200);
    EXPECT_EQ(merge->m_bmpOutput.GetBits()[0], 1);
}

TEST(ChannelMerge, SocketsSitOnTheLeftAndBottomEdges)
{
    auto merge = MakeObjectAs<CGraphMergeChannels>(NODE_MERGECHANNELS);
    merge->m_nX = 100;
    merge->m_nY = 200;
    // With the node at (100, 200), input 1 is 16 down on the left edge, input 2 is 25 across and
    // 50 down on the bottom edge, and the output is 50 across at the height of input 1.
    EXPECT_EQ(merge->GetInputSocketPos(1), CPoint(100, 216));
    EXPECT_EQ(merge->GetInputSocketPos(2), CPoint(125, 250));
    EXPECT_EQ(merge->GetOutputSocketPos(), CPoint(150, 216));
}

struct AlphaCase
{
    int mode;
    int alpha;
};

TEST(MergeAlpha, AlphaFromEachSource)
{
    auto node = MakeObjectAs<CGraphAlphaMerge>(NODE_ALPHAMERGE);
    CQuickBitmap a, red, mixed;
    Fill(a, 5, 6, 7, 99);
    Fill(red, 0, 0, 255, 150);
    Fill(mixed, 30, 20, 255, 150);
    // Mode 0 weights red alone by 0.2126, and 255 × 0.2126 = 54.2 is kept as 54; modes 1 to 3 take
    // red, green and blue of mixed (255, 20, 30), and mode 4 takes its alpha 150.
    const AlphaCase cases[] = {{0, 54}, {1, 255}, {2, 20}, {3, 30}, {4, 150}};
    for (const AlphaCase& c : cases)
    {
        node->SetParamValue(CGraphAlphaMerge::kRowAlphaSource, c.mode);
        ASSERT_EQ(node->ProcessTwo(&a, c.mode == 0 ? &red : &mixed), 1);
        const BYTE* p = node->m_bmpOutput.GetBits();
        EXPECT_EQ(p[3], c.alpha) << "mode " << c.mode;
        // The colour bytes always come from the first input.
        EXPECT_EQ(p[0], 5);
    }
    CQuickBitmap white;
    Fill(white, 255, 255, 255, 0);
    node->SetParamValue(CGraphAlphaMerge::kRowAlphaSource, 0);
    ASSERT_EQ(node->ProcessTwo(&a, &white), 1);
    // The weighted sum comes to just below 255 in double precision; white is still opaque.
    EXPECT_EQ(node->m_bmpOutput.GetBits()[3], 255);
    // Next to white the truncated sum stays: 0.0722 x 254 + 0.7152 x 255 + 0.2126 x 255 is 254.93.
    CQuickBitmap nearWhite;
    Fill(nearWhite, 254, 255, 255, 0);
    ASSERT_EQ(node->ProcessTwo(&a, &nearWhite), 1);
    EXPECT_EQ(node->m_bmpOutput.GetBits()[3], 254);
    DrawOnCanvas(*node);
}
} // namespace
