// Dialog windows made from templates, modal loops and keyboard navigation.

#include "platform/ui/Dialog.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Input.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/Paint.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char16_t kDialogClass[] = u"#32770";
const char16_t kProc[] = u"GfDlgProc";
const char16_t kEnded[] = u"GfDlgEnded";
const char16_t kResult[] = u"GfDlgResult";
const char16_t kDefId[] = u"GfDlgDefId";
const char16_t kDialogFont[] = u"GfDlgFont";
// A font given with WM_SETFONT: the caller's, not freed with the dialog.
const char16_t kDialogGivenFont[] = u"GfDlgGivenFont";
// The control that had the focus when the dialog was last deactivated.
const char16_t kSavedFocus[] = u"GfDlgSavedFocus";
const char16_t kUnits[] = u"GfDlgUnits";
// The push button that took the focus from one hidden or disabled under it: not the
// default, until the user moves the focus himself.
const char16_t kHandedFocus[] = u"GfDlgHandedFocus";

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    const long long q = (p < 0 ? p - c / 2 : p + c / 2) / c;
    return static_cast<int>(q);
}

HANDLE AsHandle(uintptr_t v)
{
    return reinterpret_cast<HANDLE>(v);
}

uintptr_t PropValue(HWND h, const char16_t* name)
{
    return reinterpret_cast<uintptr_t>(GetProp(h, name));
}

LONG Style(HWND h)
{
    return GetWindowLong(h, GWL_STYLE);
}

HFONT MakeFont(const char16_t* face, int pointSize)
{
    return CreateFont(-MulDiv(pointSize, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                      0, 0, face);
}

SIZE DialogUnits(HWND dlg)
{
    const uintptr_t v = PropValue(dlg, kUnits);
    if (!v)
        return gf::ui::DialogBaseUnits(u"MS Sans Serif", 8);
    return SIZE{static_cast<LONG>(v & 0xFFFF), static_cast<LONG>(v >> 16)};
}

RECT ToPixels(SIZE units, short x, short y, short cx, short cy)
{
    const int l = MulDiv(x, units.cx, 4);
    const int t = MulDiv(y, units.cy, 8);
    return RECT{l, t, l + MulDiv(cx, units.cx, 4), t + MulDiv(cy, units.cy, 8)};
}

LRESULT DialogClassProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetProp(dlg, kProc));
    if (proc)
    {
        const INT_PTR handled = proc(dlg, message, wParam, lParam);
        // WM_INITDIALOG answers whether the dialog should set the focus; the
        // colour messages answer with a brush.
        if (message == WM_INITDIALOG || (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC))
            return handled;
        if (handled)
            return TRUE;
    }
    return DefDlgProc(dlg, message, wParam, lParam);
}

void RegisterDialogClass()
{
    WNDCLASS wc{};
    if (GetClassInfo(nullptr, kDialogClass, &wc))
        return;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
}

