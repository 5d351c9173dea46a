// The Canny detector's streamed smoothing: the same edges on every instruction set,
// for widths that end inside and outside a vector.
#include "SimdLevels.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
std::vector<BYTE> Checks(int w, int h)
{
    std::vector<BYTE> plane(size_t(w) * h);
    uint32_t seed = uint32_t(w * 131 + h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            plane[size_t(y) * w + x] = BYTE(((x / 9 + y / 7) % 2) * 140 + (seed >> 27));
        }
    return plane;
}

TEST(CannySmoothing, SameEdgesOnEveryInstructionSet)
{
    for (int w : {5, 16, 37, 130})
        for (double sigma : {0.0, 1.2, 3.5})
        {
            SCOPED_TRACE(testing::Message() << "width " << w << " sigma " << sigma);
            const int h = 29;
            const std::vector<BYTE> src = Checks(w, h);
            std::vector<std::vector<BYTE>> results;
            ForEachSimdLevel(
                [&]
                {
                    std::vector<BYTE> dst(src.size(), 7);
                    ASSERT_TRUE(_is5_CannyEdgeDetector(src.data(), w, h, w, dst.data(), w, sigma, 0.3, 0.7, 0));
                    results.push_back(dst);
                });
            ASSERT_FALSE(results.empty());
            int edges = 0;
            for (BYTE v : results[0])
            {
                ASSERT_TRUE(v == 0 || v == 255);
                edges += v == 255;
            }
            EXPECT_GT(edges, 0);
            for (const auto& r : results)
                EXPECT_EQ(r, results[0]);
        }
}

TEST(CannySmoothing, SigmaBelowATenthDoesNotSmooth)
{
    const std::vector<BYTE> src = Checks(40, 30);
    std::vector<BYTE> none(src.size()), tiny(src.size()), some(src.size());
    ASSERT_TRUE(_is5_CannyEdgeDetector(src.data(), 40, 30, 40, none.data(), 40, 0.0, 0.3, 0.7, 0));
    ASSERT_TRUE(_is5_CannyEdgeDetector(src.data(), 40, 30, 40, tiny.data(), 40, 0.09, 0.3, 0.7, 0));
    ASSERT_TRUE(_is5_CannyEdgeDetector(src.data(), 40, 30, 40, some.data(), 40, 1.5, 0.3, 0.7, 0));
    EXPECT_EQ(tiny, none);
    EXPECT_NE(some, none);
}
} // namespace
