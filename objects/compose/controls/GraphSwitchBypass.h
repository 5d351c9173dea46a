#pragma once
// CGraphSwitchBypass, "Switch Bypass": an on/off switch that bypasses the object
// wired into it, optionally that object's whole group; switches in the same
// bypass group B1 to B4 follow each other. Not a binding control: its state is
// row 1, applied again after loading and at every run, so the linked object's
// bypass always follows the switch.

#include "objects/compose/controls/GraphControl.h"

class CGraphSwitchBypass : public CGraphControl
{
public:
    // The rows, in stored order.
    enum
    {
        kRowCaption,
        kRowState,
        kRowColor,
        kRowWholeGroup,
        kRowTitle,
        kRowInvert,
        kRowGroupCaption,
        kRowBypassGroup,
    };

    CGraphSwitchBypass();
    void OnLoaded() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnMouseMove(CPoint point) override;
    int OnMouseDown(CPoint point) override;
    int OnParamChanged(int param) override;

    // Applies the switch to its linked object and, with "All objects in the Group"
    // on, to that object's group (never to this switch itself).
    void ApplyBypass();
    // ApplyBypass, then every other switch of the same bypass group takes this
    // state and applies it to its own linked object.
    void ApplyBypassLinks();
};
