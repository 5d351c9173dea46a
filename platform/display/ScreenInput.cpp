#include "platform/display/Display.h"
#include "platform/display/ScreenState.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/base/String.h"
#include "platform/base/UserFeedback.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <utility>

namespace gf::display
{
namespace
{
UINT VkOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<UINT>(VK_F1 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<UINT>(VK_NUMPAD1 + (key - SDLK_KP_1));
    static const std::pair<SDL_Keycode, UINT> table[] = {
        {SDLK_RETURN, VK_RETURN},   {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_BACKSPACE, VK_BACK},  {SDLK_TAB, VK_TAB},         {SDLK_SPACE, VK_SPACE},
        {SDLK_DELETE, VK_DELETE},   {SDLK_INSERT, VK_INSERT},   {SDLK_HOME, VK_HOME},
        {SDLK_END, VK_END},         {SDLK_PAGEUP, VK_PRIOR},    {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_LEFT, VK_LEFT},       {SDLK_RIGHT, VK_RIGHT},     {SDLK_UP, VK_UP},
        {SDLK_DOWN, VK_DOWN},       {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},
        {SDLK_LCTRL, VK_CONTROL},   {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},
        {SDLK_RALT, VK_MENU},       {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_KP_0, VK_NUMPAD0},
        {SDLK_KP_PLUS, VK_ADD},     {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_MULTIPLY, VK_MULTIPLY},
        {SDLK_KP_DIVIDE, VK_DIVIDE}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_MINUS, VK_OEM_MINUS},
        {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA}, {SDLK_PERIOD, VK_OEM_PERIOD},
        {SDLK_SLASH, VK_OEM_2},     {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_QUOTE, VK_OEM_7},
        {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_BACKSLASH, VK_OEM_5},
        {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_PAUSE, VK_PAUSE},     {SDLK_PRINTSCREEN, VK_SNAPSHOT},
        {SDLK_APPLICATION, VK_APPS},
    };
    for (const auto& [k, vk] : table)
        if (k == key)
            return vk;
    return 0;
}

using Held = ScreenState::HeldInput;

// Input to the program: the layer wants a mouse point in the window's client coordinates as
// they are when it is handed over.
void Deliver(const Held& m)
{
    gf::ui::SetInputTime(m.inputTime);
    switch (m.kind)
    {
    case Held::Key:
        gf::ui::KeyInput(m.vk, m.down);
        return;
    case Held::KeyFound:
        gf::ui::KeyFoundDown(m.vk);
        return;
    case Held::Text:
        gf::ui::CharInput(m.ch, m.ownKey);
        return;
    case Held::Mouse:
        break;
    }
    if (!IsWindow(m.window))
        return;
    if (m.message == 0)
        gf::ui::MouseLeft(m.window);
    else
    {
        POINT client{0, 0};
        ClientToScreen(m.window, &client);
        gf::ui::MouseInput(m.window, m.message, POINT{m.screen.x - client.x, m.screen.y - client.y}, m.wheel);
    }
}

// The mouse's messages are addressed as they are handed over (to the window under the
// pointer, or to the one holding the mouse). While the program still has mouse input queued,
// what comes next waits: a release still queued may end a hold of the mouse that the next
// click must not go to, however late the program comes to them.
void HoldOrDeliver(const Held& m)
{
    if (!g_screen->heldInput.empty() || gf::ui::MouseInputWaiting())
        g_screen->heldInput.push_back(m);
    else
        Deliver(m);
}

Held MouseHeld(HWND hwnd, UINT message, POINT screen, int wheel, uint32_t inputTime)
{
    Held h{Held::Mouse};
    h.window = hwnd;
    h.message = message;
    h.screen = screen;
    h.wheel = wheel;
    h.inputTime = inputTime;
    return h;
}

// Keys and text go straight into the queue (the queue keeps them in the server's order with
// the mouse input there, and addresses them as the program takes them), unless mouse input
// is held back: then they wait behind it, or they would overtake the click that came first.
void KeyOrText(Held h)
{
    h.inputTime = g_screen->inputTime;
    if (!g_screen->heldInput.empty())
        g_screen->heldInput.push_back(h);
    else
        Deliver(h);
}

// A key's release the layer did not hear from SDL, at the server's time given (0: none),
// behind the input held back as the rest.
void KeyReleased(UINT vk, uint32_t inputTime)
{
    Held h{Held::Key};
    h.vk = vk;
    h.inputTime = inputTime;
    if (!g_screen->heldInput.empty())
        g_screen->heldInput.push_back(h);
    else
        Deliver(h);
}

// Whether the X server holds the key with this code down now (false where it cannot be asked).
bool ServerHoldsKey(unsigned keyCode)
{
    if (!g_screen->x11Display || keyCode == 0 || keyCode > 255)
        return false;
    char keys[32] = {};
    XQueryKeymap(static_cast<::Display*>(g_screen->x11Display), keys);
    return (keys[keyCode / 8] & (1 << (keyCode % 8))) != 0;
}

// A key SDL reports up with no release of the server's behind it: SDL lets every key go as a
// window of the program loses the keyboard. One the server still holds down (the letter that
// chose a menu item, held on as the window its command opened takes the keyboard) is kept
// down for the program: else its repeats would come as a fresh keystroke. True when kept.
bool CarryHeldKey(UINT vk)
{
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        return false;
    const auto code = g_screen->keyCodes.find(vk);
    if (code == g_screen->keyCodes.end() || !ServerHoldsKey(code->second))
        return false;
    g_screen->carriedKeys[vk] = code->second;
    return true;
}

// The server let a key go. SDL, which let the keys go as the keyboard left a window, drops a
// release of a key it thinks up: a key the program kept down goes up here (true then).
bool ServerReleased(unsigned keyCode)
{
    for (auto it = g_screen->carriedKeys.begin(); it != g_screen->carriedKeys.end(); ++it)
        if (it->second == keyCode)
        {
            const UINT vk = it->first;
            g_screen->carriedKeys.erase(it);
            KeyReleased(vk, g_screen->inputTime);
            return true;
        }
    return false;
}

// A window of the program got the keyboard: keys kept down that the server let go meanwhile
// (in another program's window) go up.
void ReleaseKeysLetGoElsewhere()
{
    for (auto it = g_screen->carriedKeys.begin(); it != g_screen->carriedKeys.end();)
        if (!ServerHoldsKey(it->second))
        {
            const UINT vk = it->first;
            it = g_screen->carriedKeys.erase(it);
            KeyReleased(vk, 0); // when is not known
        }
        else
            ++it;
}

void MouseAt(const SDL_Event& e, UINT message, int x, int y, int wheel = 0)
{
    HWND hwnd = WindowOf(e.type == SDL_MOUSEWHEEL ? e.wheel.windowID
                         : e.type == SDL_MOUSEMOTION ? e.motion.windowID
                                                      : e.button.windowID);
    if (!hwnd)
        return;
    // The mouse passes through the picture dragged along with the pointer: the pointer is over
    // it only after the drag's button came up, and the window below has that point already.
    // (The layer moves that window without the desktop telling where it went, so a point read
    // from it would also be off.)
    if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
        return;
    // The event is relative to where the SDL window was when it came.
    const Shown& s = g_screen->shown[hwnd];
    POINT screen{s.at.x + x, s.at.y + y};
    // A move that comes after a button of the server's, with no motion or crossing between, is
    // one SDL makes up as its mouse focus passes to another window (a menu that the click
    // closed hands it to the window below): its point is the old window's, not this one's.
    // The pointer is where the server has it now.
    const int server = g_screen->lastServerEvent;
    if (message == WM_MOUSEMOVE && g_screen->x11 && (server == ButtonPress || server == ButtonRelease))
    {
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        screen = POINT{gx, gy};
    }
    HoldOrDeliver(MouseHeld(hwnd, message, screen, wheel, g_screen->inputTime));
}

// The virtual key of an SDL mouse button (0: none the layer knows).
UINT ButtonVk(Uint8 button)
{
    return button == SDL_BUTTON_LEFT ? VK_LBUTTON
         : button == SDL_BUTTON_RIGHT ? VK_RBUTTON
         : button == SDL_BUTTON_MIDDLE ? VK_MBUTTON
                                       : 0;
}

// A disabled window the user reached for (its close box, a click that gave it the focus)
// hands the keyboard to the dialog that disables it, which the desktop brings up.
void BringModalForward(HWND disabled)
{
    HWND popup = gf::ui::ModalWindow();
    if (!popup || !g_screen->shown.count(popup))
        popup = GetLastActivePopup(disabled);
    auto it = popup != disabled ? g_screen->shown.find(popup) : g_screen->shown.end();
    if (it == g_screen->shown.end() || !IsWindowEnabled(popup))
        return;
    SetActiveWindow(popup);
    SDL_RaiseWindow(it->second.window);
}

void WindowEvent(const SDL_WindowEvent& e)
{
    HWND hwnd = WindowOf(e.windowID);
    if (!hwnd)
        return;
    // Whatever the desktop did to the window, the next pass asks where it is.
    g_screen->shown[hwnd].checkPosition = true;
    switch (e.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        if (!gf::ui::CloseRequest(hwnd))
            BringModalForward(hwnd);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    {
        auto& s = g_screen->shown[hwnd];
        if (s.w != e.data1 || s.h != e.data2)
        {
            // The frame the layer keeps around the shown area stays as it is.
            RECT shown = ShownArea(hwnd, s.decorated), window{};
            GetWindowRect(hwnd, &window);
            s.w = e.data1;
            s.h = e.data2;
            SetWindowPos(hwnd, nullptr, 0, 0, e.data1 + (window.right - window.left) - (shown.right - shown.left),
                         e.data2 + (window.bottom - window.top) - (shown.bottom - shown.top),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        g_screen->dirty = true;
        break;
    }
    case SDL_WINDOWEVENT_MOVED:
        g_screen->shown[hwnd].checkPosition = true;
        break;
    // The desktop maximised, minimised or restored the window: the layer's state follows,
    // so that the program sees what the user did (the size and place come as their own events).
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!IsZoomed(hwnd))
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!IsIconic(hwnd))
            ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (IsZoomed(hwnd) || IsIconic(hwnd))
            ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        ReleaseKeysLetGoElsewhere();
        // A window disabled by a modal dialog passes the focus on to that dialog, which the
        // desktop is asked to bring up (a late focus event for the owner must not take the
        // keyboard from the dialog that opened over it).
        if (!IsWindowEnabled(hwnd))
        {
            BringModalForward(hwnd);
            break;
        }
        // A window that is never active (a dropped list, a menu) leaves the
        // active window and the focus where they are, as a click on it does.
        if (SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, 0)) !=
            MA_NOACTIVATE)
            SetActiveWindow(hwnd);
        // Back from another program: the focus returns where it was (or to the nearest
        // parent of it still there).
        if (!GetFocus())
            for (HWND was : g_screen->focusBeforeLeaving)
                if (IsWindow(was) && GetAncestor(was, GA_ROOT) == GetAncestor(hwnd, GA_ROOT))
                {
                    SetFocus(was);
                    break;
                }
        g_screen->focusBeforeLeaving.clear();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        g_screen->focusLost = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        g_screen->dirty = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // The pointer is elsewhere now, not at a made-up point: a window it entered (the
        // picture dragged along with it, say) may well lie over this one.
        HoldOrDeliver(MouseHeld(hwnd, 0, POINT{}, 0, 0)); // a window event: no input time
        break;
    default:
        break;
    }
}
} // namespace

