#pragma once
// CGraphSwitch, "Switch": an on/off pill on the workspace that drives a
// check-box parameter of the object wired into it.

#include "objects/compose/controls/GraphControl.h"

class CGraphSwitch : public CGraphControl
{
public:
    // The rows, in stored order.
    enum
    {
        kRowBinding,
        kRowColor,
        kRowValue,
        kRowLabelCaption,
        kRowLabel,
    };

    CGraphSwitch();
    void ResetParams() override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnMouseMove(CPoint point) override;
    int OnMouseDown(CPoint point) override;
    int OnMouseWheel(CPoint point, int delta) override;
};
