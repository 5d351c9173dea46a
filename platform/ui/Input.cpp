// Mouse and keyboard input: targets, double-clicks, mouse leave, capture, focus,
// key state and character translation.

#include "platform/ui/Input.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiState.h"
#include "platform/ui/Window.h"
#include "platform/threads/WaitHub.h"
#include "platform/base/Time.h"

#include <atomic>
#include <cstdlib>
#include <vector>

using namespace gf::ui;

namespace
{
using Lock = std::lock_guard<std::mutex>;

// Keys for a window whose top-level window is disabled (its owner under a modal
// dialog) are dropped, as its mouse input is.
bool TakesKeysLocked(HWND hwnd)
{
    auto win = FindWindowLocked(hwnd);
    auto top = win ? TopLevelLocked(*win) : nullptr;
    return top && IsEnabledLocked(*top);
}
std::atomic<bool> g_displayText{false};

constexpr DWORD kDoubleClickMs = 500;

struct KeyInfo
{
    BYTE vk;
    BYTE scan;
    bool extended;
    char plain;
    char shifted;
};

// US layout: virtual key, set-1 scan code, characters without and with Shift.
constexpr KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, false, 27, 27}, {'1', 0x02, false, '1', '!'}, {'2', 0x03, false, '2', '@'},
    {'3', 0x04, false, '3', '#'}, {'4', 0x05, false, '4', '$'}, {'5', 0x06, false, '5', '%'},
    {'6', 0x07, false, '6', '^'}, {'7', 0x08, false, '7', '&'}, {'8', 0x09, false, '8', '*'},
    {'9', 0x0A, false, '9', '('}, {'0', 0x0B, false, '0', ')'}, {VK_OEM_MINUS, 0x0C, false, '-', '_'},
    {VK_OEM_PLUS, 0x0D, false, '=', '+'}, {VK_BACK, 0x0E, false, 8, 8}, {VK_TAB, 0x0F, false, 9, 9},
    {'Q', 0x10, false, 'q', 'Q'}, {'W', 0x11, false, 'w', 'W'}, {'E', 0x12, false, 'e', 'E'},
    {'R', 0x13, false, 'r', 'R'}, {'T', 0x14, false, 't', 'T'}, {'Y', 0x15, false, 'y', 'Y'},
    {'U', 0x16, false, 'u', 'U'}, {'I', 0x17, false, 'i', 'I'}, {'O', 0x18, false, 'o', 'O'},
    {'P', 0x19, false, 'p', 'P'}, {VK_OEM_4, 0x1A, false, '[', '{'}, {VK_OEM_6, 0x1B, false, ']', '}'},
    {VK_RETURN, 0x1C, false, 13, 13}, {VK_LCONTROL, 0x1D, false, 0, 0}, {'A', 0x1E, false, 'a', 'A'},
    {'S', 0x1F, false, 's', 'S'}, {'D', 0x20, false, 'd', 'D'}, {'F', 0x21, false, 'f', 'F'},
    {'G', 0x22, false, 'g', 'G'}, {'H', 0x23, false, 'h', 'H'}, {'J', 0x24, false, 'j', 'J'},
    {'K', 0x25, false, 'k', 'K'}, {'L', 0x26, false, 'l', 'L'}, {VK_OEM_1, 0x27, false, ';', ':'},
    {VK_OEM_7, 0x28, false, '\'', '"'}, {VK_OEM_3, 0x29, false, '`', '~'}, {VK_LSHIFT, 0x2A, false, 0, 0},
    {VK_OEM_5, 0x2B, false, '\\', '|'}, {'Z', 0x2C, false, 'z', 'Z'}, {'X', 0x2D, false, 'x', 'X'},
    {'C', 0x2E, false, 'c', 'C'}, {'V', 0x2F, false, 'v', 'V'}, {'B', 0x30, false, 'b', 'B'},
    {'N', 0x31, false, 'n', 'N'}, {'M', 0x32, false, 'm', 'M'}, {VK_OEM_COMMA, 0x33, false, ',', '<'},
    {VK_OEM_PERIOD, 0x34, false, '.', '>'}, {VK_OEM_2, 0x35, false, '/', '?'},
    {VK_RSHIFT, 0x36, false, 0, 0}, {VK_MULTIPLY, 0x37, false, '*', '*'}, {VK_LMENU, 0x38, false, 0, 0},
    {VK_SPACE, 0x39, false, ' ', ' '}, {VK_CAPITAL, 0x3A, false, 0, 0}, {VK_F1, 0x3B, false, 0, 0},
    {VK_F2, 0x3C, false, 0, 0}, {VK_F3, 0x3D, false, 0, 0}, {VK_F4, 0x3E, false, 0, 0},
    {VK_F5, 0x3F, false, 0, 0}, {VK_F6, 0x40, false, 0, 0}, {VK_F7, 0x41, false, 0, 0},
    {VK_F8, 0x42, false, 0, 0}, {VK_F9, 0x43, false, 0, 0}, {VK_F10, 0x44, false, 0, 0},
    {VK_NUMLOCK, 0x45, false, 0, 0}, {VK_SCROLL, 0x46, false, 0, 0}, {VK_HOME, 0x47, true, 0, 0},
    {VK_UP, 0x48, true, 0, 0}, {VK_PRIOR, 0x49, true, 0, 0}, {VK_SUBTRACT, 0x4A, false, '-', '-'},
    {VK_LEFT, 0x4B, true, 0, 0}, {VK_CLEAR, 0x4C, false, 0, 0}, {VK_RIGHT, 0x4D, true, 0, 0},
    {VK_ADD, 0x4E, false, '+', '+'}, {VK_END, 0x4F, true, 0, 0}, {VK_DOWN, 0x50, true, 0, 0},
    {VK_NEXT, 0x51, true, 0, 0}, {VK_INSERT, 0x52, true, 0, 0}, {VK_DELETE, 0x53, true, 0, 0},
    {VK_F11, 0x57, false, 0, 0}, {VK_F12, 0x58, false, 0, 0}, {VK_NUMPAD7, 0x47, false, '7', '7'},
    {VK_NUMPAD8, 0x48, false, '8', '8'}, {VK_NUMPAD9, 0x49, false, '9', '9'},
    {VK_NUMPAD4, 0x4B, false, '4', '4'}, {VK_NUMPAD5, 0x4C, false, '5', '5'},
    {VK_NUMPAD6, 0x4D, false, '6', '6'}, {VK_NUMPAD1, 0x4F, false, '1', '1'},
    {VK_NUMPAD2, 0x50, false, '2', '2'}, {VK_NUMPAD3, 0x51, false, '3', '3'},
    {VK_NUMPAD0, 0x52, false, '0', '0'}, {VK_DECIMAL, 0x53, false, '.', '.'},
    {VK_DIVIDE, 0x35, true, '/', '/'}, {VK_SHIFT, 0x2A, false, 0, 0}, {VK_CONTROL, 0x1D, false, 0, 0},
    {VK_RCONTROL, 0x1D, true, 0, 0}, {VK_MENU, 0x38, false, 0, 0}, {VK_RMENU, 0x38, true, 0, 0},
    {VK_LWIN, 0x5B, true, 0, 0}, {VK_RWIN, 0x5C, true, 0, 0}, {VK_APPS, 0x5D, true, 0, 0},
};

