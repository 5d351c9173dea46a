// The image files a flow uses: the Image objects' files and those of the flows
// inside Virtual Effect objects, with their states and path replacement; and the
// hand-over of a whole flow body read elsewhere.
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/ImageFileUsers.h"

#include <algorithm>

namespace
{
// The parameter row whose label holds an Image object's file path; listing, state reporting and
// replacement all read or write this same row.
constexpr int kImageFileRow = 1;

// Yields null for a null node, for any type other than NODE_VIRTUALDEVICE, and for such a node
// that does not implement IInnerFlowImages, so callers can test the result alone.
IInnerFlowImages* InnerFlowOf(CGraphNode* node)
{
    return node && node->m_nType == NODE_VIRTUALDEVICE ? dynamic_cast<IInnerFlowImages*>(node) : nullptr;
}

bool IsImageObject(const CGraphNode* node)
{
    return node && node->m_nType == NODE_INPUT;
}
} // namespace

// Appends to names without clearing it, in m_Nodes order, so an inner flow's paths land at its
// node's position and a path used twice is listed twice.
void CGraphMaster::GetImageFiles(CStringArray& names)
{
    for (CGraphNode* node : m_Nodes)
    {
        if (IsImageObject(node))
            names.Add(node->GetParamLabel(kImageFileRow));
        else if (IInnerFlowImages* inner = InnerFlowOf(node))
            inner->CollectImagePaths(names);
    }
}

// names and found grow in step, one 0 (missing) or 1 (found) per appended name. An Image object
// without IImageFileState counts as found. The return adds this flow's missing count to what each
// inner flow reports.
int CGraphMaster::GetImageFileStates(CStringArray& names, CUIntArray& found)
{
    int missing = 0;
    for (CGraphNode* node : m_Nodes)
    {
        if (IsImageObject(node))
        {
            const auto* state = dynamic_cast<const IImageFileState*>(node);
            const bool isMissing = state && state->IsImageFileMissing();
            names.Add(node->GetParamLabel(kImageFileRow));
            found.Add(isMissing ? 0u : 1u);
            missing += isMissing ? 1 : 0;
        }
        else if (IInnerFlowImages* inner = InnerFlowOf(node))
            missing += inner->CollectImageStatus(names, found);
    }
    return missing;
}

// Pairs are matched by index up to the shorter array, and the first equal old name wins: with old
// {a, b} and new {x}, only a becomes x and b is left as it is.
void CGraphMaster::ReplaceImagePaths(const CStringArray& oldNames, const CStringArray& newNames)
{
    const INT_PTR count = std::min(oldNames.GetSize(), newNames.GetSize());
    for (CGraphNode* node : m_Nodes)
    {
        if (IsImageObject(node))
        {
            const CString name = node->GetParamLabel(kImageFileRow);
            for (INT_PTR i = 0; i < count; ++i)
            {
                if (name == oldNames[i])
                {
                    node->m_Params.SetLabel(kImageFileRow, newNames[i]);
                    break;
                }
            }
        }
        else if (IInnerFlowImages* inner = InnerFlowOf(node))
            inner->ReplaceImagePaths(oldNames, newNames);
    }
}

// Keeps each first occurrence. The inner loop runs backward so RemoveAt never shifts an unchecked
// entry under j: {a, b, a, c, b} becomes {a, b, c}.
void CGraphMaster::RemoveDuplicatePaths(CStringArray& names)
{
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
    {
        for (INT_PTR j = names.GetSize() - 1; j > i; --j)
        {
            if (names[j] == names[i])
                names.RemoveAt(j);
        }
    }
}

// The count includes entries names held before the call, and those entries take part in the
// duplicate removal too. An unknown id or a non-Virtual-Effect node leaves names untouched.
int CGraphMaster::GetVirtualEffectTextures(int id, CStringArray& names)
{
    if (IInnerFlowImages* inner = InnerFlowOf(FindNode(id)))
    {
        inner->CollectImagePaths(names);
        RemoveDuplicatePaths(names);
    }
    return static_cast<int>(names.GetSize());
}

void CGraphMaster::TakeBodyFrom(CGraphMaster& other)
{
    // Without this guard DeleteAll would destroy the very nodes about to be moved in.
    if (&other == this)
        return;
    DeleteAll();
    for (CGraphNode* node : other.m_Nodes)
    {
        // Moved nodes must point back at their new master before anything else reaches them
        // through it.
        node->m_pMaster = this;
        m_Nodes.Add(node);
    }
    // Emptying the source arrays leaves other holding none of the moved nodes or groups, so each
    // one is listed by exactly one master.
    other.m_Nodes.RemoveAll();
    for (CGraphGroup* group : other.m_Groups)
        m_Groups.Add(group);
    other.m_Groups.RemoveAll();
    m_nNextID = other.m_nNextID;
    m_bChanged = 1;
}
