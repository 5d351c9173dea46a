// Two-input objects take their inputs at one size: the flow matches them first, and
// an object given two sizes anyway fails with its error instead of reading past the
// smaller image.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "flow/NodeRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace objtest;

namespace
{
// Objects that read each input by its own size: the inset of a Picture in Picture,
// the alpha source of Alpha Merge (as far as both reach) and the frame of Margin.
const int kAnySizes[] = {NODE_PIP, NODE_ALPHAMERGE, NODE_MARGIN};
// Objects whose second input a row switches on.
const int kSecondInputOnRequest[] = {NODE_LIGHTS, NODE_TONEMAPBLENDER, NODE_SEGMENTATION};

bool In(const int (&types)[3], int type)
{
    return std::count(std::begin(types), std::end(types), type) != 0;
}

void Fill(CQuickBitmap& image, int w, int h, BYTE seed)
{
    image.Create(w, h);
    BYTE* p = image.GetBits();
    for (int i = 0; i < w * h * 4; ++i)
        p[i] = static_cast<BYTE>(seed + i * 7);
}

std::vector<BYTE> Pixels(const CQuickBitmap& image)
{
    return std::vector<BYTE>(image.GetBits(), image.GetBits() + image.GetWidth() * image.GetHeight() * 4);
}
} // namespace

TEST(TwoInputObjects, InputsOfTwoSizesGiveTheObjectsError)
{
    int checked = 0;
    for (int type : RegisteredNodeTypes())
    {
        std::unique_ptr<CGraphNode> node(MakeObject(type));
        if (!node || node->m_nType != type || (node->m_nInputs != 2 && !In(kSecondInputOnRequest, type)) ||
            node->m_bNoSizeMatch || In(kAnySizes, type))
            continue;
        SCOPED_TRACE(testing::Message() << "type id " << type << ", " << node->m_strName.ToUtf8());
        ++checked;
        CQuickBitmap large, small, previous;
        Fill(large, 12, 9, 1);
        Fill(small, 5, 3, 2);
        Fill(previous, 2, 2, 3);
        for (const bool smallSecond : {true, false})
        {
            node->m_bmpOutput.CopyFrom(&previous);
            node->m_strError.Empty();
            const int result =
                smallSecond ? node->ProcessTwo(&large, &small) : node->ProcessTwo(&small, &large);
            EXPECT_EQ(result, 0) << (smallSecond ? "second input smaller" : "first input smaller");
            EXPECT_FALSE(node->m_strError.IsEmpty());
            EXPECT_EQ(Pixels(node->m_bmpOutput), Pixels(previous)) << "the output was written";
        }
        // Inputs of one size still run.
        CQuickBitmap other;
        Fill(other, 12, 9, 4);
        EXPECT_EQ(node->ProcessTwo(&large, &other), 1) << node->m_strError.ToUtf8();
    }
    EXPECT_GE(checked, 8);
}

TEST(TwoInputObjects, BlendReportsTheMismatch)
{
    std::unique_ptr<CGraphNode> blend(MakeObject(NODE_BLEND));
    CQuickBitmap a, b;
    Fill(a, 8, 8, 1);
    Fill(b, 8, 7, 2);
    EXPECT_EQ(blend->ProcessTwo(&a, &b), 0);
    EXPECT_EQ(blend->m_strError, u"Size Mismatch");
}
