// TrackPopupMenu: each open level of the menu is a top-most pop-up window; a
// loop of its own takes the keys and the mouse (captured by the outermost
// level) until an item is chosen or the menu is dismissed. Once the keys have lit
// an item, the pointer lights one only after it moves.

#include "platform/ui/Menu.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Input.h"
#include "platform/ui/MenuInternal.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <utility>

namespace
{
using gf::ui::detail::MenuItem;

const char16_t kMenuClass[] = u"#32768";
constexpr int kItemHeight = 21;
constexpr int kSeparatorHeight = 7;
constexpr int kGutter = 24; // the check-mark column
constexpr int kEdge = 3;

struct Level
{
    HMENU menu = nullptr;
    std::vector<MenuItem> items; // a copy taken when the level opened
    std::vector<RECT> rects;     // client coordinates
    HWND wnd = nullptr;
    int hot = -1;
};

struct Tracking
{
    HWND owner = nullptr;
    std::vector<Level> levels;
    HFONT font = nullptr;
    bool done = false;
    bool pressedInside = false;
    UINT chosen = 0;
    gf::ui::MenuBarEnd* barEnd = nullptr; // set while a menu bar's pop-up is tracked
    const std::vector<RECT>* barItems = nullptr; // the bar's items (screen coordinates)
    int barCurrent = -1;                         // the item whose pop-up this is
    // The keys lit the item: the pointer lights one again only once it moves from where it
    // rests (a level opening under it tells of the pointer without its having moved).
    bool pointerResting = false;
    POINT restingAt{0, 0};
};

thread_local Tracking* t_tracking = nullptr;
using gf::ui::MenuIconPainter;
MenuIconPainter g_iconPainter = nullptr;

gf::ui::MenuLook g_menuLook{RGB(242, 242, 242), RGB(150, 150, 150), RGB(242, 242, 242), RGB(0, 120, 215),
                            RGB(0, 0, 0),       RGB(255, 255, 255), RGB(109, 109, 109), RGB(200, 200, 200)};

bool Selectable(const MenuItem& it)
{
    return !(it.flags & MF_SEPARATOR);
}

bool Enabled(const MenuItem& it)
{
    return !(it.flags & (MF_GRAYED | MF_DISABLED));
}

// What the keys light: an enabled item that is no separator.
bool KeyTarget(const MenuItem& it)
{
    return Selectable(it) && Enabled(it);
}

std::u16string Label(const MenuItem& it)
{
    return it.text.substr(0, it.text.find(u'\t'));
}

std::u16string Shortcut(const MenuItem& it)
{
    const size_t tab = it.text.find(u'\t');
    return tab == std::u16string::npos ? std::u16string() : it.text.substr(tab + 1);
}

// The letter after a single '&', lower-cased; 0 when none.
char16_t Mnemonic(const MenuItem& it)
{
    const std::u16string label = Label(it);
    for (size_t i = 0; i + 1 < label.size(); ++i)
        if (label[i] == u'&')
        {
            if (label[i + 1] != u'&')
                return static_cast<char16_t>(std::towlower(label[i + 1]));
            ++i;
        }
    return 0;
}

int TextWidth(HDC dc, const std::u16string& text)
{
    RECT r{0, 0, 0, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

Level* LevelOf(HWND wnd)
{
    if (!t_tracking)
        return nullptr;
    for (Level& l : t_tracking->levels)
        if (l.wnd == wnd)
            return &l;
    return nullptr;
}

void Paint(HWND h, HDC dc)
{
    const Level* l = LevelOf(h);
    if (!l)
        return;
    RECT r;
    GetClientRect(h, &r);
    const gf::ui::MenuLook look = g_menuLook;
    HBRUSH face = CreateSolidBrush(look.face);
    FillRect(dc, &r, face);
    DeleteObject(face);
    if (look.checkColumn != look.face)
    {
        HBRUSH column = CreateSolidBrush(look.checkColumn);
        RECT c{r.left + kEdge, r.top + kEdge, r.left + kEdge + kGutter - 4, r.bottom - kEdge};
        FillRect(dc, &c, column);
        DeleteObject(column);
    }
    HBRUSH edge = CreateSolidBrush(look.frame);
    FrameRect(dc, &r, edge);
    DeleteObject(edge);
    HGDIOBJ old = SelectObject(dc, t_tracking->font);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < l->items.size(); ++i)
    {
        const MenuItem& it = l->items[i];
        RECT ir = l->rects[i];
        if (it.flags & MF_SEPARATOR)
        {
            RECT line{ir.left + kGutter, (ir.top + ir.bottom) / 2, ir.right - 2, (ir.top + ir.bottom) / 2 + 1};
            HBRUSH b = CreateSolidBrush(look.separator);
            FillRect(dc, &line, b);
            DeleteObject(b);
            continue;
        }
        const bool hot = static_cast<int>(i) == l->hot;
        if (hot)
        {
            HBRUSH b = CreateSolidBrush(Enabled(it) ? look.highlight : look.separator);
            FillRect(dc, &ir, b);
            DeleteObject(b);
        }
        const COLORREF ink = !Enabled(it) ? look.disabledText : hot ? look.highlightText : look.text;
        SetTextColor(dc, ink);
        MenuIconPainter iconPainter = g_iconPainter;
        if (!(it.flags & MF_CHECKED) && !it.sub && iconPainter)
            iconPainter(it.id, dc, ir.left + (kGutter - 16) / 2, (ir.top + ir.bottom - 15) / 2, Enabled(it));
        if (it.flags & MF_CHECKED)
        {
            // A check mark: two strokes in the gutter.
            HBRUSH b = CreateSolidBrush(ink);
            const int cx = ir.left + kGutter / 2 - 4;
            const int cy = (ir.top + ir.bottom) / 2;
            for (int k = 0; k < 3; ++k)
            {
                RECT p{cx + k, cy - 1 + k, cx + k + 1, cy + 1 + k};
                FillRect(dc, &p, b);
            }
            for (int k = 0; k < 5; ++k)
            {
                RECT p{cx + 3 + k, cy + 1 - k, cx + 4 + k, cy + 3 - k};
                FillRect(dc, &p, b);
            }
            DeleteObject(b);
        }
        RECT text{ir.left + kGutter, ir.top, ir.right - 16, ir.bottom};
        const std::u16string label = Label(it);
        DrawText(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        const std::u16string keys = Shortcut(it);
        if (!keys.empty())
            DrawText(dc, keys.c_str(), static_cast<int>(keys.size()), &text,
                     DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (it.sub)
        {
            HBRUSH b = CreateSolidBrush(ink);
            const int ax = ir.right - 10;
            const int ay = (ir.top + ir.bottom) / 2;
            for (int k = 0; k < 4; ++k)
            {
                RECT p{ax + k, ay - 3 + k, ax + k + 1, ay + 4 - k};
                FillRect(dc, &p, b);
            }
            DeleteObject(b);
        }
    }
    SelectObject(dc, old);
}

LRESULT MenuWndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { Paint(h, dc); });
    }
}

void RegisterMenuClass()
{
    WNDCLASS wc{};
    if (GetClassInfo(nullptr, kMenuClass, &wc))
        return;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = MenuWndProc;
    wc.lpszClassName = kMenuClass;
    RegisterClass(&wc);
}

// Opens a level for menu with its top-left corner at (x, y), or its right edge
// at x with TPM_RIGHTALIGN (and likewise for the other alignments).
void Open(Tracking& t, HMENU menu, int position, int x, int y, UINT flags)
{
    auto data = gf::ui::detail::Menu(menu);
    if (!data)
        return;
    SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, FALSE));
    data = gf::ui::detail::Menu(menu); // the owner may have changed or destroyed it
    if (!data || data->items.empty())
        return;
    Level l;
    l.menu = menu;
    l.items = data->items;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, t.font);
    int width = 100;
    for (const MenuItem& it : l.items)
    {
        const std::u16string keys = Shortcut(it);
        width = std::max(width, kGutter + TextWidth(dc, Label(it)) + (keys.empty() ? 0 : 24 + TextWidth(dc, keys)) +
                                    24);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    int top = kEdge;
    for (const MenuItem& it : l.items)
    {
        const int h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        l.rects.push_back(RECT{kEdge, top, width - kEdge, top + h});
        top += h;
    }
    const int height = top + kEdge;
    if (flags & TPM_RIGHTALIGN)
        x -= width;
    else if (flags & TPM_CENTERALIGN)
        x -= width / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= height;
    else if (flags & TPM_VCENTERALIGN)
        y -= height / 2;
    // Kept on the screen.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
    l.wnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, u"", WS_POPUP, x, y, width, height,
                           t.owner, nullptr, nullptr, nullptr);
    if (!l.wnd)
        return;
    t.levels.push_back(std::move(l));
    ShowWindow(t.levels.back().wnd, SW_SHOWNOACTIVATE);
}

