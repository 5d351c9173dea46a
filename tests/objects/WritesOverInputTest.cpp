// Objects that say they may write over their input (a final run then hands them their
// input's block as their output) give the very bytes they give into a block of their own.
#include "ObjectHarness.h"
#include "flow/NodeRegistry.h"
#include "objects/adjust/tone/GraphLevels.h"
#include "objects/compose/compositing/BlendModes.h"
#include "objects/compose/compositing/GraphBlend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace objtest;

namespace
{
constexpr int kW = 67, kH = 13; // rows of an odd width: no vector loop ends on a row

// Bytes of every value in every channel, alpha varied, a few pixels transparent.
void FillPattern(CQuickBitmap& image, unsigned seed)
{
    image.Create(kW, kH);
    BYTE* p = image.GetBits();
    for (int i = 0; i < kW * kH * 4; ++i)
        p[i] = static_cast<BYTE>(i * (37 + 2 * seed) + 11 * seed);
    for (int i = 0; i < kW * kH; ++i)
        p[i * 4 + 3] = i % 5 == 0 ? 0 : i % 3 == 0 ? 255 : static_cast<BYTE>(p[i * 4 + 3] | 0x80);
}

// The object's result on `one` (and `two`) in a block of its own, then with `one` its own
// output image; both must match.
void ExpectSameWrittenOver(CGraphNode& node, const char* what)
{
    CQuickBitmap one, two;
    FillPattern(one, 1);
    FillPattern(two, 2);
    node.m_bmpOutput.Free();
    const int apart = node.m_nInputs == 2 ? node.ProcessTwo(&one, &two) : node.Process(&one);
    ASSERT_EQ(apart, 1) << what;
    const std::vector<BYTE> expected(node.m_bmpOutput.GetBits(), node.m_bmpOutput.GetBits() + kW * kH * 4);

    node.m_bmpOutput.CopyFrom(&one); // the output holds the first input's pixels
    CQuickBitmap* own = &node.m_bmpOutput;
    const int over = node.m_nInputs == 2 ? node.ProcessTwo(own, &two) : node.Process(own);
    ASSERT_EQ(over, 1) << what;
    ASSERT_EQ(node.m_bmpOutput.GetWidth(), kW) << what;
    ASSERT_EQ(node.m_bmpOutput.GetHeight(), kH) << what;
    EXPECT_EQ(0, std::memcmp(expected.data(), node.m_bmpOutput.GetBits(), expected.size())) << what;
}

TEST(WritesOverInput, EveryObjectSoMarkedGivesTheSameBytes)
{
    int marked = 0;
    for (int type = 0; type < NODE_LAST; ++type)
    {
        if (!FindNodeClass(type))
            continue;
        std::unique_ptr<CGraphNode> node(MakeObject(type));
        if (!node || !node->m_bWritesOverInput)
            continue;
        ++marked;
        const std::string name = node->m_strName.ToUtf8();
        ExpectSameWrittenOver(*node, name.c_str());
        if (type == NODE_BLEND)
        {
            for (int swap = 0; swap < 2; ++swap)
                for (int mode = 0; mode < blend::kModeCount; ++mode)
                {
                    node->SetParamValue(CGraphBlend::kRowOpacity, 63);
                    node->SetParamValue(CGraphBlend::kRowSwap, swap);
                    node->SetParamValue(CGraphBlend::kRowType, mode);
                    ExpectSameWrittenOver(*node, (name + " mode " + std::to_string(mode) +
                                                  (swap ? " swapped" : "")).c_str());
                }
        }
        if (type == NODE_LEVELS)
        {
            node->SetParamValue(CGraphLevels::kRowShadow, 20);
            node->SetParamValue(CGraphLevels::kRowMidtonesGamma, 1.2);
            node->SetParamValue(CGraphLevels::kRowHighlights, 235);
            ExpectSameWrittenOver(*node, (name + " 20..235").c_str());
        }
    }
    EXPECT_GE(marked, 2) << "Levels and Blend Layers at least";
}
} // namespace
