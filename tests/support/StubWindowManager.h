#pragma once
// A window manager that stands for a hung or busy one: it holds the root window's
// redirection, so that the map and configure requests of every top-level window come to
// it, and leaves them unanswered: no window it takes is mapped. Told to (MapAll), it maps
// the windows it took and, from then on, each window as it asks, as a manager that comes
// back to life; or it goes away (Quit), leaving its windows unmapped. It speaks none of the
// desktop's conventions (_NET_SUPPORTING_WM_CHECK): programs see no window manager.
//
// It also pings windows (_NET_WM_PING): a program answers, to the root window, only while its
// event loop runs. It runs on a thread of its own over a connection of its own; WaitFor
// blocks until what it saw (requests, maps, answers, changes of the windows' properties)
// meets a condition.
// Include it after gtest: X defines macros (None, Status) that gtest uses as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class StubWindowManager
{
public:
    explicit StubWindowManager(const std::string& display)
    {
        XInitThreads();
        m_x = XOpenDisplay(display.c_str());
        if (!m_x || pipe(m_wake) != 0)
            return;
        s_self = this;
        s_previousHandler = XSetErrorHandler(&Refused);
        m_root = DefaultRootWindow(m_x);
        m_protocols = XInternAtom(m_x, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_x, "_NET_WM_PING", False);
        // Only one client may hold the redirection: refused where a manager runs already.
        XSelectInput(m_x, m_root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(m_x, False);
        if (m_refused)
            return;
        m_running = true;
        m_thread = std::thread([this] { Run(); });
    }
    ~StubWindowManager()
    {
        Quit();
        if (m_x)
            XCloseDisplay(m_x);
        if (s_self == this)
        {
            XSetErrorHandler(s_previousHandler);
            s_self = nullptr;
        }
        for (int fd : m_wake)
            if (fd >= 0)
                close(fd);
    }
    StubWindowManager(const StubWindowManager&) = delete;
    StubWindowManager& operator=(const StubWindowManager&) = delete;

    // Whether it manages the screen (it holds the redirection).
    bool Running() const { return m_running; }

    // The windows whose map was asked for, in the order asked.
    std::vector<Window> Requested()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requested;
    }
    // Whether the server reports `w` mapped.
    bool Mapped(Window w)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_mapped.count(w) != 0;
    }
    // Maps the windows taken so far and, from now on, every window as it asks.
    void MapAll() { Command([this] { MapEverything(); }); }
    // Sends `w` a ping; its number, for Answered.
    long Ping(Window w)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const long id = ++m_lastPing;
        m_commands.push_back([this, w, id] { SendPing(w, id); });
        Wake();
        return id;
    }
    bool Answered(long ping)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_answered.count(ping) != 0;
    }
    // Goes away: its connection closes and the redirection with it; the windows it took stay
    // unmapped.
    void Quit()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
        }
        Wake();
        m_thread.join();
        XCloseDisplay(m_x);
        m_x = nullptr;
        m_running = false;
    }

    // Blocks until `done` holds (checked after each event it handles) or `deadline` passes.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;)
        {
            const unsigned long handled = m_handled;
            lock.unlock();
            if (done())
                return true;
            lock.lock();
            if (!m_seen.wait_until(lock, end, [&] { return m_handled != handled; }))
                return false;
        }
    }

private:
    static int Refused(Display* x, XErrorEvent* e)
    {
        if (s_self && x == s_self->m_x)
        {
            s_self->m_refused = s_self->m_refused || e->error_code == BadAccess;
            return 0; // a window gone while the manager dealt with it
        }
        return s_previousHandler ? s_previousHandler(x, e) : 0;
    }

    void Command(std::function<void()> c)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_commands.push_back(std::move(c));
        Wake();
    }
    void Wake()
    {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &c, 1);
    }

    void MapEverything()
    {
        std::vector<Window> windows;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_mapping = true;
            windows = m_requested;
        }
        for (Window w : windows)
            XMapWindow(m_x, w);
    }
    void SendPing(Window w, long id)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(m_ping);
        e.xclient.data.l[1] = id; // stands for the time stamp, which the answer returns
        e.xclient.data.l[2] = static_cast<long>(w);
        XSendEvent(m_x, w, False, NoEventMask, &e);
    }

    void Handle(const XEvent& e)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_handled;
        switch (e.type)
        {
        case MapRequest:
            if (std::find(m_requested.begin(), m_requested.end(), e.xmaprequest.window) == m_requested.end())
            {
                m_requested.push_back(e.xmaprequest.window);
                // Told of its properties' changes (a new title), as a manager is.
                XSelectInput(m_x, e.xmaprequest.window, PropertyChangeMask);
            }
            if (m_mapping)
                XMapWindow(m_x, e.xmaprequest.window);
            break;
        case ConfigureRequest:
            if (m_mapping)
            {
                XWindowChanges c{};
                c.x = e.xconfigurerequest.x;
                c.y = e.xconfigurerequest.y;
                c.width = e.xconfigurerequest.width;
                c.height = e.xconfigurerequest.height;
                c.border_width = e.xconfigurerequest.border_width;
                c.sibling = e.xconfigurerequest.above;
                c.stack_mode = e.xconfigurerequest.detail;
                XConfigureWindow(m_x, e.xconfigurerequest.window,
                                 static_cast<unsigned>(e.xconfigurerequest.value_mask), &c);
            }
            break;
        case MapNotify:
            m_mapped.insert(e.xmap.window);
            break;
        case UnmapNotify:
            m_mapped.erase(e.xunmap.window);
            break;
        case ClientMessage:
            if (e.xclient.window == m_root && e.xclient.message_type == m_protocols &&
                e.xclient.data.l[0] == static_cast<long>(m_ping))
                m_answered.insert(e.xclient.data.l[1]);
            break;
        default:
            break;
        }
    }

    void Run()
    {
        for (;;)
        {
            while (XPending(m_x))
            {
                XEvent e;
                XNextEvent(m_x, &e);
                Handle(e);
            }
            m_seen.notify_all();
            pollfd fds[2] = {{ConnectionNumber(m_x), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            poll(fds, 2, -1);
            if (fds[1].revents & POLLIN)
            {
                char buffer[64];
                [[maybe_unused]] const ssize_t n = read(m_wake[0], buffer, sizeof buffer);
            }
            std::vector<std::function<void()>> commands;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_quit)
                    return;
                commands.swap(m_commands);
            }
            for (auto& c : commands)
                c();
            XFlush(m_x);
        }
    }

    static inline StubWindowManager* s_self = nullptr;
    static inline XErrorHandler s_previousHandler = nullptr;

    Display* m_x = nullptr;
    Window m_root = 0;
    Atom m_protocols = 0, m_ping = 0;
    int m_wake[2] = {-1, -1};
    bool m_refused = false;
    bool m_running = false;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_seen;
    bool m_quit = false;
    bool m_mapping = false;
    long m_lastPing = 0;
    unsigned long m_handled = 0; // events handled so far
    std::vector<Window> m_requested;
    std::set<Window> m_mapped;
    std::set<long> m_answered;
    std::vector<std::function<void()>> m_commands;
};
