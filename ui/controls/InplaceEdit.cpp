#include "ui/controls/InplaceEdit.h"

#include "platform/ui/AppMessages.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Dialog.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace
{
// The integer a text starts with (leading blanks and a sign allowed), 0 when
// there is none; values beyond int are held at its ends.
int InplaceLeadingInteger(const std::u16string& text)
{
    const std::string narrow = gf::Utf16ToUtf8(text);
    const long long v = std::strtoll(narrow.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

std::u16string InplaceDecimal(int v)
{
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}
} // namespace

namespace gf::theme
{
LRESULT CloseInPlace(CWnd* editor, WPARAM wParam, LPARAM lParam)
{
    const HWND self = editor->m_hWnd;
    if (::GetFocus() == self)
    {
        if (HWND parent = ::GetParent(self))
            ::SetFocus(parent);
        // The report may have ended the window, and with it the editor.
        if (!::IsWindow(self))
            return 0;
    }
    return editor->DefWindowProc(WM_CLOSE, wParam, lParam);
}
} // namespace gf::theme

BEGIN_MESSAGE_MAP(CInplaceEdit, CEdit)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMessage)
ON_MESSAGE(WM_RBUTTONDOWN, OnRightDown)
ON_MESSAGE(WM_CLOSE, OnCloseMessage)
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

BOOL CInplaceEdit::Create(const RECT& rect, CWnd* parent, LPCTSTR text)
{
    m_bMultiline = 0;
    return CreateField(rect, parent, text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL);
}

BOOL CInplaceEdit::CreateMultiline(const RECT& rect, CWnd* parent, LPCTSTR text)
{
    m_bMultiline = 1;
    return CreateField(rect, parent, text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL);
}

BOOL CInplaceEdit::CreateField(const RECT& rect, CWnd* parent, LPCTSTR text, DWORD style)
{
    if (!text)
        text = u"";
    gf::ui::RegisterControlClasses();
    // The initial text is the window's name, so no change is reported for it.
    if (!CreateEx(0, u"Edit", text, style, rect, parent, static_cast<UINT>(-1)))
        return FALSE;
    m_strInitial = text;
    SetFocus();
    m_font.CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, u"Arial");
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), TRUE);
    const int length = ::GetWindowTextLength(m_hWnd);
    if (m_bSelectAll)
        SetSel(0, -1);
    else if (length > 0)
        SetSel(length, length);
    if (!m_bMultiline && m_nTextLimit > 0)
        LimitText(m_nTextLimit);
    return TRUE;
}

void CInplaceEdit::PostClose() const
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
}

BOOL CInplaceEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN)
    {
        if (msg->wParam == VK_ESCAPE)
        {
            m_bCancelled = 1;
            PostClose();
            return TRUE;
        }
        if (msg->wParam == VK_RETURN && !m_bMultiline)
        {
            PostClose();
            return TRUE;
        }
        // Tab leaves the field, a multi-line one too: it ends and reports its text.
        if (msg->wParam == VK_TAB)
        {
            PostClose();
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CInplaceEdit::OnRightDown(WPARAM, LPARAM)
{
    PostClose();
    return 0;
}

LRESULT CInplaceEdit::OnCloseMessage(WPARAM wParam, LPARAM lParam)
{
    return gf::theme::CloseInPlace(this, wParam, lParam);
}

LRESULT CInplaceEdit::OnKillFocusMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_KILLFOCUS, wParam, lParam);
    if (m_bEnded)
        return result;
    m_bEnded = 1;
    PostClose();
    const HWND parent = ::GetParent(m_hWnd);
    if (m_bCancelled || !parent)
        return result;
    // The parent may end this editor while it handles the report (a message
    // box pumps the posted close), so nothing of the object is used after it.
    const std::u16string text = gf::ui::detail::TextOf(m_hWnd);
    const int row = m_nRowId;
    ::SendMessage(parent, WM_INPLACE_ENDEDIT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
    return result;
}

void CInplaceEdit::OnChange()
{
    if (m_bChangeGuard)
    {
        m_bChangeGuard = 0;
        return;
    }
    std::u16string text = gf::ui::detail::TextOf(m_hWnd);
    if (m_bNumeric)
    {
        const int v = InplaceLeadingInteger(text);
        bool replace = false;
        int shown = v;
        if (InplaceDecimal(v) != text)
        {
            // Empty, a lone sign, leading zeros, blanks, letters, fractions.
            replace = true;
            shown = m_nMin;
        }
        else if (m_nMax > 0 && v > m_nMax)
        {
            replace = true;
            shown = m_nMax;
        }
        else if (v < m_nMin)
        {
            replace = true;
            shown = m_nMin;
        }
        if (replace)
        {
            text = InplaceDecimal(shown);
            // Setting the text reports a change of its own (single line only):
            // the guard swallows it, and is dropped when none came.
            m_bChangeGuard = 1;
            ::SetWindowText(m_hWnd, text.c_str());
            m_bChangeGuard = 0;
            SetSel(0, -1);
        }
    }
    const HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessage(parent, WM_INPLACE_CHANGE, static_cast<WPARAM>(m_nRowId), reinterpret_cast<LPARAM>(text.c_str()));
}
