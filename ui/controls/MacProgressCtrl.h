#pragma once
// The bevelled progress bar of the export, batch and player windows: a standard
// progress control whose painting is replaced by a three-dimensional bar in
// shades derived from one bar colour. Its dialog binds it as a member control
// and drives it with the standard range and position messages.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/ControlObjects.h"

class CMacProgressCtrl : public CProgressCtrl
{
public:
    CMacProgressCtrl();
    ~CMacProgressCtrl() override;
    CMacProgressCtrl(const CMacProgressCtrl&) = delete;
    CMacProgressCtrl& operator=(const CMacProgressCtrl&) = delete;

    // The bar rectangle for a client rectangle: what remains after the range is
    // read as the control reports it (see the .cpp); empty when nothing is filled.
    RECT BarRect(const RECT& client) const;

    COLORREF m_crColor = RGB(0, 0, 255);
    COLORREF m_crLight1, m_crLight2, m_crLight3;
    COLORREF m_crDark1, m_crDark2;
    COLORREF m_crOuterShadow, m_crButtonShadow, m_crMiddleShadow;

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()

private:
    void Paint(CDC* dc, const RECT& client);
    void DrawHorizontalBevel(CDC* dc, const RECT& bar);
    void DrawVerticalBevel(CDC* dc, const RECT& bar);

    // One pen per shade; the outer shadow only enters the middle shadow, so its pen draws nothing.
    enum Pen
    {
        kPenColor,
        kPenLight1,
        kPenLight2,
        kPenDark1,
        kPenDark2,
        kPenMiddleShadow,
        kPenButtonShadow,
        kPenOuterShadow,
        kPenCount
    };
    CPen m_pens[kPenCount];
};
