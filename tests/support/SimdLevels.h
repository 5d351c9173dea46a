#pragma once
// Test helper: runs a check once on every instruction set the processor supports, then
// restores the level that was active.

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
        check();
    }
    gf::SetSimdLevelForTesting(active);
}