namespace
{
// The SDL key of a key symbol of the X server's, for the keys VkOf knows (0: none).
SDL_Keycode SdlKeyOf(KeySym sym)
{
    if (sym >= XK_space && sym <= XK_asciitilde)
        return static_cast<SDL_Keycode>(sym >= XK_A && sym <= XK_Z ? sym - XK_A + XK_a : sym);
    if (sym >= XK_F1 && sym <= XK_F12)
        return static_cast<SDL_Keycode>(SDLK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_1 && sym <= XK_KP_9)
        return static_cast<SDL_Keycode>(SDLK_KP_1 + (sym - XK_KP_1));
    static const std::pair<KeySym, SDL_Keycode> table[] = {
        {XK_Return, SDLK_RETURN},     {XK_KP_Enter, SDLK_KP_ENTER},   {XK_Escape, SDLK_ESCAPE},
        {XK_BackSpace, SDLK_BACKSPACE}, {XK_Tab, SDLK_TAB},           {XK_ISO_Left_Tab, SDLK_TAB},
        {XK_Delete, SDLK_DELETE},     {XK_Insert, SDLK_INSERT},       {XK_Home, SDLK_HOME},
        {XK_End, SDLK_END},           {XK_Prior, SDLK_PAGEUP},        {XK_Next, SDLK_PAGEDOWN},
        {XK_Left, SDLK_LEFT},         {XK_Right, SDLK_RIGHT},         {XK_Up, SDLK_UP},
        {XK_Down, SDLK_DOWN},         {XK_Shift_L, SDLK_LSHIFT},      {XK_Shift_R, SDLK_RSHIFT},
        {XK_Control_L, SDLK_LCTRL},   {XK_Control_R, SDLK_RCTRL},     {XK_Alt_L, SDLK_LALT},
        {XK_Alt_R, SDLK_RALT},        {XK_Caps_Lock, SDLK_CAPSLOCK},  {XK_KP_0, SDLK_KP_0},
        {XK_KP_Add, SDLK_KP_PLUS},    {XK_KP_Subtract, SDLK_KP_MINUS}, {XK_KP_Multiply, SDLK_KP_MULTIPLY},
        {XK_KP_Divide, SDLK_KP_DIVIDE}, {XK_KP_Decimal, SDLK_KP_PERIOD}, {XK_Pause, SDLK_PAUSE},
        {XK_Print, SDLK_PRINTSCREEN}, {XK_Menu, SDLK_APPLICATION},
    };
    for (const auto& [x, key] : table)
        if (x == sym)
            return key;
    return 0;
}

// Whether SDL still has a window for this window of the X server's.
bool SdlHasWindow(::Window xwindow)
{
    for (const auto& [hwnd, s] : g_screen->shown)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(s.window, &info) && info.subsystem == SDL_SYSWM_X11 &&
            info.info.x11.window == xwindow)
            return true;
    }
    return false;
}