void CloseFrom(Tracking& t, size_t depth)
{
    while (t.levels.size() > depth)
    {
        DestroyWindow(t.levels.back().wnd);
        t.levels.pop_back();
    }
}

void SetHot(Level& l, int hot)
{
    if (l.hot == hot)
        return;
    l.hot = hot;
    InvalidateRect(l.wnd, nullptr, TRUE);
}

// Lights the first (from 1) or the last (from -1) item the keys can reach.
void LightEnd(Level& l, int from)
{
    const int n = static_cast<int>(l.items.size());
    for (int k = 0; k < n; ++k)
    {
        const int i = from > 0 ? k : n - 1 - k;
        if (KeyTarget(l.items[static_cast<size_t>(i)]))
        {
            SetHot(l, i);
            return;
        }
    }
}

// Opens the hot item's sub-menu beside it; with a key the first item is hot.
void OpenSub(Tracking& t, size_t depth, bool byKey)
{
    Level& l = t.levels[depth];
    if (l.hot < 0)
        return;
    const MenuItem& it = l.items[static_cast<size_t>(l.hot)];
    if (!it.sub || !Enabled(it))
        return;
    if (t.levels.size() > depth + 1 && t.levels[depth + 1].menu == it.sub)
        return;
    CloseFrom(t, depth + 1);
    RECT wr;
    GetWindowRect(l.wnd, &wr);
    const RECT ir = l.rects[static_cast<size_t>(l.hot)];
    Open(t, it.sub, l.hot, wr.right - 2, wr.top + ir.top - kEdge, 0);
    if (byKey && t.levels.size() > depth + 1)
        LightEnd(t.levels[depth + 1], 1);
}