bool IsTabCandidate(HWND h)
{
    const LONG s = Style(h);
    return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

bool IsPushButton(UINT code)
{
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

bool IsDialogWindow(HWND h)
{
    char16_t name[16] = {};
    GetClassName(h, name, 16);
    return std::u16string(name) == kDialogClass;
}

// A button the keys may press: shown and enabled.
bool CanPress(HWND item)
{
    return IsWindowVisible(item) && IsWindowEnabled(item);
}

// The dialog's direct child that holds hwnd (hwnd itself for a direct child).
HWND DirectChild(HWND dlg, HWND hwnd)
{
    while (hwnd && GetParent(hwnd) != dlg)
        hwnd = GetParent(hwnd);
    return hwnd;
}

// The dialog moves the focus to a control; an edit's whole text is selected, so that
// typing replaces it.
void FocusItem(HWND h)
{
    SetFocus(h);
    if (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(h, EM_SETSEL, 0, -1);
}

void Press(HWND dlg, int id)
{
    HWND item = GetDlgItem(dlg, id);
    if (item && !IsWindowEnabled(item))
        return;
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item));
}

// Enter: the focused push button when it is the one to press, else the default button
// (IDOK without one); a default button that is hidden or disabled is never pressed.
void PressEnter(HWND dlg, HWND focus, UINT code)
{
    const bool handed = focus && reinterpret_cast<HWND>(GetProp(dlg, kHandedFocus)) == focus;
    if (focus && IsPushButton(code) && !handed && CanPress(focus))
    {
        Press(dlg, GetDlgCtrlID(focus));
        return;
    }
    const LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
    const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND item = GetDlgItem(dlg, id);
    if (item && !CanPress(item))
        return;
    Press(dlg, id);
}

// Input by which the user moves the focus (or presses what he points at) ends the
// handed focus's exception.
bool MovesFocus(const MSG& msg)
{
    switch (msg.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return msg.wParam != VK_RETURN && msg.wParam != VK_SHIFT && msg.wParam != VK_CONTROL &&
               msg.wParam != VK_MENU;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

char16_t Folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

std::u16string ClassOf(HWND h)
{
    char16_t name[16] = {};
    GetClassName(h, name, 16);
    return name;
}

// A control that only names the one after it: a label or a group box.
bool IsLabel(HWND h)
{
    const std::u16string kind = ClassOf(h);
    return kind == u"Static" || (kind == u"Button" && (Style(h) & BS_TYPEMASK) == BS_GROUPBOX);
}

// The character after the single '&' of a caption ("&&" stands for '&'); 0 when none.
char16_t MnemonicOf(HWND h)
{
    const std::u16string kind = ClassOf(h);
    if (kind != u"Button" && kind != u"Static")
        return 0;
    if (kind == u"Static" && (Style(h) & SS_NOPREFIX))
        return 0;
    const std::u16string text = gf::ui::detail::TextOf(h);
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'&')
        {
            if (text[i + 1] != u'&')
                return Folded(text[i + 1]);
            ++i;
        }
    return 0;
}

// A control's mnemonic typed in the dialog: the first usable control after the focus
// whose caption underlines ch is pressed (a button) or passes the focus on (a
// label or a group box: to the next control that takes it). False when none has it. The
// rest of the keystroke is spent first: a button may open a dialog that must not hear it.
bool TakeMnemonic(HWND dlg, char16_t ch, const MSG& msg)
{
    ch = Folded(ch);
    if (!ch)
        return false;
    std::vector<HWND> controls;
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        controls.push_back(h);
    const HWND focus = DirectChild(dlg, GetFocus());
    size_t start = 0;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == focus)
            start = i + 1;
    for (size_t k = 0; k < controls.size(); ++k)
    {
        const size_t i = (start + k) % controls.size();
        HWND h = controls[i];
        if (!IsTabCandidate(h) || MnemonicOf(h) != ch)
            continue;
        gf::ui::SpendKeystroke(msg);
        if (!IsLabel(h))
        {
            const UINT code = static_cast<UINT>(SendMessage(h, WM_GETDLGCODE, 0, 0));
            if (!IsPushButton(code))
                SetFocus(h);
            SendMessage(h, BM_CLICK, 0, 0);
            return true;
        }
        for (size_t j = 1; j < controls.size(); ++j)
        {
            HWND next = controls[(i + j) % controls.size()];
            if ((Style(next) & WS_TABSTOP) && IsTabCandidate(next))
            {
                FocusItem(next);
                break;
            }
        }
        return true;
    }
    return false;
}
} // namespace

namespace gf::ui
{
bool IsDialogChild(HWND h)
{
    HWND parent = GetParent(h);
    return parent && (GetWindowLong(h, GWL_STYLE) & WS_CHILD) && IsDialogWindow(parent);
}

void PassFocusOn(HWND from)
{
    HWND parent = GetParent(from);
    if (!parent || !(GetWindowLong(from, GWL_STYLE) & WS_CHILD))
    {
        SetFocus(nullptr);
        return;
    }
    if (IsDialogWindow(parent))
    {
        HWND next = GetNextDlgTabItem(parent, from, FALSE);
        if (next && next != from && IsTabCandidate(next))
        {
            SetFocus(next);
            if (IsPushButton(static_cast<UINT>(SendMessage(next, WM_GETDLGCODE, 0, 0))))
                SetProp(parent, kHandedFocus, next);
            return;
        }
    }
    SetFocus(parent);
}

SIZE DialogBaseUnits(const char16_t* face, int pointSize)
{
    static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = GetDC(nullptr);
    HFONT font = MakeFont(face, pointSize);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32(dc, kAlphabet, 52, &extent);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}
} // namespace gf::ui

