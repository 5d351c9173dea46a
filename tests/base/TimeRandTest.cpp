#include "platform/base/Exceptions.h"
#include "tests/support/GlobalBlocks.h"
#include "platform/base/Rand.h"
#include "platform/base/String.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Rand, MatchesTheWindowsRuntimeSequence)
{
    GfSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected)
        EXPECT_EQ(GfRand(), e);
    GfSrand(1);
    EXPECT_EQ(GfRand(), 41);
    GfSrand(0);
    EXPECT_EQ(GfRand(), 38);
}

TEST(Rand, ValuesStayIn15Bits)
{
    GfSrand(12345);
    for (int i = 0; i < 10000; ++i)
    {
        const int v = GfRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, GF_RAND_MAX);
    }
}

TEST(Rand, EachThreadStartsWithSeedOne)
{
    GfSrand(999);
    GfRand();
    int first = -1;
    std::thread([&] { first = GfRand(); }).join();
    EXPECT_EQ(first, 41);
}

TEST(Clock, ManualClockDrivesTickCountAndSleep)
{
    gf::ManualClock clock(5000);
    {
        gf::ScopedClock use(clock);
        EXPECT_EQ(GetTickCount(), 5000u);
        clock.Advance(250);
        EXPECT_EQ(GetTickCount(), 5250u);
        // Sleep moves the manual clock instead of waiting.
        Sleep(300);
        EXPECT_EQ(GetTickCount(), 5550u);
        EXPECT_EQ(GetTickCount64(), 5550u);
    }
    // The system clock is back: it does not stand still at the manual value.
    const DWORD a = GetTickCount();
    Sleep(2);
    EXPECT_GE(GetTickCount() - a, 2u);
}

TEST(Clock, TickCountWrapsAt32Bits)
{
    gf::ManualClock clock(0xFFFFFFF0ull);
    gf::ScopedClock use(clock);
    const DWORD before = GetTickCount();
    clock.Advance(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    // Differences of unsigned ticks stay right across the wrap.
    EXPECT_EQ(GetTickCount() - before, 0x20u);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
}

TEST(Clock, TheCoarseCountTrailsTheFineOneAndNeverLeadsIt)
{
    // The coarse count is the fine one as of the last timer tick (a few milliseconds),
    // so it is never ahead of a fine reading taken after it. The bound behind is loose:
    // it tells a different base or unit, not the tick rate.
    gf::Clock& clock = gf::SystemClock();
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t before = clock.NowMs();
        const uint64_t coarse = clock.CoarseNowMs();
        const uint64_t after = clock.NowMs();
        ASSERT_LE(coarse, after);
        ASSERT_GE(coarse + 1000, before);
    }
    // A manual clock has one count for both.
    gf::ManualClock manual(700);
    EXPECT_EQ(manual.CoarseNowMs(), 700u);
    manual.Advance(5);
    EXPECT_EQ(manual.CoarseNowMs(), 705u);
}

TEST(Clock, ManualClockIsSafeAcrossThreads)
{
    gf::ManualClock clock(0);
    gf::ScopedClock use(clock);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 1000; ++i)
                    Sleep(1);
            });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(GetTickCount(), 4000u);
}

TEST(Exceptions, ThrownByValueAndDescribed)
{
    try
    {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    catch (const CException& e)
    {
        const auto* ae = dynamic_cast<const CArchiveException*>(&e);
        ASSERT_NE(ae, nullptr);
        EXPECT_EQ(ae->m_cause, CArchiveException::endOfFile);
        TCHAR text[128];
        EXPECT_TRUE(e.GetErrorMessage(text, 128));
        EXPECT_EQ(CString(text), _T("An attempt was made to read past the end of the archive."));
        // A short buffer gets a truncated, terminated message.
        TCHAR small[4];
        EXPECT_TRUE(e.GetErrorMessage(small, 4));
        EXPECT_EQ(CString(small), _T("An "));
    }
    EXPECT_THROW(AfxThrowMemoryException(), CMemoryException);
    // One catch takes every out-of-memory failure, the framework's and the standard
    // library's; the framework's is still a CException.
    EXPECT_THROW(AfxThrowMemoryException(), std::bad_alloc);
    EXPECT_THROW(AfxThrowMemoryException(), CException);
    try
    {
        AfxThrowFileException(CFileException::diskFull, 28);
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_lOsError, 28);
    }
}

TEST(GlobalMemory, BlocksAreCountedAndZeroed)
{
    const long live = gf::testing::GlobalBlocksLive();
    BYTE* p = static_cast<BYTE*>(GlobalAlloc(GPTR, 16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live + 1);
    EXPECT_EQ(GlobalFree(p), nullptr);
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
    EXPECT_EQ(GlobalAlloc(GPTR, 0), nullptr);
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
}