const KeyInfo* FindVk(UINT vk)
{
    for (const KeyInfo& k : kKeys)
    {
        if (k.vk == vk)
            return &k;
    }
    return nullptr;
}

// Shift, Ctrl and Alt, which type nothing themselves.
bool IsModifier(UINT vk)
{
    switch (vk & 0xFF)
    {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return true;
    default:
        return false;
    }
}

// The generic key a left/right key also sets.
UINT GenericVk(UINT vk)
{
    switch (vk)
    {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

void SetKey(std::array<BYTE, 256>& keys, UINT vk, bool down)
{
    for (UINT k : {vk & 0xFF, GenericVk(vk & 0xFF)})
    {
        if (down && !(keys[k] & 0x80))
            keys[k] ^= 0x01;
        keys[k] = static_cast<BYTE>(down ? (keys[k] | 0x80) : (keys[k] & ~0x80));
    }
}

bool Down(const std::array<BYTE, 256>& keys, UINT vk)
{
    return (keys[vk] & 0x80) != 0;
}

WPARAM MouseKeyFlags(const std::array<BYTE, 256>& keys)
{
    WPARAM mk = 0;
    if (Down(keys, VK_LBUTTON))
        mk |= MK_LBUTTON;
    if (Down(keys, VK_RBUTTON))
        mk |= MK_RBUTTON;
    if (Down(keys, VK_MBUTTON))
        mk |= MK_MBUTTON;
    if (Down(keys, VK_SHIFT))
        mk |= MK_SHIFT;
    if (Down(keys, VK_CONTROL))
        mk |= MK_CONTROL;
    return mk;
}

// The button a mouse message is about, with down true for presses.
UINT ButtonVk(UINT message, bool& down)
{
    down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return VK_MBUTTON;
    default:
        return 0;
    }
}

bool Inside(const WindowData& w, POINT windowPt)
{
    return windowPt.x >= 0 && windowPt.y >= 0 && windowPt.x < w.Width() && windowPt.y < w.Height();
}

// The non-client message of a mouse move or button message.
UINT NonClientMessage(UINT message)
{
    return message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
}

// The character of a key in the US layout, 0 for none.
TCHAR CharFor(UINT vk, bool shift, bool caps, bool ctrl, bool alt)
{
    if (ctrl && alt)
        return 0;
    if (ctrl)
    {
        if (vk >= 'A' && vk <= 'Z')
            return static_cast<TCHAR>(vk - 'A' + 1);
        switch (vk)
        {
        case VK_OEM_4:
            return 27;
        case VK_OEM_5:
            return 28;
        case VK_OEM_6:
            return 29;
        case VK_RETURN:
            return 10;
        case VK_BACK:
            return 127;
        case VK_SPACE:
            return ' ';
        default:
            return 0;
        }
    }
    const KeyInfo* k = FindVk(vk);
    if (!k || !k->plain)
        return 0;
    bool upper = shift;
    if (vk >= 'A' && vk <= 'Z' && caps)
        upper = !upper;
    return static_cast<TCHAR>(upper ? k->shifted : k->plain);
}

struct Post
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
} // namespace