// A key the server gave a window of the program that has gone since (a dialog closed while
// the program was busy, with the keys typed after it still on their way): SDL drops the
// events of a window it no longer has. The keys were typed for the program all the same,
// and go into the queue in their turn, as the rest of the input does, for the window that
// has the focus when the program comes to them.
void KeyOfGoneWindow(XKeyEvent key)
{
    const bool down = key.type == KeyPress;
    char text[8] = {};
    KeySym typed = NoSymbol;
    const int length = down ? XLookupString(&key, text, sizeof text - 1, &typed, nullptr) : 0;
    const UINT vk = VkOf(SdlKeyOf(XLookupKeysym(&key, 0)));
    if (vk)
    {
        if (down)
        {
            g_screen->keyCodes[vk] = key.keycode;
            g_screen->carriedKeys.erase(vk); // kept down: this is its repeat (HandleEvent)
        }
        Held h{Held::Key};
        h.vk = vk;
        h.down = down;
        KeyOrText(h);
    }
    // Its character, as SDL would hand it over: printable ones only (Ctrl's are the key's).
    if (length == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && static_cast<unsigned char>(text[0]) != 0x7F)
    {
        Held h{Held::Text};
        h.ch = static_cast<unsigned char>(text[0]);
        h.ownKey = vk == 0;
        KeyOrText(h);
    }
}
} // namespace