// Chooses the hot item of the deepest level: a command ends the menu, a sub-menu opens.
void Activate(Tracking& t, size_t depth, bool byKey)
{
    Level& l = t.levels[depth];
    if (l.hot < 0)
        return;
    const MenuItem& it = l.items[static_cast<size_t>(l.hot)];
    if (it.sub)
        OpenSub(t, depth, byKey);
    else if (Selectable(it) && Enabled(it))
    {
        t.chosen = it.id;
        t.done = true;
    }
}

void Step(Level& l, int direction)
{
    const int n = static_cast<int>(l.items.size());
    int i = l.hot;
    for (int k = 0; k < n; ++k)
    {
        i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (KeyTarget(l.items[static_cast<size_t>(i)]))
        {
            SetHot(l, i);
            return;
        }
    }
}

// The keys take over what is lit from the pointer, until it moves.
void PointerRests(Tracking& t)
{
    t.pointerResting = GetCursorPos(&t.restingAt) != FALSE;
}

void Key(Tracking& t, WPARAM vk)
{
    PointerRests(t);
    const size_t depth = t.levels.size() - 1;
    Level& l = t.levels[depth];
    switch (vk)
    {
    case VK_DOWN:
        Step(l, 1);
        return;
    case VK_UP:
        Step(l, -1);
        return;
    case VK_HOME:
        LightEnd(l, 1);
        return;
    case VK_END:
        LightEnd(l, -1);
        return;
    case VK_RIGHT:
        if (t.barEnd && (l.hot < 0 || !l.items[static_cast<size_t>(l.hot)].sub ||
                         !Enabled(l.items[static_cast<size_t>(l.hot)])))
        {
            // Past the last level: the menu bar opens its next pop-up.
            t.barEnd->step = 1;
            t.barEnd->byKey = true;
            t.done = true;
            return;
        }
        OpenSub(t, depth, true);
        return;
    case VK_LEFT:
        if (depth > 0)
            CloseFrom(t, depth);
        else if (t.barEnd)
        {
            t.barEnd->step = -1;
            t.barEnd->byKey = true;
            t.done = true;
        }
        return;
    case VK_ESCAPE:
        if (depth > 0)
            CloseFrom(t, depth);
        else
        {
            if (t.barEnd)
                t.barEnd->escaped = true;
            t.done = true;
        }
        return;
    case VK_RETURN:
        Activate(t, depth, true);
        return;
    default:
        break;
    }
    // A letter or digit picks the item it underlines.
    if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
        return;
    const char16_t wanted = static_cast<char16_t>(std::towlower(static_cast<wint_t>(vk)));
    std::vector<int> matches;
    for (size_t i = 0; i < l.items.size(); ++i)
        if (KeyTarget(l.items[i]) && Mnemonic(l.items[i]) == wanted)
            matches.push_back(static_cast<int>(i));
    if (matches.empty())
        return;
    auto next = std::upper_bound(matches.begin(), matches.end(), l.hot);
    SetHot(l, next == matches.end() ? matches.front() : *next);
    if (matches.size() == 1)
        Activate(t, depth, true);
}

