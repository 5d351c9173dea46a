/*
 * Holds the single registered curve-editor host in an atomic pointer, which is null until set.
 */
#include "objects/adjust/tone/CurveEditorHost.h"

#include <atomic>

namespace
{
std::atomic<ICurveEditorHost*> s_host{nullptr};
}

void SetCurveEditorHost(ICurveEditorHost* host)
{
    s_host.store(host);
}

ICurveEditorHost* GetCurveEditorHost()
{
    return s_host.load();
}
