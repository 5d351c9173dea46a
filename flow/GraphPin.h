#pragma once
// CGraphPin: the "Bridge Pin", a pass-through connector. Pins on a group's
// boundary stay connectable while the group is minimised or enclosed; the
// factory also makes one for every type id it does not know.

#include "flow/GraphNode.h"

class CGraphPin : public CGraphNode
{
public:
    CGraphPin();

    // The run copies input #1 into the pin itself; processing only reports success.
    int Process(CQuickBitmap* input) override;
    // The pin face with its text, then the pin's own sockets.
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    CPoint GetOutputSocketPos() override;
    CPoint GetInputSocketPos(int input) override;
};
