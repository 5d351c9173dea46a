// Objects' stored settings: the first input byte picks an object kind, the rest is read
// as that object's settings (its rows, then its own data) as a flow load reads them;
// the object then runs between the Main Image and the Output.

#include "ArchiveInput.h"
#include "FlowRun.h"

#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"

#include <vector>

namespace
{
// Kinds that reach outside the process (files, programs, devices) are left out.
bool Reaches(int type)
{
    return type == NODE_INPUT || type == NODE_WRITEFILE || type == NODE_VIRTUALDEVICE || type == NODE_SCRIPT ||
           type == NODE_RUNEX;
}

const std::vector<int>& Kinds()
{
    static const std::vector<int> kinds = []
    {
        std::vector<int> v;
        for (int type = 0; type < NODE_LAST; ++type)
            if (FindNodeClass(type) && !Reaches(type) && type != NODE_MAINIMAGE && type != NODE_OUTPUT)
                v.push_back(type);
        return v;
    }();
    return kinds;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || Kinds().empty())
        return 0;
    CGraphMaster flow;
    SetFuzzMainImage(flow);
    CGraphNode* node = flow.CreateNode(Kinds()[data[0] % Kinds().size()], 1);
    if (!node)
        return 0;
    flow.AddNode(node);
    if (node->m_nInputs >= 1)
        node->m_nInput1 = flow.m_nMainImageID;
    if (node->m_nInputs >= 2)
        node->m_nInput2 = flow.m_nMainImageID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    bool loaded = false;
    ReadArchive(data + 1, size - 1,
                [&](CArchive& ar)
                {
                    node->m_Params.Serialize(ar);
                    node->SerializeData(ar, 0);
                    node->OnLoaded();
                    loaded = true;
                });
    if (loaded)
        RunToEnd(flow);
    return 0;
}
