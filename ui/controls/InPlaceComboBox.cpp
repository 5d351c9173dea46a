/*
 * Runs a drop-down list that edits one value in place. The constructor builds and opens it with
 * the focus; Enter, Esc and a close-up all hand the focus to the parent. The resulting focus loss
 * is the single end point: it posts WM_CLOSE and, unless Esc set the cancel flag first, sends the
 * selection to the parent. Painting lets the combo draw first, then overdraws its frame and button
 * outside the text area.
 */
#include "ui/controls/InPlaceComboBox.h"

#include "ui/controls/InplaceEdit.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Dialog.h"

namespace
{
constexpr UINT kInPlaceComboId = 103;
constexpr int kDroppedHeight = 200;
} // namespace

BEGIN_MESSAGE_MAP(CInPlaceComboBox, CComboBox)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMessage)
ON_MESSAGE(WM_CLOSE, OnCloseMessage)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_CHAR, OnCharMessage)
ON_MESSAGE(WM_CTLCOLOREDIT, OnChildColour)
ON_MESSAGE(WM_CTLCOLORLISTBOX, OnChildColour)
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CInPlaceComboBox::CInPlaceComboBox(CWnd* parent, const RECT& rect, const CStringArray& choices, int current)
    : m_nButtonWidth(GetSystemMetrics(SM_CXVSCROLL) + 1)
{
    RECT r = rect;
    // A drop-down list's window height includes its list, so the extra 200 pixels become the
    // dropped list's height.
    r.bottom += kDroppedHeight;
    gf::ui::RegisterControlClasses();
    if (!CreateEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, r, parent,
                  kInPlaceComboId))
        return;
    // Border and edge styles are dropped after creation; DrawFrame paints the frame instead.
    SetWindowLong(m_hWnd, GWL_STYLE, GetWindowLong(m_hWnd, GWL_STYLE) & ~WS_BORDER);
    SetWindowLong(m_hWnd, GWL_EXSTYLE,
                  GetWindowLong(m_hWnd, GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    if (parent)
        SendMessage(WM_SETFONT, parent->SendMessage(WM_GETFONT), FALSE);
    for (INT_PTR i = 0; i < choices.GetSize(); ++i)
        AddString(choices[i]);
    if (current >= 0 && current < GetCount())
        SetCurSel(current);
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    // The menu font at 11 pixels, normal weight, replaces the parent's font set above.
    metrics.lfMenuFont.lfHeight = -11;
    metrics.lfMenuFont.lfWeight = FW_NORMAL;
    m_font.CreateFontIndirect(&metrics.lfMenuFont);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);
    ShowWindow(SW_SHOW);
    ShowDropDown(TRUE);
    SetFocus();
}

bool CInPlaceComboBox::TakeKey(WPARAM key)
{
    if (key != VK_RETURN && key != VK_ESCAPE)
        return false;
    // The cancel is marked before the focus moves: SetFocus sends WM_KILLFOCUS at once, and that
    // handler reads the flag to skip the report.
    if (key == VK_ESCAPE)
        m_bCancelled = 1;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SetFocus(parent);
    return true;
}

BOOL CInPlaceComboBox::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && TakeKey(msg->wParam))
        return TRUE;
    return CComboBox::PreTranslateMessage(msg);
}

LRESULT CInPlaceComboBox::OnCharMessage(WPARAM wParam, LPARAM lParam)
{
    // Enter and Esc characters that reach the window end it the same way and are not passed to the
    // default handler.
    if (wParam == u'\r' || wParam == 0x1B)
    {
        TakeKey(wParam == u'\r' ? VK_RETURN : VK_ESCAPE);
        return 0;
    }
    return DefWindowProc(WM_CHAR, wParam, lParam);
}

void CInPlaceComboBox::OnCloseUp()
{
    // Whether the list closed on a pick or was dismissed, the focus moves away, so the focus-loss
    // handler ends the list.
    if (HWND parent = ::GetParent(m_hWnd))
        ::SetFocus(parent);
}

LRESULT CInPlaceComboBox::OnCloseMessage(WPARAM wParam, LPARAM lParam)
{
    // A focused list first hands the focus to the parent, which runs the report, and closes only
    // if the window still exists.
    return gf::theme::CloseInPlace(this, wParam, lParam);
}

