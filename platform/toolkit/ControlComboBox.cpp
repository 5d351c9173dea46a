// The toolbar's combo box.

#include "platform/toolkit/ControlComboBox.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"

#ifndef EM_SCROLLCARET
// A fallback for headers that lack the edit message SelectAllEditText uses.
#define EM_SCROLLCARET 0x00B7
#endif

namespace
{
// The window property that links the edit field to its CControlComboBox, because the static
// EditProc has no this pointer.
constexpr char16_t kComboProp[] = u"GfBarCombo";
}

CControlComboBox::CControlComboBox(UINT id, int width, LPCTSTR caption) : CBarControl(id, xtpControlComboBox)
{
    SetWidth(width);
    if (caption)
        SetCaption(caption);
}

CControlComboBox::~CControlComboBox()
{
    // The combo window belongs to this control; it is destroyed only if it still exists.
    if (m_combo && ::IsWindow(m_combo))
        ::DestroyWindow(m_combo);
}

void CControlComboBox::OnAttached()
{
    // Creates the combo once and only when the bar's window exists; otherwise OnPlaced tries again
    // later.
    if (m_combo || !m_parent || !m_parent->GetSafeHwnd())
        return;
    gf::ui::RegisterControlClasses();
    // For a drop-down combo the window height includes the list, so 200 is the dropped list's
    // height, not the box's. The child id is the control id.
    m_combo = ::CreateWindowEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                               0, 0, GetWidth(), 200, m_parent->GetSafeHwnd(),
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(m_id)), nullptr, nullptr);
    // The property is set before the subclass, so EditProc finds its object from the very first
    // message it sees.
    if (HWND edit = GetEditCtrl())
    {
        ::SetProp(edit, kComboProp, this);
        m_editProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CControlComboBox::EditProc)));
    }
}

void CControlComboBox::OnPlaced()
{
    // Creates the combo lazily if the bar had no window when the control was attached, then moves
    // it to m_rect.
    if (!m_combo)
        OnAttached();
    if (m_combo)
        ::SetWindowPos(m_combo, nullptr, m_rect.left, m_rect.top, m_rect.right - m_rect.left, 200,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CControlComboBox::EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<CControlComboBox*>(::GetProp(h, kComboProp));
    // Without the property (after WM_NCDESTROY removed it), messages go to DefWindowProc.
    WNDPROC next = self ? self->m_editProc : nullptr;
    // The original procedure gets Enter first so an open list closes and takes its lit entry. Only
    // then does OnExecute notify the owner, and 0 is returned.
    if (self && message == WM_KEYDOWN && wParam == VK_RETURN)
    {
        // The box has Enter first: an open list closes, its lit entry taken; then the search.
        if (next)
            ::CallWindowProc(next, h, message, wParam, lParam);
        self->OnExecute();
        return 0;
    }
    // The carriage return that Enter produces next is swallowed, so the edit field never handles
    // it.
    if (self && message == WM_CHAR && wParam == u'\r')
        return 0;
    // The property is removed on the final message; next was read earlier, so that message still
    // reaches the original procedure.
    if (message == WM_NCDESTROY && self)
        ::RemoveProp(h, kComboProp);
    return next ? ::CallWindowProc(next, h, message, wParam, lParam) : ::DefWindowProc(h, message, wParam, lParam);
}

void CControlComboBox::OnExecute()
{
    // The notification goes to the bar's owner, not its parent; without an owner nothing is sent.
    CWnd* owner = m_parent ? m_parent->GetOwner() : nullptr;
    if (!owner)
        return;
    NMBARCONTROL nm{};
    nm.hdr.hwndFrom = m_parent->GetSafeHwnd();
    nm.hdr.idFrom = m_id;
    nm.hdr.code = CBN_XTP_EXECUTE;
    nm.control = this;
    ::SendMessage(owner->GetSafeHwnd(), WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&nm));
}

HWND CControlComboBox::GetEditCtrl() const
{
    // Walks the combo's child windows and returns the first whose class is "Edit" in any letter
    // case.
    for (HWND c = m_combo ? ::GetWindow(m_combo, GW_CHILD) : nullptr; c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        TCHAR name[16];
        if (::GetClassName(c, name, 16) && CString(name).CompareNoCase(u"Edit") == 0)
            return c;
    }
    return nullptr;
}

CString CControlComboBox::GetEditText() const
{
    if (!m_combo)
        return CString();
    // Asks for the length first, allocates room for the terminator, then shrinks the string to the
    // count actually copied.
    const int n = ::GetWindowTextLength(m_combo);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    text.resize(static_cast<size_t>(::GetWindowText(m_combo, text.data(), n + 1)));
    return CString(text);
}

void CControlComboBox::SetEditText(LPCTSTR text)
{
    if (m_combo)
        ::SetWindowText(m_combo, text);
}

int CControlComboBox::InsertString(int index, LPCTSTR text)
{
    // An index of -1 appends; the result is the new item's index, or CB_ERR when there is no combo
    // window.
    return m_combo ? static_cast<int>(::SendMessage(m_combo, CB_INSERTSTRING, static_cast<WPARAM>(index),
                                                    reinterpret_cast<LPARAM>(text)))
                   : CB_ERR;
}

int CControlComboBox::FindStringExact(int startAfter, LPCTSTR text) const
{
    return m_combo ? static_cast<int>(::SendMessage(m_combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter),
                                                    reinterpret_cast<LPARAM>(text)))
                   : CB_ERR;
}

int CControlComboBox::GetCount() const
{
    return m_combo ? static_cast<int>(::SendMessage(m_combo, CB_GETCOUNT, 0, 0)) : 0;
}

int CControlComboBox::GetCurSel() const
{
    return m_combo ? static_cast<int>(::SendMessage(m_combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
}

int CControlComboBox::SetCurSel(int index)
{
    return m_combo ? static_cast<int>(::SendMessage(m_combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0)) : CB_ERR;
}

CString CControlComboBox::GetLBText(int index) const
{
    if (!m_combo)
        return CString();
    const LRESULT n = ::SendMessage(m_combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_ERR (negative) for a bad index gives an empty string.
    if (n < 0)
        return CString();
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    ::SendMessage(m_combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return CString(text);
}

void CControlComboBox::SelectAllEditText()
{
    // The selection runs from 0 to -1, which means to the end of the text; EM_SCROLLCARET then
    // brings the caret into view in the edit field.
    if (m_combo)
        ::SendMessage(m_combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    if (HWND edit = GetEditCtrl())
        ::SendMessage(edit, EM_SCROLLCARET, 0, 0);
}
