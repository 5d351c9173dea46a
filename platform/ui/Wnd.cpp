// CWnd: handle binding, message maps, subclassing and modal loops.

#include "platform/ui/Wnd.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ModalRun.h"

#include <mutex>
#include <utility>
#include <unordered_map>

namespace
{
// Ties CWnd objects to window handles through a process-wide map guarded by its own mutex. A
// window made from a class whose procedure is CWnd::WndProc is bound on its first message by way
// of the thread-local pending object; a window of another class is subclassed by swapping in that
// procedure and keeping the old one. Each message goes WndProc, then WindowProc, then OnWndMsg
// (reflection, commands, notifications, the message map chain), and what stays unhandled reaches
// the kept procedure or the default one. WM_NCDESTROY unbinds the object, and the modal loop pumps
// messages until EndModalLoop or the window's end.
std::mutex& MapMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<HWND, CWnd*>& Objects()
{
    // Allocated with new and never deleted, so the map stays usable even during static
    // destruction.
    static auto* m = new std::unordered_map<HWND, CWnd*>;
    return *m;
}

// The object that the window being created on this thread belongs to.
thread_local CWnd* t_creating = nullptr;

// Registered lazily by CreateEx the first time a null class name is given.
const char16_t kClassName[] = u"GfWnd";

void Bind(HWND hwnd, CWnd* wnd)
{
    std::lock_guard<std::mutex> lock(MapMutex());
    Objects()[hwnd] = wnd;
}

void Unbind(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(MapMutex());
    Objects().erase(hwnd);
}
} // namespace

CWnd::~CWnd()
{
    // The window outlives no object it names.
    if (m_hWnd)
    {
        // A window this object created is destroyed, whose WM_NCDESTROY clears the binding; a
        // subclassed one gets its old procedure back; a merely attached one is only let go and
        // stays alive.
        if (m_created)
            ::DestroyWindow(m_hWnd);
        else if (m_pfnSuper)
            UnsubclassWindow();
        Detach();
    }
}

const GfMessageMap* CWnd::StaticMessageMap()
{
    // The base map holds only the terminator and names no base, so every map chain ends here.
    static const GfMessageMapEntry entries[] = {{0, nullptr}};
    static const GfMessageMap map{nullptr, entries};
    return &map;
}

const GfMessageMap* CWnd::GetMessageMap() const
{
    return StaticMessageMap();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(MapMutex());
    auto it = Objects().find(hwnd);
    return it == Objects().end() ? nullptr : it->second;
}

