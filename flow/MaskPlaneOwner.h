#pragma once
// What the flow asks of an object that holds a painted mask plane (the Mask
// object): undo snapshots carry no planes, so an undo or redo takes them out
// before the flow is replaced and gives them back afterwards.

#include "imaging/QuickBitmap8.h"

class IMaskPlaneOwner
{
public:
    virtual ~IMaskPlaneOwner() = default;
    // A copy of the plane (empty when nothing was painted).
    virtual void CopyMaskPlane(CQuickBitmap8& copy) const = 0;
    // The object's plane becomes plane.
    virtual void RestoreMaskPlane(const CQuickBitmap8& plane) = 0;
};
