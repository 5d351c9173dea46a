#pragma once
// CGraphSlider, "Slider": a horizontal bar on the workspace that drives the
// bound parameter of the object wired into it; optionally a hue strip.

#include "objects/compose/controls/GraphControl.h"

class CGraphSlider : public CGraphControl
{
public:
    // The rows, in stored order.
    enum
    {
        kRowBinding,
        kRowColor,
        kRowValue,
        kRowHue,
        kRowLabelCaption,
        kRowLabel,
        kRowGroupCaption,
        kRowGroup,
    };

    CGraphSlider();
    void ResetParams() override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnMouseMove(CPoint point) override;
    int OnMouseDown(CPoint point) override;
    int OnMouseWheel(CPoint point, int delta) override;

    // The bound value as the face prints it: whole numbers for a range up to 100
    // or more or a whole-number row, else two decimals above a span of 1, else three.
    CString GetValueText() const;

private:
    // The control value (and the value row) from the pointer's place on the track.
    void SetFromPointer(CPoint point);
    void DrawHueTrack(CDC* dc, const CRect& track, const CRect& bar, float z);

    // The hue strip, built at the first hue-mode drawing and then only stretched.
    CQuickBitmap m_bmpHue;
};
