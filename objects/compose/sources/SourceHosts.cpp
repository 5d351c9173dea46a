/*
 * Holds the frame's request receiver and the mask editor host in two atomic pointers that the
 * setters replace and the getters read. A request made while no receiver is set returns 0 without
 * calling anything.
 */
#include "objects/compose/sources/SourceHosts.h"

#include <atomic>

namespace
{
std::atomic<IGraphRequestReceiver*> s_frame{nullptr};
std::atomic<IMaskEditorHost*> s_maskEditor{nullptr};
} // namespace

void SetFrameRequestReceiver(IGraphRequestReceiver* receiver)
{
    s_frame.store(receiver);
}

IGraphRequestReceiver* GetFrameRequestReceiver()
{
    return s_frame.load();
}

LRESULT SendFrameRequest(CGraphNode* node, int code)
{
    IGraphRequestReceiver* frame = s_frame.load();
    return frame ? frame->OnGraphNodeRequest(node, code) : 0;
}

void SetMaskEditorHost(IMaskEditorHost* host)
{
    s_maskEditor.store(host);
}

IMaskEditorHost* GetMaskEditorHost()
{
    return s_maskEditor.load();
}