// The level and item under a screen point; depth -1 outside every level.
void HitTest(const Tracking& t, POINT screen, int* depth, int* item)
{
    *depth = -1;
    *item = -1;
    for (int d = static_cast<int>(t.levels.size()) - 1; d >= 0; --d)
    {
        const Level& l = t.levels[static_cast<size_t>(d)];
        RECT wr;
        GetWindowRect(l.wnd, &wr);
        if (screen.x < wr.left || screen.x >= wr.right || screen.y < wr.top || screen.y >= wr.bottom)
            continue;
        *depth = d;
        const POINT p{screen.x - wr.left, screen.y - wr.top};
        for (size_t i = 0; i < l.rects.size(); ++i)
        {
            const RECT& r = l.rects[i];
            if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom && Selectable(l.items[i]))
                *item = static_cast<int>(i);
        }
        return;
    }
}

void Mouse(Tracking& t, const MSG& msg)
{
    POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ClientToScreen(msg.hwnd, &screen);
    int depth = -1;
    int item = -1;
    HitTest(t, screen, &depth, &item);
    switch (msg.message)
    {
    case WM_MOUSEMOVE:
        if (t.pointerResting)
        {
            // The pointer itself, not the message's point: a window the pointer left hears of
            // the mouse far away, and the level that opened under it of the point it rests at.
            POINT now{0, 0};
            GetCursorPos(&now);
            if (now.x == t.restingAt.x && now.y == t.restingAt.y)
                return;
            t.pointerResting = false;
        }
        if (depth < 0 && t.barEnd && t.barItems)
        {
            // Over another item of the menu bar: that item's pop-up takes over.
            for (size_t i = 0; i < t.barItems->size(); ++i)
            {
                const RECT& r = (*t.barItems)[i];
                if (static_cast<int>(i) != t.barCurrent && screen.x >= r.left && screen.x < r.right &&
                    screen.y >= r.top && screen.y < r.bottom)
                {
                    t.barEnd->step = static_cast<int>(i) - t.barCurrent;
                    t.done = true;
                    return;
                }
            }
        }
        if (depth < 0)
            return;
        SetHot(t.levels[static_cast<size_t>(depth)], item);
        if (item >= 0 && t.levels[static_cast<size_t>(depth)].items[static_cast<size_t>(item)].sub)
            OpenSub(t, static_cast<size_t>(depth), false);
        else if (item >= 0)
            CloseFrom(t, static_cast<size_t>(depth) + 1);
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (depth < 0)
        {
            t.done = true; // a click elsewhere dismisses the menu
            return;
        }
        t.pressedInside = true;
        SetHot(t.levels[static_cast<size_t>(depth)], item);
        if (item >= 0)
            OpenSub(t, static_cast<size_t>(depth), false);
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // The release of the click that opened the menu chooses nothing.
        if (depth >= 0 && item >= 0 && t.pressedInside)
        {
            SetHot(t.levels[static_cast<size_t>(depth)], item);
            Activate(t, static_cast<size_t>(depth), false);
        }
        return;
    default:
        return;
    }
}
} // namespace

