// Resizing gives the same bytes on every instruction set and thread count, and the same
// bytes as the plain per-pixel loops gave (their outputs on a fixed set of images, sizes
// and row paddings are fingerprinted below, one fingerprint per mode).

#include "platform/base/Simd.h"
#include "platform/imagelib/ImageLibOps.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
struct Case
{
    UINT w, h, W, H, pad; // pad: extra bytes at the end of every source and output row
};

// Odd sizes: shrinking, enlarging, one side kept, one side shrunk and the other enlarged,
// lines shorter than the filter, and a large reduction like the flow's previews.
const Case kCases[] = {
    {37, 29, 17, 11, 0},     {13, 9, 41, 23, 3},    {61, 7, 61, 19, 1},    {45, 33, 19, 33, 2},
    {53, 11, 9, 37, 0},      {3, 5, 1, 2, 1},       {1, 1, 7, 3, 0},       {7, 3, 2, 1, 5},
    {301, 203, 149, 101, 0}, {211, 157, 27, 23, 3}, {643, 417, 23, 17, 1},
};

std::vector<BYTE> Noise(size_t n, uint32_t seed)
{
    std::vector<BYTE> v(n);
    uint32_t s = seed;
    for (BYTE& b : v)
    {
        s = s * 1664525u + 1013904223u;
        b = BYTE(s >> 24);
    }
    return v;
}

// Every case at every depth, outputs (padding included) one after another.
std::vector<BYTE> ResizeAll(UINT mode)
{
    std::vector<BYTE> all;
    uint32_t seed = 1 + mode;
    for (UINT bpp : {1u, 3u, 4u})
        for (const Case& c : kCases)
        {
            const UINT srcRow = c.w * bpp + c.pad, dstRow = c.W * bpp + c.pad;
            const std::vector<BYTE> src = Noise(size_t(srcRow) * c.h, seed++);
            std::vector<BYTE> dst(size_t(dstRow) * c.H, 0xA5);
            EXPECT_TRUE(
                _is5_ResizeImage(src.data(), c.w, c.h, srcRow, dst.data(), c.W, c.H, dstRow, bpp, mode, 0));
            all.insert(all.end(), dst.begin(), dst.end());
        }
    return all;
}

uint64_t Fnv1a(const std::vector<BYTE>& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (BYTE b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// Fingerprints of ResizeAll(mode) from the plain loops, modes 0 .. 18.
const uint64_t kPlainFingerprints[19] = {
    3601856835166627188ull,  // 0
    5291561745636163081ull,  // 1
    4741663214599506486ull,  // 2
    10888116780002629579ull, // 3
    5404067701223959956ull,  // 4
    18192479725844984674ull, // 5
    5087439142886188903ull,  // 6
    9344666863190446292ull,  // 7
    17052329543736318610ull, // 8
    13227421262232841606ull, // 9
    2102154123222403022ull,  // 10
    4852620344033930134ull,  // 11
    7983136200922228611ull,  // 12
    15650818202748097936ull, // 13
    15935729102812637349ull, // 14
    6445981528031600160ull,  // 15
    6493122367791475629ull,  // 16
    15675125803425205458ull, // 17
    4920814616099615199ull,  // 18
};
} // namespace

TEST(ImageLibResizeExactness, EveryModeMatchesThePlainLoopsOnEveryInstructionSet)
{
    const gf::SimdLevel active = gf::ActiveSimdLevel();
    for (gf::SimdLevel level : gf::SupportedSimdLevels())
    {
        SCOPED_TRACE(gf::SimdLevelName(level));
        ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
        for (UINT mode = 0; mode <= 18; ++mode)
            EXPECT_EQ(Fnv1a(ResizeAll(mode)), kPlainFingerprints[mode]) << "mode " << mode;
    }
    gf::SetSimdLevelForTesting(active);
}

TEST(ImageLibResizeExactness, ThreadCountsGiveTheSameBytes)
{
    const gf::SimdLevel active = gf::ActiveSimdLevel();
    for (gf::SimdLevel level : gf::SupportedSimdLevels())
    {
        ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
        for (UINT mode : {9u, 15u, 16u, 17u})
            ExpectSameBytesForEveryThreadCount(gf::SimdLevelName(level), [&] { return ResizeAll(mode); });
    }
    gf::SetSimdLevelForTesting(active);
}
