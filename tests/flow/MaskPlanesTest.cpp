// The painted planes of Mask objects taken out of a flow and given back, as an
// undo does around loading a snapshot.
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/MaskPlaneOwner.h"

#include <gtest/gtest.h>

namespace
{
// A Mask node that keeps its plane in a public member and counts RestoreMaskPlane calls, so the
// tests can check both the pixels and whether a restore reached it.
class PlaneHolder : public CGraphNode, public IMaskPlaneOwner
{
public:
    PlaneHolder() : CGraphNode(u"Mask test", u"", u"mask") { m_nType = NODE_MASK; }
    void CopyMaskPlane(CQuickBitmap8& copy) const override { copy.CopyFrom(&plane); }
    void RestoreMaskPlane(const CQuickBitmap8& given) override
    {
        ++restores;
        plane.Free();
        plane.CopyFrom(&given);
    }
    CQuickBitmap8 plane;
    int restores = 0;
};

// Each holder takes the next ID from the flow's counter; a width of 0 leaves the plane uncreated,
// and otherwise the plane is w by 2 with its first byte set to value, so planes can be told apart.
PlaneHolder* AddHolder(CGraphMaster& flow, int w, BYTE value)
{
    auto* node = new PlaneHolder;
    node->m_nID = ++flow.m_nNextID;
    if (w > 0)
    {
        node->plane.Create(w, 2);
        node->plane.GetData()[0] = value;
    }
    flow.AddNode(node);
    return node;
}
} // namespace

TEST(MaskPlanes, SavedPlanesComeBackInObjectOrderAndTheCopiesAreFreed)
{
    CGraphMaster flow;
    PlaneHolder* a = AddHolder(flow, 3, 11);
    PlaneHolder* empty = AddHolder(flow, 0, 0);
    PlaneHolder* b = AddHolder(flow, 5, 22);

    CPtrArray masks;
    flow.SaveMasks(&masks);
    ASSERT_EQ(masks.GetSize(), 3) << "one entry per Mask object, an empty one too";
    // The empty holder's entry is an invalid bitmap, which keeps each saved entry at its object's
    // position.
    EXPECT_FALSE(static_cast<CQuickBitmap8*>(masks[1])->IsValid());

    // The snapshot brought fresh objects: the planes are gone until given back.
    a->plane.Free();
    // A different 1x1 plane on b shows that restoring replaces it with the saved 5-wide one.
    b->plane.Create(1, 1);
    flow.RestoreMasks(&masks);
    EXPECT_EQ(masks.GetSize(), 0);
    EXPECT_EQ(a->plane.GetWidth(), 3);
    EXPECT_EQ(a->plane.GetData()[0], 11);
    EXPECT_FALSE(empty->plane.IsValid());
    EXPECT_EQ(b->plane.GetWidth(), 5);
    EXPECT_EQ(b->plane.GetData()[0], 22);
}

TEST(MaskPlanes, MorePlanesThanMaskObjectsAreDroppedAndFewerLeaveTheRest)
{
    CGraphMaster flow;
    PlaneHolder* a = AddHolder(flow, 3, 7);
    CPtrArray masks;
    flow.SaveMasks(&masks);
    auto* extra = new CQuickBitmap8;
    extra->Create(2, 2);
    // This extra entry has no Mask object to go to.
    masks.Add(extra);
    flow.RestoreMasks(&masks);
    EXPECT_EQ(masks.GetSize(), 0);
    EXPECT_EQ(a->restores, 1);

    PlaneHolder* b = AddHolder(flow, 4, 9);
    CPtrArray none;
    // An empty array restores nothing, so b keeps its own 4-wide plane.
    flow.RestoreMasks(&none);
    EXPECT_EQ(b->restores, 0);
    EXPECT_EQ(b->plane.GetWidth(), 4);
}