namespace
{
// Handed from TrackMenuBarPopup to the tracking it starts.
thread_local gf::ui::MenuBarEnd* t_nextBarEnd = nullptr;
thread_local const std::vector<RECT>* t_nextBarItems = nullptr;
thread_local int t_nextBarCurrent = -1;
thread_local int t_nextLit = 0;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!IsMenu(menu) || !IsWindow(owner) || t_tracking)
        return FALSE;
    RegisterMenuClass();
    Tracking t;
    t.owner = owner;
    t.barEnd = std::exchange(t_nextBarEnd, nullptr);
    t.barItems = std::exchange(t_nextBarItems, nullptr);
    t.barCurrent = std::exchange(t_nextBarCurrent, -1);
    const int lit = std::exchange(t_nextLit, 0);
    t.font = CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Sans Serif");
    t_tracking = &t;
    SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    Open(t, menu, 0, x, y, flags);
    if (lit && !t.levels.empty())
    {
        LightEnd(t.levels.front(), lit);
        PointerRests(t);
    }
    bool quit = false;
    int quitCode = 0;
    if (!t.levels.empty())
        SetCapture(t.levels.front().wnd);
    MSG msg;
    while (!t.done && !t.levels.empty() && IsWindow(owner))
    {
        if (GetMessage(&msg, nullptr, 0, 0) <= 0)
        {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        {
            Key(t, msg.wParam);
            // The key that chose the item is the menu's to its release: the window its
            // command opens must not take its character for an answer.
            if (t.chosen)
                gf::ui::SpendKeystroke(msg);
            continue;
        }
        if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST))
            continue;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL)
        {
            Mouse(t, msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (!t.levels.empty() && GetCapture() == t.levels.front().wnd)
        ReleaseCapture();
    CloseFrom(t, 0);
    t_tracking = nullptr;
    DeleteObject(t.font);
    if (IsWindow(owner))
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    if (quit)
        PostQuitMessage(quitCode);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(t.chosen);
    if (t.chosen && !(flags & TPM_NONOTIFY) && IsWindow(owner))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    return TRUE;
}

BOOL EndMenu()
{
    if (!t_tracking)
        return FALSE;
    t_tracking->done = true;
    PostMessage(nullptr, WM_NULL, 0, 0);
    return TRUE;
}

namespace gf::ui
{
void SetMenuLook(const MenuLook& look)
{
    g_menuLook = look;
}

MenuLook GetMenuLook()
{
    return g_menuLook;
}

void SetMenuIconPainter(MenuIconPainter painter)
{
    g_iconPainter = painter;
}

UINT TrackMenuBarPopup(HMENU menu, int x, int y, HWND owner, MenuBarEnd* end, const std::vector<RECT>* barItems,
                       int current, int lit)
{
    MenuBarEnd ended;
    t_nextBarEnd = &ended;
    t_nextBarItems = barItems;
    t_nextBarCurrent = current;
    t_nextLit = lit;
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, x, y, 0, owner, nullptr));
    t_nextBarEnd = nullptr;
    t_nextBarItems = nullptr;
    t_nextBarCurrent = -1;
    t_nextLit = 0;
    if (end)
        *end = ended;
    return chosen;
}

HWND TrackedMenuWindow(int depth)
{
    if (!t_tracking || depth < 0 || depth >= static_cast<int>(t_tracking->levels.size()))
        return nullptr;
    return t_tracking->levels[static_cast<size_t>(depth)].wnd;
}
} // namespace gf::ui