// Notes the X server's time of the input event SDL hands over next.
static void NoteInputTime(const SDL_SysWMmsg* msg)
{
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = msg->msg.x11.event;
    g_screen->lastServerEvent = x.type;
    switch (x.type)
    {
    case KeyPress:
        g_screen->inputTime = static_cast<uint32_t>(x.xkey.time);
        g_screen->x11Display = x.xany.display;
        g_screen->lastKeyCode = x.xkey.keycode;
        g_screen->lastKeyNamed = false; // until SDL hands it over as a key the program knows
        if (x.xkey.window && !SdlHasWindow(x.xkey.window))
        {
            KeyOfGoneWindow(x.xkey);
            g_screen->lastServerEvent = 0; // SDL makes nothing of it
        }
        break;
    case KeyRelease:
        g_screen->inputTime = static_cast<uint32_t>(x.xkey.time);
        if (!ServerReleased(x.xkey.keycode) && x.xkey.window && !SdlHasWindow(x.xkey.window))
        {
            KeyOfGoneWindow(x.xkey);
            g_screen->lastServerEvent = 0;
        }
        break;
    case ButtonPress:
    case ButtonRelease:
        g_screen->inputTime = static_cast<uint32_t>(x.xbutton.time);
        break;
    case MotionNotify:
        g_screen->inputTime = static_cast<uint32_t>(x.xmotion.time);
        break;
    default:
        break;
    }
}