HWND CreateDialogIndirectParam(HINSTANCE, const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param)
{
    if (!tmpl)
        return nullptr;
    RegisterDialogClass();
    gf::ui::RegisterControlClasses();
    const char16_t* face = tmpl->fontFace ? tmpl->fontFace : u"MS Sans Serif";
    const int points = tmpl->fontFace ? tmpl->pointSize : 8;
    const SIZE units = gf::ui::DialogBaseUnits(face, points);
    RECT r = ToPixels(units, tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    // Shown only once the controls are there and initialised.
    const DWORD style = tmpl->style & ~WS_VISIBLE;
    const DWORD exStyle = tmpl->exStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    // The template gives the client area; the frame goes around it.
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HWND dlg = CreateWindowEx(exStyle, kDialogClass, tmpl->caption ? tmpl->caption : u"", style, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    if (!dlg)
        return nullptr;
    HFONT font = MakeFont(face, points);
    SetProp(dlg, kDialogFont, font);
    SetProp(dlg, kUnits, AsHandle(static_cast<uintptr_t>(units.cx) | (static_cast<uintptr_t>(units.cy) << 16)));
    SetProp(dlg, kProc, reinterpret_cast<HANDLE>(proc));
    for (const DialogItemTemplate& item : tmpl->items)
    {
        const RECT ir = ToPixels(units, item.x, item.y, item.cx, item.cy);
        HWND ctl = CreateWindowEx(item.exStyle, item.className, item.text ? item.text : u"", item.style | WS_CHILD,
                                  ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, dlg,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), nullptr, nullptr);
        if (!ctl)
        {
            DestroyWindow(dlg);
            return nullptr;
        }
        // Template order is z-order and tab order: each control goes below the ones before.
        SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            SetProp(dlg, kDefId, AsHandle(static_cast<uintptr_t>(item.id)));
    }
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg))
    {
        first = GetNextDlgTabItem(dlg, nullptr, FALSE);
        if (first)
            FocusItem(first);
    }
    if (IsWindow(dlg) && (tmpl->style & WS_VISIBLE))
        ShowWindow(dlg, SW_SHOW);
    return IsWindow(dlg) ? dlg : nullptr;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    if (!tmpl)
        return -1;
    // A modal dialog is owned by a top-level window.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    DialogTemplate popup = *tmpl;
    popup.style &= ~WS_CHILD;
    HWND dlg = CreateDialogIndirectParam(instance, &popup, owner, proc, param);
    if (!dlg)
        return -1;
    // The owner and the program's other windows take no input until the dialog ends.
    gf::ui::ModalRun run(dlg, owner);
    if (!PropValue(dlg, kEnded))
        ShowWindow(dlg, SW_SHOW);
    MSG msg;
    bool quit = false;
    while (IsWindow(dlg) && !PropValue(dlg, kEnded))
    {
        if (GetMessage(&msg, nullptr, 0, 0) <= 0)
        {
            quit = true;
            break;
        }
        if (!IsDialogMessage(dlg, &msg))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    INT_PTR result = -1;
    if (IsWindow(dlg) && !quit)
        result = static_cast<INT_PTR>(PropValue(dlg, kResult));
    run.End();
    if (IsWindow(dlg))
        DestroyWindow(dlg);
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
    return result;
}

BOOL EndDialog(HWND dlg, INT_PTR result)
{
    if (!IsWindow(dlg))
        return FALSE;
    SetProp(dlg, kResult, AsHandle(static_cast<uintptr_t>(result)));
    SetProp(dlg, kEnded, AsHandle(1));
    // The dialog leaves the screen, and the owner takes input again at once: a click or
    // keys that follow before the dialog's loop has seen the end reach the owner, the keys
    // the window in it that had the focus before the dialog.
    ShowWindow(dlg, SW_HIDE);
    gf::ui::EndModalRunOf(dlg);
    // Wakes the loop should it be waiting.
    PostMessage(dlg, WM_NULL, 0, 0);
    return TRUE;
}

