/*
 * Themed field controls. Edits and list boxes drop their client edge for a plain border, and
 * answer the reflected colour message with black text on the colour held by FieldColours. On
 * subclassing, a read-only edit is made writable and remembered as emulated read-only; its key,
 * character, click and cursor handlers then swallow input, so the text keeps the normal field
 * colours. Each accepted character is passed to the default handler first, then the text is parsed
 * and pushed to a coupled slider through a scale and offset.
 */
#include "ui/controls/BlackEdit.h"

#include "ui/controls/BlackSlider.h"
#include "ui/controls/Palette.h"

#include "platform/ui/ControlsInternal.h"

#include <cstdlib>
#include <string>

namespace gf::theme
{
void FlattenEdge(HWND hwnd)
{
    // SWP_FRAMECHANGED makes the system recompute the non-client area, so the style swap shows
    // without moving or sizing the window.
    SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
    SetWindowLong(hwnd, GWL_STYLE, GetWindowLong(hwnd, GWL_STYLE) | WS_BORDER);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace gf::theme

BEGIN_MESSAGE_MAP(CBlackEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnCharMessage)
ON_MESSAGE(WM_KEYDOWN, OnKeyMessage)
ON_MESSAGE(WM_KEYUP, OnKeyUpMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

namespace gf::theme
{
// The brush is owned here; Set and the destructor delete it.
FieldColours::FieldColours() : m_colour(kField), m_brush(CreateSolidBrush(kField)) {}

FieldColours::~FieldColours()
{
    DeleteObject(m_brush);
}

void FieldColours::Set(COLORREF colour)
{
    m_colour = colour;
    // A brush handed out earlier by Apply is invalid after this.
    DeleteObject(m_brush);
    m_brush = CreateSolidBrush(colour);
}

HBRUSH FieldColours::Apply(HDC dc) const
{
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, m_colour);
    return m_brush;
}
} // namespace gf::theme

void CBlackEdit::SetBkColor(COLORREF colour)
{
    m_back.Set(colour);
    // The colour may be set before the window exists; the redraw waits until then.
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CBlackEdit::SetBuddy(CBlackSlider* slider, double scale, int offset)
{
    m_pBuddy = slider;
    m_dBuddyScale = scale;
    m_nBuddyOffset = offset;
    // Whole-number mode is the default; set m_bFractionalBuddy after this call to keep fractions.
    m_bFractionalBuddy = 0;
}

void CBlackEdit::PreSubclassWindow()
{
    gf::theme::FlattenEdge(m_hWnd);
    // The window takes the client size measured after the frame change, one pixel less in height;
    // a 100 by 20 client gives a 100 by 19 window.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, client.right - client.left, client.bottom - client.top - 1,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (GetWindowLong(m_hWnd, GWL_STYLE) & ES_READONLY)
    {
        // The text keeps the normal field colours; the emulation refuses input instead.
        m_bReadOnlyEmulation = 1;
        ::SendMessage(m_hWnd, EM_SETREADONLY, FALSE, 0);
    }
}

HBRUSH CBlackEdit::CtlColor(HDC dc, UINT)
{
    return m_back.Apply(dc);
}

void CBlackEdit::UpdateBuddy()
{
    // With no slider, or a destroyed one, typing moves nothing.
    if (!m_pBuddy || !::IsWindow(m_pBuddy->m_hWnd))
        return;
    const std::string text = gf::Utf16ToUtf8(gf::ui::detail::TextOf(m_hWnd));
    // Text with no leading number parses as 0.
    const double number = std::atof(text.c_str());
    // With "2.7", scale 10 and offset 5, whole mode truncates to 2 and gives 25, fractional mode
    // gives 32; the cast below truncates again.
    const double pos = m_bFractionalBuddy ? number * m_dBuddyScale + m_nBuddyOffset
                                          : static_cast<double>(static_cast<long long>(number)) * m_dBuddyScale +
                                                m_nBuddyOffset;
    m_pBuddy->SetPosAndCommit(static_cast<int>(pos));
}

LRESULT CBlackEdit::OnCharMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_bReadOnlyEmulation)
        return 0;
    // The default handler runs first, so the parsed text already holds the new character.
    const LRESULT r = DefWindowProc(WM_CHAR, wParam, lParam);
    UpdateBuddy();
    return r;
}

LRESULT CBlackEdit::OnKeyMessage(WPARAM wParam, LPARAM lParam)
{
    return m_bReadOnlyEmulation ? 0 : DefWindowProc(WM_KEYDOWN, wParam, lParam);
}

LRESULT CBlackEdit::OnKeyUpMessage(WPARAM wParam, LPARAM lParam)
{
    return m_bReadOnlyEmulation ? 0 : DefWindowProc(WM_KEYUP, wParam, lParam);
}

LRESULT CBlackEdit::OnButtonDown(WPARAM wParam, LPARAM lParam)
{
    return m_bReadOnlyEmulation ? 0 : DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CBlackEdit::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
    // Returning TRUE ends cursor handling, so the emulated read-only edit shows no text cursor.
    return m_bReadOnlyEmulation ? TRUE : DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CBlackListBox, CListBox)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CBlackListBox::PreSubclassWindow()
{
    // Unlike the edit, the list box is not resized.
    gf::theme::FlattenEdge(m_hWnd);
}