namespace gf::ui
{
bool TypesCharacter(const MSG& msg)
{
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0)
        return false;
    if (msg.message == WM_CHAR)
        return msg.wParam >= 0x20;
    if (msg.message == WM_KEYDOWN)
        return ::MapVirtualKey(static_cast<UINT>(msg.wParam), MAPVK_VK_TO_CHAR) >= 0x20;
    return false;
}

bool IsTextBoxEditingKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || !msg.hwnd || ::GetKeyState(VK_MENU) < 0)
        return false;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    bool editing = false;
    switch (msg.wParam)
    {
    case 'C':
    case 'X':
    case 'V':
    case 'A':
    case 'Z':
        editing = ctrl && !shift;
        break;
    case VK_INSERT:
        editing = ctrl != shift;
        break;
    case VK_DELETE:
        editing = shift && !ctrl;
        break;
    default:
        break;
    }
    return editing &&
           (::SendMessage(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) & DLGC_HASSETSEL);
}

void NoteRetrievedLocked(const MSG& msg)
{
    auto& keys = State().keys;
    switch (msg.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        SetKey(keys, static_cast<UINT>(msg.wParam), true);
        if (!IsModifier(static_cast<UINT>(msg.wParam)))
            State().lastKeyTaken = static_cast<UINT>(msg.wParam & 0xFF);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        SetKey(keys, static_cast<UINT>(msg.wParam), false);
        break;
    default:
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL &&
            msg.message != WM_MOUSEHWHEEL && msg.message != WM_MOUSEMOVE)
        {
            bool down;
            if (UINT vk = ButtonVk(msg.message, down))
                SetKey(keys, vk, down || msg.message == WM_LBUTTONDBLCLK || msg.message == WM_RBUTTONDBLCLK ||
                                     msg.message == WM_MBUTTONDBLCLK);
        }
        break;
    }
}