LRESULT CWnd::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (!wnd && t_creating)
    {
        // exchange clears the pending object so only the first unbound window on this thread takes
        // it.
        wnd = std::exchange(t_creating, nullptr);
        wnd->m_hWnd = hwnd;
        Bind(hwnd, wnd);
    }
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    try
    {
        result = wnd->WindowProc(message, wParam, lParam);
    }
    catch (...)
    {
        // Reported here, as the framework does, so that the object still lets go of a
        // window that is being destroyed.
        result = gf::ui::ReportHandlerException(hwnd, message);
    }
    // Handled after WindowProc so handlers of WM_NCDESTROY still find the binding; PostNcDestroy
    // comes last, after the object has let go of the handle.
    if (message == WM_NCDESTROY)
    {
        Unbind(hwnd);
        wnd->m_hWnd = nullptr;
        wnd->m_created = false;
        wnd->m_pfnSuper = nullptr;
        wnd->PostNcDestroy();
    }
    return result;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    // An object bound to a window refuses to create a second one.
    if (m_hWnd)
        return FALSE;
    if (!className)
    {
        WNDCLASS wc{};
        if (!GetClassInfo(nullptr, kClassName, &wc))
        {
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = &CWnd::WndProc;
            wc.lpszClassName = kClassName;
            RegisterClass(&wc);
        }
        className = kClassName;
    }
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, className, &wc))
        return FALSE;
    const bool ours = wc.lpfnWndProc == &CWnd::WndProc;
    // The pending object is set only for our own procedure and cleared right after, so a failed
    // creation leaves nothing behind for a later window.
    if (ours)
        t_creating = this;
    HWND hwnd = ::CreateWindowEx(exStyle, className, windowName, style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top,
                                 parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(UINT_PTR(id)),
                                 nullptr, param);
    t_creating = nullptr;
    if (!hwnd)
        return FALSE;
    // A window of a foreign class is subclassed only after creation, so its creation messages
    // reach the class procedure alone.
    if (!ours && !SubclassWindow(hwnd))
    {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    m_created = true;
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param)
{
    // Always adds WS_CHILD.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

BOOL CWnd::Attach(HWND hwnd)
{
    // Keeps objects and handles one to one: fails if this object holds a window, the handle is
    // dead, or the handle already has an object.
    if (m_hWnd || !IsWindow(hwnd) || FromHandlePermanent(hwnd))
        return FALSE;
    m_hWnd = hwnd;
    Bind(hwnd, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = std::exchange(m_hWnd, nullptr);
    // Unbinds only when the map entry is this object, so detaching a stale handle leaves another
    // object's binding alone.
    if (h && FromHandlePermanent(h) == this)
        Unbind(h);
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
        return FALSE;
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WndProc)));
    // When the old procedure is already CWnd::WndProc it is not kept, so DefWindowProc does not
    // call back into this procedure.
    if (old != &CWnd::WndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND item = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    if (m_pfnSuper)
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

HWND CWnd::GetOwnerOrParent() const
{
    if (!m_hWnd)
        return nullptr;
    if (GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_CHILD)
        return ::GetParent(m_hWnd);
    return ::GetWindow(m_hWnd, GW_OWNER);
}

// Order matters: reflection for WM_COMMAND, then command routing for menus (lParam 0) or
// notification code 0, then WM_NOTIFY by id and code, then the maps from derived to base, where
// the first entry matching the message number wins.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A control's own object hears its commands before the parent does.
    if (message == WM_COMMAND && gf::ui::ReflectToChild(m_hWnd, message, wParam, lParam, result))
        return TRUE;
    // Menus, accelerators, bars and clicked buttons reach the command entries.
    if (message == WM_COMMAND && (lParam == 0 || HIWORD(wParam) == 0) &&
        OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr))
    {
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY && lParam)
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT answer = 0;
        GfNotifyInfo info{header, &answer};
        // The command code packs the notification code in the low word and WM_NOTIFY in the high
        // word, keeping notifications apart from plain commands.
        if (OnCmdMsg(static_cast<UINT>(header->idFrom), static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &info))
        {
            *result = answer;
            return TRUE;
        }
    }
    for (const GfMessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr)
    {
        for (const GfMessageMapEntry* e = map->entries; e->call; ++e)
        {
            if (e->message == message)
            {
                *result = e->call(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    // What the parent's map leaves goes to the control's object.
    return message != WM_COMMAND && gf::ui::ReflectToChild(m_hWnd, message, wParam, lParam, result);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window's unhandled messages go to the procedure it had before.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    // From the message's window up to `stop`, each object gets its say.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h))
    {
        CWnd* w = FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(msg))
            return TRUE;
        // The walk stops at `stop` or at the first window without WS_CHILD, so pre-translation
        // never leaves the message's own top-level window.
        if (h == stop || !(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

int CWnd::RunModalLoop(DWORD)
{
    if (!m_hWnd)
        return -1;
    HWND owner = GetOwnerOrParent();
    gf::ui::ModalRun run(m_hWnd, owner);
    // Asked now: a dialog that ends its run as it ends takes the owner out of it.
    const bool ownerDisabled = run.Disabled(owner);
    m_continueModal = true;
    m_modalResult = -1;
    MSG msg;
    // The loop ends when EndModalLoop clears the flag or the window's WM_NCDESTROY clears m_hWnd.
    while (m_continueModal && m_hWnd)
    {
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        // A result of zero or below re-posts a quit so the outer loop ends too, and the run
        // returns -1.
        if (got <= 0)
        {
            // WM_QUIT ends this loop and the outer one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_modalResult = -1;
            break;
        }
        try
        {
            if (!WalkPreTranslateTree(m_hWnd, &msg))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
        catch (...)
        {
            // A handler's exception is reported and the loop goes on with the next message.
            gf::ui::ReportHandlerException(msg.hwnd, msg.message);
        }
    }
    m_continueModal = false;
    run.End();
    // The owner is reactivated only if this run had it disabled and it still exists.
    if (ownerDisabled && IsWindow(owner))
        ::SetActiveWindow(owner);
    return m_modalResult;
}

void CWnd::EndModalLoop(int result)
{
    // The result is stored even when no loop is running, and the loop returns it on exit.
    m_modalResult = result;
    if (m_continueModal)
    {
        m_continueModal = false;
        // Wakes the loop should it be waiting.
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
}
