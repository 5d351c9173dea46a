// The standard control "ComboBox": a drop-down list, with an edit field
// (CBS_DROPDOWN) or without (CBS_DROPDOWNLIST). The items live in a list box
// that pops up below the field.

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"

#include <algorithm>
#include <string>

namespace
{
using gf::ui::detail::NotifyParent;
using gf::ui::detail::StyleOf;

const char16_t kCombo[] = u"GfComboBox";
constexpr int kEditId = 1001;

struct ComboState
{
    HWND list = nullptr; // the pop-up list, owned by the combo box
    HWND edit = nullptr; // CBS_DROPDOWN only
    int dropHeight = 100;
    HFONT font = nullptr;
    bool settingText = false; // the combo box itself writes the edit field
    int dropSel = -1;         // the choice when the list opened: Escape goes back to it
    // The edit field's text and selection when the list opened: Escape leaves them so.
    std::u16string dropText;
    DWORD dropEditSel = 0;
};

// The height of the field; a combo box's own height beyond it is its dropped list's.
constexpr int kFieldHeight = 21;

UINT Kind(HWND h)
{
    return static_cast<UINT>(StyleOf(h) & 3);
}

int Selected(const ComboState& s)
{
    return static_cast<int>(SendMessage(s.list, LB_GETCURSEL, 0, 0));
}

std::u16string ItemText(const ComboState& s, int index)
{
    const auto n = SendMessage(s.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return {};
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    SendMessage(s.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

// Shows the selected item in the field.
// The edit field's text, written without the notifications of typing.
LRESULT SetFieldText(ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    s.settingText = true;
    const LRESULT r = SendMessage(s.edit, message, wParam, lParam);
    s.settingText = false;
    return r;
}

void ShowSelection(HWND h, ComboState& s)
{
    if (s.edit)
    {
        const std::u16string text = ItemText(s, Selected(s));
        SetFieldText(s, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    InvalidateRect(h, nullptr, TRUE);
}

bool Dropped(const ComboState& s)
{
    return IsWindowVisible(s.list) != FALSE;
}

std::u16string FieldText(const ComboState& s)
{
    const auto n = SendMessage(s.edit, WM_GETTEXTLENGTH, 0, 0);
    std::u16string text(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, u'\0');
    text.resize(static_cast<size_t>(
        SendMessage(s.edit, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void Drop(HWND h, ComboState& s, bool down)
{
    if (down == Dropped(s))
        return;
    if (down)
    {
        s.dropSel = Selected(s);
        if (s.edit)
        {
            s.dropText = FieldText(s);
            s.dropEditSel = static_cast<DWORD>(SendMessage(s.edit, EM_GETSEL, 0, 0));
        }
        NotifyParent(h, CBN_DROPDOWN);
        RECT r;
        GetWindowRect(h, &r);
        SetWindowPos(s.list, HWND_TOP, r.left, r.bottom, r.right - r.left, s.dropHeight, SWP_NOACTIVATE);
        // The list opens at its choice, or at its first item.
        SendMessage(s.list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(s.dropSel, 0)), 0);
        ShowWindow(s.list, SW_SHOWNOACTIVATE);
    }
    else
    {
        ShowWindow(s.list, SW_HIDE);
        NotifyParent(h, CBN_CLOSEUP);
    }
    // The field lights its choice only while the list is closed.
    InvalidateRect(h, nullptr, TRUE);
}

void Select(HWND h, ComboState& s, int index, bool notify)
{
    if (index == Selected(s))
        return;
    SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowSelection(h, s);
    if (notify)
        NotifyParent(h, CBN_SELCHANGE);
}

// The open list closes: with `take` the lit entry becomes the choice, else the choice
// from before it opened comes back; an edit field then keeps the text it had then (what
// the user typed, which need not be the choice).
void CloseUp(HWND h, ComboState& s, bool take)
{
    if (!Dropped(s))
        return;
    const int before = s.dropSel;
    if (!take)
    {
        SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(before), 0);
        if (!s.edit)
            ShowSelection(h, s);
        else if (FieldText(s) != s.dropText)
        {
            SetFieldText(s, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.dropText.c_str()));
            SendMessage(s.edit, EM_SETSEL, LOWORD(s.dropEditSel), HIWORD(s.dropEditSel));
        }
    }
    Drop(h, s, false);
    if (take && Selected(s) != before)
    {
        NotifyParent(h, CBN_SELCHANGE);
        NotifyParent(h, CBN_SELENDOK);
    }
    else if (!take)
        NotifyParent(h, CBN_SELENDCANCEL);
}

// Alt+Down, Alt+Up and F4 open the list, or close it taking the lit entry.
bool IsDropKey(UINT message, WPARAM vk)
{
    if (vk == VK_F4)
        return message == WM_KEYDOWN;
    if (vk != VK_DOWN && vk != VK_UP)
        return false;
    return message == WM_SYSKEYDOWN || (message == WM_KEYDOWN && GetKeyState(VK_MENU) < 0);
}

// Keys that reach the combo box (or its edit field); true when used.
bool ComboKey(HWND h, ComboState& s, UINT message, WPARAM vk)
{
    if (IsDropKey(message, vk))
    {
        if (Dropped(s))
            CloseUp(h, s, true);
        else
            Drop(h, s, true);
        return true;
    }
    if (message != WM_KEYDOWN)
        return false;
    const bool open = Dropped(s);
    if (vk == VK_RETURN || vk == VK_ESCAPE)
    {
        CloseUp(h, s, vk == VK_RETURN);
        return open;
    }
    // An edit field keeps its own Left, Right, Home and End.
    if (s.edit && vk != VK_UP && vk != VK_DOWN)
        return false;
    const int count = static_cast<int>(SendMessage(s.list, LB_GETCOUNT, 0, 0));
    const std::optional<int> target = gf::ui::detail::ListKeyTarget(vk, Selected(s), count, -1);
    if (!target)
        return false;
    if (count == 0)
        return true;
    const int to = *target;
    if (open)
    {
        // In the open list the keys light an entry; Enter makes it the choice.
        SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
        ShowSelection(h, s);
    }
    else
        Select(h, s, to, true);
    return true;
}

// While the list is open, Enter and Escape are the list's, not the dialog's.
LRESULT DialogCode(const ComboState& s, LRESULT code, LPARAM lParam)
{
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && Dropped(s) && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
    return code;
}

const char16_t kEditProc[] = u"GfComboEditProc";

// The edit field of a CBS_DROPDOWN box hands the list's keys to its combo box.
LRESULT ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto old = reinterpret_cast<WNDPROC>(GetProp(edit, kEditProc));
    HWND combo = GetParent(edit);
    auto* s = combo ? static_cast<ComboState*>(GetProp(combo, kCombo)) : nullptr;
    if (s && s->edit == edit)
    {
        if (message == WM_GETDLGCODE)
            return DialogCode(*s, CallWindowProc(old, edit, message, wParam, lParam), lParam);
        if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) &&
            (IsDropKey(message, wParam) || wParam == VK_UP || wParam == VK_DOWN ||
             ((wParam == VK_RETURN || wParam == VK_ESCAPE) && Dropped(*s))) &&
            ComboKey(combo, *s, message, wParam))
            return 0;
        if (message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE) && !Dropped(*s))
            return 0;
        // The list does not stay open behind the focus; what it lit is taken.
        if (message == WM_KILLFOCUS && reinterpret_cast<HWND>(wParam) != combo &&
            reinterpret_cast<HWND>(wParam) != s->list)
            CloseUp(combo, *s, true);
    }
    if (message == WM_NCDESTROY)
        RemoveProp(edit, kEditProc);
    return old ? CallWindowProc(old, edit, message, wParam, lParam) : DefWindowProc(edit, message, wParam, lParam);
}

void Paint(HWND h, ComboState& s, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    gf::ui::detail::ParentColours colours(h, dc, WM_CTLCOLOREDIT, RGB(0, 0, 0),
                                          s.edit ? RGB(255, 255, 255) : RGB(225, 225, 225));
    colours.Fill(dc, r);
    HBRUSH frame = CreateSolidBrush(RGB(122, 122, 122));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    if (!s.edit)
    {
        const std::u16string text = ItemText(s, Selected(s));
        HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        if (!IsWindowEnabled(h))
            SetTextColor(dc, RGB(109, 109, 109));
        RECT t{r.left + 3, r.top, r.right - r.bottom, r.bottom};
        // With the focus (and the list closed) the choice is lit, as a list lights its item.
        if (GetFocus() == h && !Dropped(s) && IsWindowEnabled(h))
        {
            RECT lit{r.left + 2, r.top + 2, r.right - r.bottom, r.bottom - 2};
            HBRUSH hl = CreateSolidBrush(RGB(0, 120, 215));
            FillRect(dc, &lit, hl);
            DeleteObject(hl);
            SetTextColor(dc, RGB(255, 255, 255));
        }
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (old)
            SelectObject(dc, old);
    }
    // The drop button: a small down arrow.
    const int cx = r.right - r.bottom / 2;
    const int cy = r.bottom / 2;
    HBRUSH arrow = CreateSolidBrush(RGB(0, 0, 0));
    for (int i = 0; i < 3; ++i)
    {
        RECT line{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
        FillRect(dc, &line, arrow);
    }
    DeleteObject(arrow);
}

// Messages that go to the list unchanged apart from their number.
UINT ListMessage(UINT message)
{
    switch (message)
    {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_GETCURSEL: return LB_GETCURSEL;
    default: return 0;
    }
}

LRESULT ComboCreated(HWND h, ComboState& s, LPARAM)
{
    const LONG style = StyleOf(h);
    // With the vertical scroll style the list shows a bar while it holds more than it shows.
    DWORD listStyle = WS_POPUP | WS_BORDER | LBS_NOTIFY | (style & WS_VSCROLL);
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED | ((style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0);
    s.list = CreateWindowEx(WS_EX_TOOLWINDOW, u"ListBox", u"", listStyle, 0, 0, 10, 10, h, nullptr, nullptr,
                            nullptr);
    // The template gives the dropped height; the field itself is one line.
    RECT r;
    GetClientRect(h, &r);
    const int field = kFieldHeight;
    s.dropHeight = std::max(20, static_cast<int>(r.bottom) - field);
    SetWindowPos(h, nullptr, 0, 0, r.right, field, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (Kind(h) == CBS_DROPDOWN)
        s.edit = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 2, 2,
                                std::max(1, static_cast<int>(r.right) - field - 2), field - 4, h,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    if (s.edit)
        SetProp(s.edit, kEditProc,
                reinterpret_cast<HANDLE>(SetWindowLongPtr(s.edit, GWLP_WNDPROC,
                                                          reinterpret_cast<LONG_PTR>(&ComboEditProc))));
    return s.list ? 0 : -1;
}

LRESULT ComboMessage(HWND h, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const UINT forwarded = ListMessage(message))
    {
        const LRESULT result = SendMessage(s.list, forwarded, wParam, lParam);
        if (message == CB_DELETESTRING)
            ShowSelection(h, s);
        return result;
    }
    switch (message)
    {
    case WM_DESTROY:
        if (IsWindow(s.list))
            DestroyWindow(s.list);
        return 0;
    case WM_WINDOWPOSCHANGING:
    {
        // A height given to the box is the dropped list's: the field stays one line, so the
        // list opens right under it.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (wp && !(wp->flags & SWP_NOSIZE) && wp->cy != kFieldHeight)
        {
            s.dropHeight = std::max(20, wp->cy - kFieldHeight);
            wp->cy = kFieldHeight;
        }
        return 0;
    }
    case WM_SIZE:
        if (s.edit)
            SetWindowPos(s.edit, nullptr, 0, 0, std::max(1, LOWORD(lParam) - kFieldHeight - 2), kFieldHeight - 4,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        SendMessage(s.list, WM_SETFONT, wParam, lParam);
        if (s.edit)
            SendMessage(s.edit, WM_SETFONT, wParam, lParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (s.edit)
            return message == WM_SETTEXT ? SetFieldText(s, message, wParam, lParam)
                                         : SendMessage(s.edit, message, wParam, lParam);
        if (message == WM_SETTEXT)
            return CB_ERR;
        {
            const std::u16string text = ItemText(s, Selected(s));
            if (message == WM_GETTEXTLENGTH)
                return static_cast<LRESULT>(text.size());
            return gf::ui::detail::CopyText(text, wParam, lParam);
        }
    case CB_SETCURSEL:
    {
        const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
        SendMessage(s.list, LB_SETCURSEL, wParam, 0);
        ShowSelection(h, s);
        return index >= 0 && index < SendMessage(s.list, LB_GETCOUNT, 0, 0) ? index : CB_ERR;
    }
    case CB_SELECTSTRING:
    {
        // The first item after wParam that starts with the text becomes the selection.
        const auto found = SendMessage(s.list, LB_FINDSTRING, wParam, lParam);
        if (found == LB_ERR)
            return CB_ERR;
        SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        ShowSelection(h, s);
        return found;
    }
    case CB_RESETCONTENT:
        SendMessage(s.list, LB_RESETCONTENT, 0, 0);
        ShowSelection(h, s);
        return CB_OKAY;
    case CB_SHOWDROPDOWN:
        Drop(h, s, wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return Dropped(s);
    case CB_LIMITTEXT:
        if (!s.edit)
            return FALSE;
        SendMessage(s.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return s.edit ? SendMessage(s.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (!s.edit)
            return CB_ERR;
        SendMessage(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                    static_cast<short>(HIWORD(lParam)));
        return TRUE;
    case WM_COMMAND:
    {
        const HWND from = reinterpret_cast<HWND>(lParam);
        if (from == s.list && HIWORD(wParam) == LBN_SELCHANGE && Dropped(s))
        {
            // A pick in the list: it closes and the choice is made.
            Drop(h, s, false);
            ShowSelection(h, s);
            NotifyParent(h, CBN_SELCHANGE);
            NotifyParent(h, CBN_SELENDOK);
        }
        else if (from == s.edit && s.settingText)
            return 0;
        else if (from == s.edit && HIWORD(wParam) == EN_CHANGE)
            NotifyParent(h, CBN_EDITCHANGE);
        else if (from == s.edit && HIWORD(wParam) == EN_UPDATE)
            NotifyParent(h, CBN_EDITUPDATE);
        return 0;
    }
    case WM_GETDLGCODE:
        return DialogCode(s, DLGC_WANTARROWS | DLGC_WANTCHARS, lParam);
    case WM_LBUTTONDOWN:
        SetFocus(s.edit ? s.edit : h);
        Drop(h, s, !Dropped(s));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (ComboKey(h, s, message, wParam))
            return 0;
        return message == WM_SYSKEYDOWN ? DefWindowProc(h, message, wParam, lParam) : 0;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // The list does not stay open behind the focus; what it lit is taken.
        if (reinterpret_cast<HWND>(wParam) != s.list && reinterpret_cast<HWND>(wParam) != s.edit)
            CloseUp(h, s, true);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The edit field and the list ask the combo box; its parent decides.
        return GetParent(h) ? SendMessage(GetParent(h), message, wParam, lParam) : 0;
    default:
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
    }
}

LRESULT ComboProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    return gf::ui::detail::StateProc<ComboState>(kCombo, WM_CREATE, h, message, wParam, lParam, ComboCreated,
                                                 ComboMessage);
}
} // namespace

namespace gf::ui
{
void RegisterComboBoxClass()
{
    detail::RegisterControlClass(u"ComboBox", ComboProc);
}
} // namespace gf::ui