bool SpentLocked(const PostedMessage& msg)
{
    UiState& st = State();
    if (!st.spentKey)
        return false;
    const UINT vk = static_cast<UINT>(msg.wParam & 0xFF);
    bool spent = false;
    switch (msg.message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (vk == st.spentKey)
        {
            // Held on, the key repeats (and types again), a release and a press of one time
            // included (KeyInput). Pressed afresh, its release was real, or never heard, and
            // this is a keystroke of its own.
            spent = (msg.lParam & (1 << 30)) != 0;
            st.spentUp = false;
            if (spent)
                st.spentChars = true;
            else
                st.spentKey = 0;
        }
        else if (!IsModifier(vk))
        {
            st.spentChars = false; // what is typed now is that key's
            if (st.spentUp)
                st.spentKey = 0; // another key came after the release: that was real
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (vk == st.spentKey && !st.spentUp)
        {
            spent = true;
            // The press of a repeat may still follow (a server whose repeat cannot be told
            // gives a release and a press of one time): the key waits for the next key.
            st.spentUp = true;
        }
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        // A character whose key was handed over as no key is a keystroke of its own.
        if (msg.ownKey)
            st.spentChars = false;
        spent = st.spentChars && !st.spentUp;
        break;
    default:
        break;
    }
    if (spent)
        NoteRetrievedLocked(msg);
    return spent;
}

void SpendKeystroke(const MSG& msg)
{
    Lock lock(gf::wait::Mutex());
    UiState& st = State();
    UINT vk = 0;
    bool released = false;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        vk = static_cast<UINT>(msg.wParam & 0xFF);
    else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
        vk = st.lastKeyTaken;
    else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
    {
        vk = static_cast<UINT>(msg.wParam & 0xFF);
        released = true;
    }
    if (!vk || IsModifier(vk) || (!released && !Down(st.keys, vk)))
        return;
    st.spentKey = vk;
    st.spentChars = !released;
    st.spentUp = released;
    // What of the keystroke is queued already goes now; what comes later, as it comes.
    auto q = CurrentQueueLocked();
    for (auto it = q->posted.begin(); it != q->posted.end() && st.spentKey;)
    {
        if (it->toFocus && SpentLocked(*it))
            it = q->posted.erase(it);
        else
            ++it;
    }
}

namespace
{
// `movesPointer` is false for the note that the pointer left a window: the point
// given then only takes the mouse out of every window, and where the pointer is
// stays what the last real position said.
void DeliverMouse(HWND topLevel, UINT message, POINT pt, int wheel, bool movesPointer)
{
    std::vector<Post> posts;
    HWND activate = nullptr;
    HWND under = nullptr;
    POINT screen{};
    bool captured = false;
    {
        Lock lock(gf::wait::Mutex());
        UiState& st = State();
        auto top = FindWindowLocked(topLevel);
        if (!top || top->parent)
            return;
        const POINT windowPt{pt.x + top->client.left, pt.y + top->client.top};
        screen = POINT{top->rect.left + windowPt.x, top->rect.top + windowPt.y};
        if (movesPointer)
            st.cursor = screen;
        bool down = false;
        if (const UINT buttonVk = ButtonVk(message, down))
            SetKey(st.asyncKeys, buttonVk, down);
        if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL)
        {
            // The wheel turns what is under the pointer, as on the desktop's toolkits, not
            // the window with the keyboard; a window that takes no input (one under a modal
            // dialog) gets none. While a window holds the mouse, and where no window of
            // ours is under it, the focus window takes the turn.
            HWND target = st.focus ? st.focus : st.active;
            if (!st.capture && Inside(*top, windowPt))
                target = (top->style & WS_VISIBLE) && !(top->style & WS_DISABLED)
                             ? DeepestTargetLocked(*top, windowPt)
                             : nullptr;
            if (target)
                posts.push_back({target, message,
                                 MAKEWPARAM(MouseKeyFlags(st.asyncKeys), static_cast<WORD>(static_cast<short>(wheel))),
                                 MAKELPARAM(screen.x, screen.y)});
        }
        else
        {
            const bool over = Inside(*top, windowPt) && (top->style & WS_VISIBLE) && !(top->style & WS_DISABLED);
            under = over ? DeepestTargetLocked(*top, windowPt) : nullptr;
            captured = st.capture != nullptr;
        }
    }
    // The window under the mouse says which part of it is hit and sets the cursor; the captured window
    // gets everything as client input.
    LRESULT hit = HTCLIENT;
    if (under && !captured)
    {
        hit = SendMessage(under, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (!WaitCursorShown())
            SendMessage(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                        MAKELPARAM(static_cast<WORD>(static_cast<short>(hit)), message));
    }
    if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL)
    {
        Lock lock(gf::wait::Mutex());
        UiState& st = State();
        auto top = FindWindowLocked(topLevel);
        const bool client = hit == HTCLIENT;
        if (!FindWindowLocked(under))
            under = nullptr;
        // Leaving the client area counts as leaving the window.
        st.hover = client ? under : nullptr;
        if (st.trackLeave && st.trackLeave != st.hover)
        {
            posts.push_back({st.trackLeave, WM_MOUSELEAVE, 0, 0});
            st.trackLeave = nullptr;
        }
        HWND target = st.capture ? st.capture : under;
        auto win = FindWindowLocked(target);
        if (win && top && (client || hit != HTNOWHERE))
        {
            bool down = false;
            ButtonVk(message, down);
            const DWORD now = GetTickCount();
            UINT m = message;
            if (down)
            {
                const int cx = 2, cy = 2; // half the double-click rectangle
                const bool twice = st.lastClickWnd == target && st.lastClickMsg == message &&
                                   !st.lastClickWasDouble && now - st.lastClickTime <= kDoubleClickMs &&
                                   std::abs(screen.x - st.lastClickPt.x) <= cx &&
                                   std::abs(screen.y - st.lastClickPt.y) <= cy;
                // The frame takes double-clicks whatever the class says.
                const bool dbl = twice && (!client || (win->cls->style & CS_DBLCLKS));
                if (dbl)
                    m = message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
                st.lastClickWnd = target;
                st.lastClickMsg = message;
                st.lastClickTime = now;
                st.lastClickPt = screen;
                st.lastClickWasDouble = dbl;
                if (top->hwnd != st.active)
                    activate = top->hwnd;
            }
            if (client)
            {
                const POINT origin = ScreenOriginLocked(*win);
                posts.push_back({target, m, MouseKeyFlags(st.asyncKeys),
                                 MAKELPARAM(screen.x - origin.x, screen.y - origin.y)});
            }
            else
            {
                posts.push_back({target, NonClientMessage(m), static_cast<WPARAM>(hit),
                                 MAKELPARAM(screen.x, screen.y)});
            }
        }
    }
    // A window that is never active (a dropped list, a menu) says so and keeps
    // the focus where it is.
    if (activate && SendMessage(activate, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(activate),
                                MAKELPARAM(static_cast<WORD>(static_cast<short>(hit)), message)) == MA_NOACTIVATE)
        activate = nullptr;
    if (activate)
        SetActiveWindow(activate);
    for (const Post& p : posts)
    {
        if (p.message == WM_MOUSELEAVE)
            PostMessage(p.hwnd, p.message, p.wParam, p.lParam);
        else
            PostMouseInput(p.hwnd, p.message, p.wParam, p.lParam);
    }
}
} // namespace