LRESULT DefDlgProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ERASEBKGND:
    {
        RECT r;
        GetClientRect(dlg, &r);
        // The dialog's own answer to WM_CTLCOLORDLG may replace the face colour.
        HDC dc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(dlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dlg)));
        HBRUSH face = brush ? brush : CreateSolidBrush(RGB(240, 240, 240));
        FillRect(dc, &r, face);
        if (!brush)
            DeleteObject(face);
        return 1;
    }
    case WM_ACTIVATE:
        // The focus leaves with the dialog and comes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE)
        {
            HWND focus = GetFocus();
            if (focus && IsChild(dlg, focus))
                SetProp(dlg, kSavedFocus, focus);
        }
        else
        {
            HWND saved = reinterpret_cast<HWND>(GetProp(dlg, kSavedFocus));
            HWND focus = GetFocus();
            if ((!focus || !IsChild(dlg, focus)) && saved && IsWindow(saved) && IsChild(dlg, saved) &&
                IsWindowVisible(saved) && IsWindowEnabled(saved))
                SetFocus(saved);
        }
        return 0;
    case WM_SETFONT:
        SetProp(dlg, kDialogGivenFont, reinterpret_cast<HANDLE>(wParam));
        if (LOWORD(lParam))
            InvalidateRect(dlg, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        if (HANDLE given = GetProp(dlg, kDialogGivenFont))
            return reinterpret_cast<LRESULT>(given);
        return reinterpret_cast<LRESULT>(GetProp(dlg, kDialogFont));
    case DM_GETDEFID:
    {
        const uintptr_t id = PropValue(dlg, kDefId);
        return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
    {
        const int oldId = static_cast<int>(PropValue(dlg, kDefId));
        const int newId = static_cast<int>(wParam);
        // The buttons show which one is the default.
        HWND oldItem = oldId ? GetDlgItem(dlg, oldId) : nullptr;
        if (oldItem && (SendMessage(oldItem, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            SendMessage(oldItem, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        HWND newItem = newId ? GetDlgItem(dlg, newId) : nullptr;
        if (newItem && (SendMessage(newItem, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            SendMessage(newItem, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        SetProp(dlg, kDefId, AsHandle(static_cast<uintptr_t>(newId)));
        return TRUE;
    }
    case WM_CLOSE:
        Press(dlg, IDCANCEL);
        return 0;
    case WM_NCDESTROY:
        RemoveProp(dlg, kDialogGivenFont);
        if (HGDIOBJ font = RemoveProp(dlg, kDialogFont))
            DeleteObject(font);
        for (const char16_t* name : {kProc, kEnded, kResult, kDefId, kUnits, kHandedFocus})
            RemoveProp(dlg, name);
        return 0;
    default:
        return DefWindowProc(dlg, message, wParam, lParam);
    }
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous)
{
    std::vector<HWND> stops;
    HWND current = ctl ? DirectChild(dlg, ctl) : nullptr;
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    {
        if (h == current || ((Style(h) & WS_TABSTOP) && IsTabCandidate(h)))
            stops.push_back(h);
    }
    if (stops.empty())
        return nullptr;
    size_t at = stops.size();
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == current)
            at = i;
    const size_t n = stops.size();
    size_t next;
    if (at == n)
        next = previous ? n - 1 : 0;
    else
        next = previous ? (at + n - 1) % n : (at + 1) % n;
    HWND found = stops[next];
    // The current control counts only as a place to start from.
    if (found == current && !((Style(found) & WS_TABSTOP) && IsTabCandidate(found)))
        return n == 1 ? nullptr : stops[previous ? (next + n - 1) % n : (next + 1) % n];
    return found;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous)
{
    HWND current = DirectChild(dlg, ctl);
    if (!current)
        return nullptr;
    // The group starts at the last WS_GROUP control at or before ctl.
    std::vector<HWND> all;
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        all.push_back(h);
    size_t at = 0;
    while (at < all.size() && all[at] != current)
        ++at;
    if (at == all.size())
        return nullptr;
    size_t begin = at;
    while (begin > 0 && !(Style(all[begin]) & WS_GROUP))
        --begin;
    size_t end = at + 1;
    while (end < all.size() && !(Style(all[end]) & WS_GROUP))
        ++end;
    const size_t n = end - begin;
    for (size_t step = 1; step < n; ++step)
    {
        const size_t i = begin + (previous ? (at - begin + n - step) % n : (at - begin + step) % n);
        if (IsTabCandidate(all[i]))
            return all[i];
    }
    return current;
}

BOOL IsDialogMessage(HWND dlg, LPMSG msg)
{
    if (!IsWindow(dlg) || !msg || (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)))
        return FALSE;
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_CHAR;
    if (MovesFocus(*msg))
        RemoveProp(dlg, kHandedFocus);
    // Space presses the button as it comes up. A press of the same time after it is the
    // server's repeat, which no more belongs to what the button opens than the release.
    if (msg->message == WM_KEYUP && msg->wParam == VK_SPACE &&
        (SendMessage(msg->hwnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) &&
        (SendMessage(msg->hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED))
        gf::ui::SpendKeystroke(*msg);
    // Alt with a control's underlined letter presses it wherever the focus is.
    if (msg->message == WM_SYSCHAR && TakeMnemonic(dlg, static_cast<char16_t>(msg->wParam), *msg))
        return TRUE;
    if (key)
    {
        const UINT code = static_cast<UINT>(SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam,
                                                        reinterpret_cast<LPARAM>(msg)));
        const UINT vk = static_cast<UINT>(msg->wParam);
        // The letter alone does too, unless the focused control takes typed characters.
        if (msg->message == WM_CHAR && vk > u' ' && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) &&
            TakeMnemonic(dlg, static_cast<char16_t>(vk), *msg))
            return TRUE;
        const bool navigation = vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE ||
                                (msg->message == WM_KEYDOWN && vk >= VK_LEFT && vk <= VK_DOWN);
        if (navigation && !(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)))
        {
            if (msg->message == WM_CHAR)
                return TRUE; // the key went its way already
            HWND focus = GetFocus();
            if (vk == VK_TAB && !(code & DLGC_WANTTAB))
            {
                if (HWND next = GetNextDlgTabItem(dlg, focus, GetKeyState(VK_SHIFT) < 0))
                    FocusItem(next);
                return TRUE;
            }
            if (vk >= VK_LEFT && vk <= VK_DOWN && !(code & DLGC_WANTARROWS))
            {
                if (HWND next = GetNextDlgGroupItem(dlg, focus, vk == VK_LEFT || vk == VK_UP))
                {
                    SetFocus(next);
                    // A radio button says so by its code, whatever draws it: moving onto a
                    // choice selects it, as a click would.
                    const UINT nextCode = static_cast<UINT>(SendMessage(next, WM_GETDLGCODE, 0, 0));
                    if (next != focus && (nextCode & DLGC_RADIOBUTTON))
                        SendMessage(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            if (vk == VK_ESCAPE)
            {
                Press(dlg, IDCANCEL);
                return TRUE;
            }
            if (vk == VK_RETURN)
            {
                // Its release and repeats must not press what the button opens.
                gf::ui::SpendKeystroke(*msg);
                PressEnter(dlg, focus, code);
                return TRUE;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dlg, LPRECT rect)
{
    if (!IsWindow(dlg) || !rect)
        return FALSE;
    const SIZE units = DialogUnits(dlg);
    rect->left = MulDiv(rect->left, units.cx, 4);
    rect->right = MulDiv(rect->right, units.cx, 4);
    rect->top = MulDiv(rect->top, units.cy, 8);
    rect->bottom = MulDiv(rect->bottom, units.cy, 8);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dlg, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dlg, int id, LPCTSTR text)
{
    HWND item = GetDlgItem(dlg, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dlg, int id, LPTSTR buffer, int maxCount)
{
    HWND item = GetDlgItem(dlg, id);
    if (!item)
    {
        if (buffer && maxCount > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, maxCount));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned)
{
    const std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dlg, id, std::u16string(s.begin(), s.end()).c_str());
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dlg, id);
    if (!item)
        return 0;
    const int length = GetWindowTextLength(item);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowText(item, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (isSigned && i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const size_t digits = i;
    long long value = 0;
    const long long limit = isSigned ? (negative ? 2147483648LL : 2147483647LL) : 4294967295LL;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = value * 10 + (text[i] - u'0');
        if (value > limit)
            return 0;
    }
    if (i == digits)
        return 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i != text.size())
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(negative ? -value : value);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check)
{
    HWND item = GetDlgItem(dlg, id);
    if (!item)
        return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id)
{
    return static_cast<UINT>(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check)
{
    bool found = false;
    for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    {
        const int id = GetDlgCtrlID(h);
        if (id >= first && id <= last)
        {
            SendMessage(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
            found = found || id == check;
        }
    }
    return found;
}
