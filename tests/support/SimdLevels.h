#pragma once
// Test helper: runs a check once on every instruction set the processor supports (on
// AVX2 once more with the AVX-512 forms where they run), then restores the level that
// was active.

#include "platform/base/Simd.h"

#include <gtest/gtest.h>

template <class Check> void ForEachSimdLevel(Check&& check)
{
    const gf::SimdLevel active = gf::ActiveSimdLevel();
    for (gf::SimdLevel level : gf::SupportedSimdLevels())
    {
        SCOPED_TRACE(gf::SimdLevelName(level));
        if (!gf::SetSimdLevelForTesting(level))
        {
            ADD_FAILURE() << "cannot select a supported level";
            continue;
        }
        gf::SetAvx512LanesForTesting(false);
        check();
        gf::SetAvx512LanesForTesting(true);
        if (gf::Avx512LanesActive())
        {
            SCOPED_TRACE("avx512");
            check();
        }
    }
    gf::SetSimdLevelForTesting(active);
}