void MouseInput(HWND topLevel, UINT message, POINT pt, int wheel)
{
    DeliverMouse(topLevel, message, pt, wheel, true);
}

void MouseLeft(HWND topLevel)
{
    DeliverMouse(topLevel, WM_MOUSEMOVE, POINT{-100000, -100000}, 0, false);
}

void KeyInput(UINT vk, bool down)
{
    Post post{};
    {
        Lock lock(gf::wait::Mutex());
        UiState& st = State();
        vk &= 0xFF;
        // A server whose repeat cannot be told from a release gives a release and a press of
        // one time for each repeat of a key held down: the key never went up.
        const uint32_t time = CurrentInputTime();
        const bool repeatsRelease = down && time != 0 && st.lastKeyUp == vk && st.lastKeyUpTime == time;
        st.lastKeyUp = down ? 0 : vk;
        st.lastKeyUpTime = time;
        const bool wasDown = Down(st.asyncKeys, vk) || repeatsRelease;
        SetKey(st.asyncKeys, vk, down);
        const bool alt = Down(st.asyncKeys, VK_MENU);
        const bool ctrl = Down(st.asyncKeys, VK_CONTROL);
        const bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10 || GenericVk(vk) == VK_MENU;
        post.hwnd = st.focus ? st.focus : st.active;
        if (!post.hwnd || !TakesKeysLocked(post.hwnd))
            return;
        post.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        post.wParam = vk;
        const KeyInfo* k = FindVk(vk);
        DWORD lp = 1;
        if (k)
            lp |= static_cast<DWORD>(k->scan) << 16 | (k->extended ? 1u << 24 : 0);
        if (alt)
            lp |= 1u << 29;
        if (wasDown || !down)
            lp |= 1u << 30;
        if (!down)
            lp |= 1u << 31;
        post.lParam = static_cast<LPARAM>(lp);
    }
    PostKeyboardInput(post.hwnd, post.message, post.wParam, post.lParam);
}

