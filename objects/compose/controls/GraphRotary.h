#pragma once
// CGraphRotary, "Knob": a dial on the workspace that drives the bound parameter
// of the object wired into it. The dial turns over 300 degrees from the lower
// left over the top to the lower right; the gap at the bottom is not crossed
// while dragging.

#include "objects/compose/controls/GraphControl.h"

class CGraphRotary : public CGraphControl
{
public:
    // The rows, in stored order.
    enum
    {
        kRowBinding,
        kRowTitle,
        kRowValue,
        kRowHint,
        kRowGroupCaption,
        kRowGroup,
    };

    // The colours of a dial: its background without a link group, its ring at rest
    // and pressed, and the colour of the number (0: the text colour).
    struct DialLook
    {
        COLORREF dark, ring, ringPressed, number;
    };

    CGraphRotary();
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnMouseMove(CPoint point) override;
    int OnMouseDown(CPoint point) override;
    int OnMouseWheel(CPoint point, int delta) override;

    // The knob position 0..1 that the dial shows: here the control value.
    virtual double GetPosition() const;
    // The bound value as the face prints it.
    virtual CString GetValueText() const;

    // The help row of both knobs.
    static constexpr const char16_t* kBindHint = u"This object can bind to other objects and change value of "
                                                 u"its parameters. Once you connect it, you will "
                                                 u"see list of all binding parameters above. ";

protected:
    CGraphRotary(LPCTSTR name, LPCTSTR description, LPCTSTR keyword, const DialLook& look);
    // Puts the knob at position p; the control value follows.
    virtual void MoveTo(double p);

private:
    void DrawDial(CDC* dc, const CRect& square, COLORREF dark, float z);

    const DialLook& m_look;
    // The position at the press or after the last move or wheel turn.
    double m_dDragMemory = 0;
};
