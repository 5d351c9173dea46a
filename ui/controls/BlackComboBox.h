#pragma once
// The flat themed combo box: a drawn frame and drop button on the field colour,
// a hover look tracked with a timer, and optional auto-completion of typed text
// from the list. Dialogs bind it as a member control.

#include "platform/gdi/DC.h"
#include "platform/ui/ControlObjects.h"
#include "ui/controls/BlackEdit.h"

class CBlackComboBox : public CComboBox
{
public:
    CBlackComboBox();

    virtual void EnableAutoCompletion(BOOL enable) { m_bAutoComplete = enable; }
    virtual BOOL PointerInWindow();
    virtual BOOL HasFocus() { return m_bHasFocus; }
    virtual void DrawCombo(CDC* dc, int state);
    virtual void DrawFlat(CDC* dc);
    // The edit part of a client rectangle: less the edges and borders, and the
    // drop button's width at the right.
    virtual void GetEditRect(RECT* rect);
    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH CtlColor(HDC dc, UINT) { return m_back.Apply(dc); }

    gf::theme::FieldColours m_back;
    int m_bAutoComplete = 0;
    int m_bFlat = 1;
    int m_bDeleting = 0;
    int m_nButtonWidth;
    int m_nLastState = -1;
    int m_bHovered = 0;
    int m_bHasFocus = 0;

protected:
    void PreSubclassWindow() override {}
    LRESULT OnCreateMessage(WPARAM, LPARAM);
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnPrintClientMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 1; }
    LRESULT OnSetCursorMessage(WPARAM, LPARAM);
    LRESULT OnTimerMessage(WPARAM, LPARAM);
    LRESULT OnChildColour(WPARAM, LPARAM);
    void OnFocusGained();
    void OnFocusLost();
    void OnEditUpdate();
    void OnCloseUp();
    DECLARE_MESSAGE_MAP()

private:
    void HoverCheck();
    void RedrawFlat();
};