void KeyFoundDown(UINT vk)
{
    Lock lock(gf::wait::Mutex());
    SetKey(State().asyncKeys, vk & 0xFF, true);
}

UINT ButtonMessage(UINT button, bool down)
{
    switch (button)
    {
    case VK_RBUTTON:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case VK_MBUTTON:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

void SetDisplayTextInput(bool on)
{
    g_displayText = on;
}

void CharInput(TCHAR ch, bool ownKey)
{
    HWND target;
    bool alt;
    {
        Lock lock(gf::wait::Mutex());
        target = State().focus ? State().focus : State().active;
        if (target && !TakesKeysLocked(target))
            return;
        alt = Down(State().asyncKeys, VK_MENU) && !Down(State().asyncKeys, VK_CONTROL);
    }
    // Alt with a letter or a digit is a command (a mnemonic), never text. Other
    // characters typed with Alt held are a layout's third level and stay text.
    const bool alnum = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9');
    if (target)
        PostKeyboardInput(target, alt && alnum ? WM_SYSCHAR : WM_CHAR, ch, alt && alnum ? (1 | 1 << 29) : 1,
                          ownKey);
}

bool CloseRequest(HWND topLevel)
{
    // A disabled window's close box does nothing: under a modal dialog the window stays.
    if (!IsWindow(topLevel) || !IsWindowEnabled(topLevel))
        return false;
    PostMessage(topLevel, WM_CLOSE, 0, 0);
    return true;
}

void ResetInputState()
{
    Lock lock(gf::wait::Mutex());
    UiState& st = State();
    st.keys.fill(0);
    st.asyncKeys.fill(0);
    st.lastKeyTaken = 0;
    st.spentKey = 0;
    st.spentChars = false;
    st.spentUp = false;
    st.lastKeyUp = 0;
    st.lastKeyUpTime = 0;
    st.lastClickWnd = nullptr;
    st.lastClickWasDouble = false;
    st.trackLeave = nullptr;
    st.hover = nullptr;
}
} // namespace gf::ui

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP)
        return TRUE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    Lock lock(gf::wait::Mutex());
    const auto& keys = State().keys;
    const TCHAR ch = CharFor(static_cast<UINT>(msg->wParam), Down(keys, VK_SHIFT), (keys[VK_CAPITAL] & 1) != 0,
                             Down(keys, VK_CONTROL), Down(keys, VK_MENU));
    if (!ch || (ch >= 0x20 && g_displayText))
        return TRUE;
    auto win = FindWindowLocked(msg->hwnd);
    if (!win)
        return TRUE;
    auto it = State().queues.find(win->threadId);
    if (it == State().queues.end() || it->second->dead)
        return TRUE;
    // The character is the next message the thread gets.
    MSG c = *msg;
    c.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    c.wParam = ch;
    it->second->posted.push_front(PostedMessage{{c}, false});
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        Lock lock(gf::wait::Mutex());
        if (hwnd && !FindWindowLocked(hwnd))
            return nullptr;
        old = State().capture;
        State().capture = hwnd;
    }
    if (old && old != hwnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        Lock lock(gf::wait::Mutex());
        old = State().capture;
        State().capture = nullptr;
    }
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    Lock lock(gf::wait::Mutex());
    return State().capture;
}

