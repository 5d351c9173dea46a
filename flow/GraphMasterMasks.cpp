// The painted planes of the Mask objects, carried around an undo or redo.
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/MaskPlaneOwner.h"

void CGraphMaster::SaveMasks(CPtrArray* masks) const
{
    if (!masks)
        return;
    for (CGraphNode* node : m_Nodes)
    {
        if (!node || node->m_nType != NODE_MASK)
            continue;
        auto* copy = new CQuickBitmap8;
        if (const auto* owner = dynamic_cast<const IMaskPlaneOwner*>(node))
            owner->CopyMaskPlane(*copy);
        masks->Add(copy);
    }
}

void CGraphMaster::RestoreMasks(CPtrArray* masks)
{
    if (!masks)
        return;
    INT_PTR next = 0;
    for (CGraphNode* node : m_Nodes)
    {
        if (next >= masks->GetSize())
            break;
        if (!node || node->m_nType != NODE_MASK)
            continue;
        auto* plane = static_cast<CQuickBitmap8*>(masks->GetAt(next));
        if (auto* owner = dynamic_cast<IMaskPlaneOwner*>(node); owner && plane)
            owner->RestoreMaskPlane(*plane);
        ++next;
    }
    // Copies beyond the last Mask object are dropped too: none is left behind.
    for (INT_PTR i = 0; i < masks->GetSize(); ++i)
        delete static_cast<CQuickBitmap8*>(masks->GetAt(i));
    masks->RemoveAll();
}
