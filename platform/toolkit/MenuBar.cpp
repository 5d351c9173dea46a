// The menu bar.

#include "platform/toolkit/MenuBar.h"

#include "platform/toolkit/CommandBars.h"

#include <cwctype>
#include <vector>

CMenuBar::~CMenuBar()
{
    if (m_menu)
        ::DestroyMenu(m_menu);
}

BOOL CMenuBar::LoadMenu(UINT menuId)
{
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(menuId));
    if (!menu)
        return FALSE;
    if (m_menu)
        ::DestroyMenu(m_menu);
    m_menu = menu;
    RemoveAll();
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, CCommandBars::GetPaintManager()->GetRegularFont());
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    {
        TCHAR text[256];
        ::GetMenuString(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        auto c = std::make_unique<CBarControl>(0, xtpControlPopup);
        c->SetCaption(text);
        RECT r{0, 0, 0, 0};
        DrawText(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
        c->SetWidth(r.right - r.left + 14);
        Add(std::move(c));
    }
    SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    RECT r;
    GetClientRect(&r);
    SendMessage(WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
    return TRUE;
}

int CMenuBar::FindMnemonic(TCHAR letter) const
{
    const auto wanted = std::towlower(static_cast<wint_t>(letter));
    for (int i = 0; i < GetControlCount(); ++i)
    {
        const CString caption = GetControl(i)->GetCaption();
        const int amp = caption.Find(u'&');
        if (amp >= 0 && amp + 1 < caption.GetLength() &&
            std::towlower(static_cast<wint_t>(caption[amp + 1])) == wanted)
            return i;
    }
    return -1;
}

void CMenuBar::SetKeyboardMode(BOOL on)
{
    m_keyboardMode = on;
    SetHot(on ? 0 : -1);
}

void CMenuBar::OnControlPressed(int index)
{
    TrackPopup(index);
}

UINT CMenuBar::TrackPopup(int index, int lit)
{
    const int n = GetControlCount();
    if (!m_menu || n == 0 || m_tracking)
        return 0;
    m_tracking = TRUE;
    UINT chosen = 0;
    bool escaped = false;
    CWnd* owner = GetOwner();
    HWND ownerWnd = owner ? owner->GetSafeHwnd() : m_hWnd;
    for (;;)
    {
        HMENU sub = ::GetSubMenu(m_menu, index);
        if (!sub)
            break;
        SetHot(index);
        const RECT r = GetControl(index)->GetRect();
        POINT at{r.left, r.bottom};
        ClientToScreen(m_hWnd, &at);
        std::vector<RECT> items;
        for (int i = 0; i < n; ++i)
        {
            RECT r = GetControl(i)->GetRect();
            MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
            items.push_back(r);
        }
        gf::ui::MenuBarEnd end;
        chosen = gf::ui::TrackMenuBarPopup(sub, at.x, at.y, ownerWnd, &end, &items, index, lit);
        escaped = end.escaped;
        if (!end.step)
            break;
        index = (index + end.step + n) % n;
        // The keyboard lights the first item of the neighbour it opens; the mouse does not.
        lit = end.byKey ? 1 : 0;
    }
    m_tracking = FALSE;
    // Escape closes the pop-up alone: its title stays lit for the keys.
    m_keyboardMode = escaped && !chosen;
    SetHot(m_keyboardMode ? index : -1);
    // The item goes dark on the screen now, not when the queue is next idle: the command may
    // run a dialog whose loop never is (the user's input coming on until it closes), and an
    // item left lit through it would not light up again as the pointer comes back over it.
    ::UpdateWindow(m_hWnd);
    if (chosen && ::IsWindow(ownerWnd))
        ::SendMessage(ownerWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen;
}

BOOL CMenuBar::OnModeKey(UINT vk)
{
    if (!m_keyboardMode)
        return FALSE;
    const int n = GetControlCount();
    switch (vk)
    {
    case VK_LEFT:
        SetHot((std::max(m_hot, 0) - 1 + n) % n);
        return TRUE;
    case VK_RIGHT:
        SetHot((std::max(m_hot, 0) + 1) % n);
        return TRUE;
    case VK_HOME:
        SetHot(0);
        return TRUE;
    case VK_END:
        SetHot(n - 1);
        return TRUE;
    case VK_DOWN:
    case VK_RETURN:
    case VK_UP:
        TrackPopup(std::max(m_hot, 0), 1);
        return TRUE;
    case VK_ESCAPE:
    case VK_MENU:
        SetKeyboardMode(FALSE);
        return TRUE;
    default:
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        {
            const int i = FindMnemonic(static_cast<TCHAR>(vk));
            if (i >= 0)
                TrackPopup(i, 1);
            return TRUE;
        }
        return FALSE;
    }
}
