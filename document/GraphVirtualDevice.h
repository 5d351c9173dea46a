#pragma once
// CGraphVirtualDevice: the Virtual Effect object (type id 72), a whole flow held
// as one object. The document reaches a made effect through these operations:
// the effect reads its inner flow from an archive, takes the pass-key that
// locks it, and shows its inner Main Image object.

#include "flow/GraphNode.h"

class CArchive;

class CGraphVirtualDevice : public CGraphNode
{
public:
    using CGraphNode::CGraphNode;

    // The rest of the archive (a flow body with the version flag) becomes the inner
    // flow; the effect takes its name, description and published parameters from the
    // inner Parameters Group. Damaged data raises CArchiveException.
    virtual void LoadInnerFlow(CArchive& ar, int flag) = 0;
    // Locks the effect: it cannot be unwrapped without this key (empty: unlocked).
    virtual void SetPassKey(const CString& key) = 0;
    // The inner flow's Main Image object, or null.
    virtual CGraphNode* GetInnerMainImage() = 0;
};
