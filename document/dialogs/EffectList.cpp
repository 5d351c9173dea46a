/*
 * Keeps one process-wide maker behind a mutex; MakeEffectList copies it under the lock and calls
 * it outside, so building a list never holds the lock.
 */
#include "document/dialogs/EffectList.h"

#include <mutex>

namespace
{
std::mutex g_effectListLock;
EffectListMaker g_effectListMaker;
} // namespace

void SetEffectListMaker(EffectListMaker maker)
{
    std::lock_guard<std::mutex> lock(g_effectListLock);
    g_effectListMaker = std::move(maker);
}

std::unique_ptr<IEffectList> MakeEffectList()
{
    EffectListMaker maker;
    {
        std::lock_guard<std::mutex> lock(g_effectListLock);
        maker = g_effectListMaker;
    }
    return maker ? maker() : nullptr;
}
