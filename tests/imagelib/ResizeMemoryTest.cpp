// Resizes whose working memory cannot be had fail with IS_ERR_MEM instead of
// throwing through the library's C interface.
#include "platform/imagelib/ImageLibCore.h"
#include "platform/imagelib/ImageLibOps.h"

#include "tests/support/AddressSpaceCap.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ResizeMemory, NearestNeighbourReportsMemoryThatCannotBeHad)
{
#if defined(GF_ASAN) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers abort on a failed allocation instead of returning null";
#else
    // 1 x 1 to 200M x 1: the destination is reserved untouched; the column table
    // of 1.6 GB cannot be had under the cap.
    const UINT W = 200u << 20;
    const BYTE src[4] = {1, 2, 3, 4};
    BYTE* dst = static_cast<BYTE*>(std::malloc(size_t(W) * 4));
    ASSERT_NE(dst, nullptr);
    {
        AddressSpaceCap cap(64u << 20);
        ASSERT_TRUE(cap.Ok());
        EXPECT_FALSE(_is5_ResizeImage(src, 1, 1, 4, dst, W, 1, W * 4, 4, 18, 0));
        EXPECT_EQ(_is5_GetLastError(), UINT32(IS_ERR_MEM));
    }
    std::free(dst);
    // The same mode still works when memory is there.
    BYTE out[4 * 4] = {};
    ASSERT_TRUE(_is5_ResizeImage(src, 1, 1, 4, out, 2, 2, 8, 4, 18, 0));
    EXPECT_EQ(out[12], 1);
    EXPECT_EQ(out[15], 4);
#endif
}
