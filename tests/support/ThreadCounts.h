#pragma once
// Test helper: runs an operation with every parallel loop allowed 1, 2, 3, 5 and 8
// threads (so its rows are cut into bands at different places) and expects the same
// bytes each time.

#include "platform/base/ThreadPool.h"

#include <gtest/gtest.h>

#include <vector>

template <class Run> void ExpectSameBytesForEveryThreadCount(const char* name, Run&& run)
{
    SCOPED_TRACE(name);
    const int policy = gf::MaxThreads();
    gf::SetMaxThreadsForTesting(1);
    const auto serial = run();
    for (int threads : {2, 3, 5, 8})
    {
        gf::SetMaxThreadsForTesting(threads);
        const auto banded = run();
        EXPECT_TRUE(banded == serial) << threads << " threads";
    }
    gf::SetMaxThreadsForTesting(policy);
}