HWND SetFocus(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd))
        return nullptr;
    if (hwnd)
    {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top != GetActiveWindow())
            gf::ui::ActivateForFocus(top);
    }
    HWND old;
    {
        Lock lock(gf::wait::Mutex());
        old = State().focus;
        if (old == hwnd)
            return old;
        State().focus = hwnd;
        // The focus leaves a top-level window: it remembers where it was, to give it back
        // when it is active again (after a dialog, a message box, the file chooser).
        auto was = old ? FindWindowLocked(old) : nullptr;
        auto wasTop = was ? TopLevelLocked(*was) : nullptr;
        auto now = hwnd ? FindWindowLocked(hwnd) : nullptr;
        auto nowTop = now ? TopLevelLocked(*now) : nullptr;
        if (wasTop && wasTop != nowTop)
            wasTop->lastFocus = old;
    }
    if (old)
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && GetFocus() == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    Lock lock(gf::wait::Mutex());
    return State().focus;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT))
        return FALSE;
    bool leaveNow = false;
    {
        Lock lock(gf::wait::Mutex());
        UiState& st = State();
        if (tme->dwFlags & TME_QUERY)
        {
            tme->dwFlags = st.trackLeave ? TME_LEAVE : 0;
            tme->hwndTrack = st.trackLeave;
            tme->dwHoverTime = 0;
            return TRUE;
        }
        if (tme->dwFlags & TME_HOVER)
            return FALSE;
        if (!FindWindowLocked(tme->hwndTrack))
            return FALSE;
        if (tme->dwFlags & TME_CANCEL)
        {
            if ((tme->dwFlags & TME_LEAVE) && st.trackLeave == tme->hwndTrack)
                st.trackLeave = nullptr;
            return TRUE;
        }
        if (tme->dwFlags & TME_LEAVE)
        {
            if (st.hover == tme->hwndTrack)
                st.trackLeave = tme->hwndTrack;
            else
                leaveNow = true;
        }
    }
    if (leaveNow)
        PostMessage(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

SHORT GetKeyState(int vk)
{
    Lock lock(gf::wait::Mutex());
    const BYTE b = State().keys[vk & 0xFF];
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

SHORT GetAsyncKeyState(int vk)
{
    Lock lock(gf::wait::Mutex());
    return (State().asyncKeys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

UINT MapVirtualKey(UINT code, UINT mapType)
{
    switch (mapType)
    {
    case MAPVK_VK_TO_VSC:
    {
        const KeyInfo* k = FindVk(code);
        return k ? k->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        for (const KeyInfo& k : kKeys)
        {
            if (k.scan == code && !k.extended)
                return mapType == MAPVK_VSC_TO_VK ? GenericVk(k.vk) : k.vk;
        }
        return 0;
    case MAPVK_VK_TO_CHAR:
    {
        const KeyInfo* k = FindVk(code);
        if (!k || !k->plain)
            return 0;
        return (code >= 'A' && code <= 'Z') ? code : static_cast<UINT>(static_cast<unsigned char>(k->plain));
    }
    default:
        return 0;
    }
}

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt)
        return FALSE;
    Lock lock(gf::wait::Mutex());
    *pt = State().cursor;
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return kDoubleClickMs;
}
