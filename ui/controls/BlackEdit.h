#pragma once
// Themed field controls: the edit (replacing client-edge edits of themed
// dialogs; it can emulate a read-only state that keeps the text black and drive
// a coupled slider) and the list box, both on the light field colour.

#include "platform/ui/ControlObjects.h"

class CBlackSlider;

class CBlackEdit : public CEdit
{
public:
    CBlackEdit();
    ~CBlackEdit() override;
    void SetEditable(BOOL editable) { SendMessage(EM_SETREADONLY, !editable); }
    void SetBkColor(COLORREF colour);
    // Couples a slider: what the user types moves it (with a commit).
    void SetBuddy(CBlackSlider* slider, double scale, int offset);
    HBRUSH CtlColor(HDC dc, UINT ctlColor);

    HBRUSH m_brBack = nullptr;
    COLORREF m_crBack;
    int m_bReadOnlyEmulation = 0;
    CBlackSlider* m_pBuddy = nullptr;
    int m_bFractionalBuddy = 0;
    double m_dBuddyScale = 1.0;
    int m_nBuddyOffset = 0;

protected:
    void PreSubclassWindow() override;
    LRESULT OnCharMessage(WPARAM, LPARAM);
    LRESULT OnKeyMessage(WPARAM, LPARAM);
    LRESULT OnKeyUpMessage(WPARAM, LPARAM);
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnSetCursorMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateBuddy();
};

class CBlackListBox : public CListBox
{
public:
    CBlackListBox();
    ~CBlackListBox() override;
    HBRUSH CtlColor(HDC dc, UINT ctlColor);

    HBRUSH m_brBack = nullptr;
    COLORREF m_crBack;

protected:
    void PreSubclassWindow() override;
    DECLARE_MESSAGE_MAP()
};

namespace gf::theme
{
// Removes the client edge and adds a plain border, without moving or sizing.
void FlattenEdge(HWND hwnd);
} // namespace gf::theme