void DeliverHeldInput()
{
    auto& held = g_screen->heldInput;
    while (!held.empty() && (held.front().kind != Held::Mouse || !gf::ui::MouseInputWaiting()))
    {
        const Held m = held.front();
        held.pop_front();
        Deliver(m);
    }
    gf::ui::SetInputTime(0);
}

void HandleEvent(const SDL_Event& e)
{
    if (e.type == SDL_SYSWMEVENT)
    {
        NoteInputTime(e.syswm.msg);
        return;
    }
    // Input goes into the queue in the order the X server stamped it.
    const bool input = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                       e.type == SDL_MOUSEWHEEL || e.type == SDL_KEYDOWN || e.type == SDL_KEYUP ||
                       e.type == SDL_TEXTINPUT;
    gf::ui::SetInputTime(input ? g_screen->inputTime : 0);
    switch (e.type)
    {
    case SDL_MOUSEMOTION:
        MouseAt(e, WM_MOUSEMOVE, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (UINT vk = ButtonVk(e.button.button))
            MouseAt(e, gf::ui::ButtonMessage(vk, e.type == SDL_MOUSEBUTTONDOWN), e.button.x, e.button.y);
        break;
    case SDL_MOUSEWHEEL:
    {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        int dy = e.wheel.y, dx = e.wheel.x;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        {
            dy = -dy;
            dx = -dx;
        }
        if (dy)
            MouseAt(e, WM_MOUSEWHEEL, x, y, dy * WHEEL_DELTA);
        if (dx)
            MouseAt(e, WM_MOUSEHWHEEL, x, y, dx * WHEEL_DELTA);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        // A key SDL reports down with no key press of the server's behind it was held as a
        // window of ours got the keyboard (Alt of a mnemonic that closed a dialog, still held
        // as the main window comes back): it is down, but no window heard it go down.
        const bool found = e.type == SDL_KEYDOWN && g_screen->x11 && g_screen->lastServerEvent != KeyPress;
        // Likewise SDL lets every key go as a window loses the keyboard, with no release of
        // the server's behind it.
        const bool lost = e.type == SDL_KEYUP && g_screen->x11 && g_screen->lastServerEvent != KeyRelease;
        g_screen->lastServerEvent = 0;
        const UINT vk = VkOf(e.key.keysym.sym);
        if (e.type == SDL_KEYDOWN && !found)
        {
            g_screen->lastKeyNamed = vk != 0;
            if (vk && g_screen->x11)
                g_screen->keyCodes[vk] = g_screen->lastKeyCode;
            // A key kept down through the change of window: SDL takes its repeat for a fresh
            // press, the program (which has it down) for the repeat it is.
            if (vk)
                g_screen->carriedKeys.erase(vk);
        }
        if (lost && vk && CarryHeldKey(vk))
            break;
        if (vk)
        {
            Held h{found ? Held::KeyFound : Held::Key};
            h.vk = vk;
            h.down = e.type == SDL_KEYDOWN;
            KeyOrText(h);
        }
        break;
    }
    case SDL_TEXTINPUT:
        for (char16_t c : gf::Utf8ToUtf16(e.text.text))
        {
            Held h{Held::Text};
            h.ch = c;
            h.ownKey = !g_screen->lastKeyNamed;
            KeyOrText(h);
        }
        break;
    case SDL_WINDOWEVENT:
        WindowEvent(e.window);
        break;
    case SDL_CLIPBOARDUPDATE:
        // Another program copied: a paste takes its text from now on.
        gf::ui::ClipboardTakenElsewhere();
        break;
    case SDL_DROPFILE:
        if (e.drop.file)
        {
            g_screen->drops.push_back(gf::Utf8ToUtf16(e.drop.file));
            SDL_free(e.drop.file);
        }
        break;
    case SDL_DROPCOMPLETE:
        if (HWND hwnd = WindowOf(e.drop.windowID); hwnd && !g_screen->drops.empty())
        {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            gf::ui::DropFiles(hwnd, POINT{x, y}, g_screen->drops);
        }
        g_screen->drops.clear();
        break;
    default:
        break;
    }
}
} // namespace gf::display