LRESULT CInPlaceComboBox::OnKillFocusMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_KILLFOCUS, wParam, lParam);
    if (m_bEnded)
        return result;
    m_bEnded = 1;
    ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
    const int selected = GetCurSel();
    const HWND parent = ::GetParent(m_hWnd);
    // Nothing of the object is used after the report: the parent may end it.
    if (!m_bCancelled && parent)
        ::SendMessage(parent, WM_INPLACE_SELECT, 0, static_cast<LPARAM>(selected));
    return result;
}

LRESULT CInPlaceComboBox::OnChildColour(WPARAM wParam, LPARAM)
{
    // Edit and list-box children get the brush m_back.Apply returns for their DC.
    return reinterpret_cast<LRESULT>(m_back.Apply(reinterpret_cast<HDC>(wParam)));
}

int CInPlaceComboBox::FrameState()
{
    POINT pt;
    ::GetCursorPos(&pt);
    RECT r;
    GetWindowRect(&r);
    const bool over = pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
    if (!over)
        return 1;
    return GetDroppedState() ? 3 : 2;
}

void CInPlaceComboBox::DrawFrame(CDC* dc, int state)
{
    RECT client;
    GetClientRect(&client);
    const int bx = GetSystemMetrics(SM_CXBORDER);
    const int by = GetSystemMetrics(SM_CYBORDER);
    const RECT inner{client.left + bx, client.top + by, client.right - bx, client.bottom - by};
    const bool enabled = IsWindowEnabled();
    dc->FillSolidRect(&inner, enabled ? m_back.Colour() : RGB(240, 240, 240));
    CBrush frame;
    frame.Attach(::CreateSolidBrush(state == 1 ? gf::theme::kComboFrame : RGB(0, 0, 0)));
    dc->FrameRect(&client, &frame);
    // m_nButtonWidth − 2 wide at the right of the inner area: with SM_CXVSCROLL 17 that is 16
    // pixels. Hover without the list dropped shows the accent; the other states show kDropPressed.
    const RECT button{inner.right - m_nButtonWidth + 2, inner.top, inner.right, inner.bottom};
    dc->FillSolidRect(&button, state == 2 ? gf::theme::kAccent : gf::theme::kDropPressed);
    dc->FillSolidRect(button.left - 1, button.top, 1, button.bottom - button.top, gf::theme::kComboFrame);
    const COLORREF arrow = !enabled ? RGB(190, 192, 199) : state == 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    // A three-row arrow, 5, 3 and 1 pixels wide: button columns 100 to 116 give x0 = 106, so the
    // rows span 106–110, 107–109 and 108. It is grey when disabled, white with the cursor away,
    // black over it.
    const int x0 = (button.left + button.right - 4) / 2;
    const int y0 = (button.top + button.bottom - 2) / 2;
    dc->FillSolidRect(x0, y0, 5, 1, arrow);
    dc->FillSolidRect(x0 + 1, y0 + 1, 3, 1, arrow);
    dc->FillSolidRect(x0 + 2, y0 + 2, 1, 1, arrow);
}

LRESULT CInPlaceComboBox::OnPaintMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_PAINT, wParam, lParam);
    RECT client;
    GetClientRect(&client);
    // The text area is the list's own painting; only the frame and button are ours.
    RECT edit = client;
    const int dx = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXBORDER);
    const int dy = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYBORDER);
    edit.left += dx;
    // Edge plus border on each side and a scroll-arrow width on the right, so the clip leaves the
    // button strip to DrawFrame.
    edit.right -= dx + GetSystemMetrics(SM_CXHSCROLL);
    edit.top += dy;
    edit.bottom -= dy;
    HDC hdc = ::GetDC(m_hWnd);
    CDC* target = CDC::FromHandle(hdc);
    // RestoreDC undoes the exclusion before the DC is released; the inner block ends dc first.
    const int saved = target->SaveDC();
    target->ExcludeClipRect(&edit);
    {
        CMemDC2 dc(target, client);
        DrawFrame(&dc, FrameState());
    }
    target->RestoreDC(saved);
    ::ReleaseDC(m_hWnd, hdc);
    return result;
}
