/*
 * Checks how the SIMD level is chosen. GF_SIMD may pick a level at or below the best the processor
 * supports but never above it, the active level follows that rule, and tests may force only
 * supported levels. The AVX-512 lane forms are active only at the Avx2 level, when the processor
 * supports them, GF_SIMD is unset and the testing switch allows them. Tests that force a level
 * restore the level active at their start.
 */
#include "platform/base/Simd.h"

#include <gtest/gtest.h>

#include <cstdlib>

using gf::SimdLevel;

TEST(SimdLevel, EnvironmentMayOnlyLowerTheLevel)
{
    struct Case
    {
        const char* value;
        SimdLevel best, expected;
    };
    // "sse2" lowers Avx2 to Baseline and "avx2" cannot raise Baseline, while "AVX512" and an empty
    // value leave the best level as it is.
    const Case cases[] = {
        {nullptr, SimdLevel::Avx2, SimdLevel::Avx2},       {"sse2", SimdLevel::Avx2, SimdLevel::Baseline},
        {"avx2", SimdLevel::Avx2, SimdLevel::Avx2},        {"avx2", SimdLevel::Baseline, SimdLevel::Baseline},
        {"AVX512", SimdLevel::Avx2, SimdLevel::Avx2},      {"", SimdLevel::Baseline, SimdLevel::Baseline},
        {nullptr, SimdLevel::Baseline, SimdLevel::Baseline},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "GF_SIMD=" << (c.value ? c.value : "(unset)") << ", best "
                                        << gf::SimdLevelName(c.best));
        EXPECT_EQ(gf::detail::SimdLevelFrom(c.value, c.best), c.expected);
    }
}

TEST(SimdLevel, ActiveLevelIsSupportedAndFollowsTheEnvironment)
{
    const std::vector<SimdLevel> levels = gf::SupportedSimdLevels();
    ASSERT_FALSE(levels.empty());
    // Supported levels run from Baseline upward, so the last one is the best this processor has.
    EXPECT_EQ(levels.front(), SimdLevel::Baseline);
    EXPECT_EQ(gf::ActiveSimdLevel(), gf::detail::SimdLevelFrom(std::getenv("GF_SIMD"), levels.back()));
}

TEST(SimdLevel, TestsCanForceEverySupportedLevelOnly)
{
    const SimdLevel active = gf::ActiveSimdLevel();
    for (SimdLevel level : {SimdLevel::Baseline, SimdLevel::Avx2})
    {
        const bool supported = gf::SimdLevelSupported(level);
        // Forcing returns false for an unsupported level, and the active level is checked only
        // after a successful force.
        EXPECT_EQ(gf::SetSimdLevelForTesting(level), supported);
        if (supported)
        {
            EXPECT_EQ(gf::ActiveSimdLevel(), level);
        }
    }
    gf::SetSimdLevelForTesting(active);
}

TEST(SimdLevel, WithoutAvx2AForcedAvx2LeavesTheBaseline)
{
    if (gf::SimdLevelSupported(SimdLevel::Avx2))
        GTEST_SKIP() << "this processor has AVX2";
    const SimdLevel active = gf::ActiveSimdLevel();
    ASSERT_TRUE(gf::SetSimdLevelForTesting(SimdLevel::Baseline));
    // A refused force leaves the previously forced Baseline active.
    EXPECT_FALSE(gf::SetSimdLevelForTesting(SimdLevel::Avx2));
    EXPECT_EQ(gf::ActiveSimdLevel(), SimdLevel::Baseline);
    gf::SetSimdLevelForTesting(active);
}

TEST(SimdLevel, Avx512FormsRunOnlyOnAvx2WhenSupportedUnsetAndAllowed)
{
    const SimdLevel active = gf::ActiveSimdLevel();
    const bool expected = gf::Avx512LanesSupported() && std::getenv("GF_SIMD") == nullptr;
    if (gf::SetSimdLevelForTesting(SimdLevel::Avx2))
    {
        EXPECT_EQ(gf::Avx512LanesActive(), expected);
        gf::SetAvx512LanesForTesting(false);
        EXPECT_FALSE(gf::Avx512LanesActive());
        gf::SetAvx512LanesForTesting(true);
        EXPECT_EQ(gf::Avx512LanesActive(), expected);
    }
    gf::SetSimdLevelForTesting(SimdLevel::Baseline);
    EXPECT_FALSE(gf::Avx512LanesActive());
    gf::SetSimdLevelForTesting(active);
}
