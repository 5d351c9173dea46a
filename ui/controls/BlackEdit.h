#pragma once
// Themed field controls: the edit (replacing client-edge edits of themed
// dialogs; it can emulate a read-only state that keeps the text black and drive
// a coupled slider) and the list box, both on the light field colour.

#include "platform/ui/ControlObjects.h"

class CBlackSlider;

namespace gf::theme
{
// The background colour and brush of a field control, and its answer to the
// colour messages: black text on that colour.
class FieldColours
{
public:
    FieldColours();
    ~FieldColours();
    FieldColours(const FieldColours&) = delete;
    FieldColours& operator=(const FieldColours&) = delete;
    void Set(COLORREF colour);
    COLORREF Colour() const { return m_colour; }
    HBRUSH Apply(HDC dc) const;

private:
    COLORREF m_colour;
    HBRUSH m_brush;
};
} // namespace gf::theme

class CBlackEdit : public CEdit
{
public:
    CBlackEdit() = default;
    void SetEditable(BOOL editable) { SendMessage(EM_SETREADONLY, !editable); }
    void SetBkColor(COLORREF colour);
    // Couples a slider: what the user types moves it (with a commit).
    void SetBuddy(CBlackSlider* slider, double scale, int offset);
    HBRUSH CtlColor(HDC dc, UINT ctlColor);

    gf::theme::FieldColours m_back;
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
    HBRUSH CtlColor(HDC dc, UINT) { return m_back.Apply(dc); }

    gf::theme::FieldColours m_back;

protected:
    void PreSubclassWindow() override;
    DECLARE_MESSAGE_MAP()
};

namespace gf::theme
{
// Removes the client edge and adds a plain border, without moving or sizing.
void FlattenEdge(HWND hwnd);
} // namespace gf::theme
