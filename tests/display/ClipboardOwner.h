#pragma once
// Another program owning the desktop's clipboard, for the clipboard's on-screen tests: a
// second X client of the test's own, on a connection and a thread of its own, serving as
// xclip does (every target but TARGETS gets its bytes, always in INCR steps, one transfer
// at a time), or stopping in a transfer, or answering nothing, while it counts what it was
// asked. Include it after gtest: X defines macros (None) that gtest uses as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace clipboard_owner
{
using Bytes = std::vector<unsigned char>;

// Another program owning the desktop's clipboard, on a connection and a thread of its own.
class StepOwner
{
public:
    static constexpr size_t kStep = 64 * 1024;

    enum class Answers
    {
        All,
        TargetsOnly, // says what it offers, then answers nothing more (a program stopped)
        Nothing      // takes the clipboard and answers nothing
    };
    struct Options
    {
        const char* type = "image/png";
        // Steps sent into the first transfer before the owner stops until Resume().
        size_t stallAfter = SIZE_MAX;
        Answers answers = Answers::All;
        // A request left unanswered is refused after this long, so that a program that
        // would wait for ever comes back and the test fails rather than hangs.
        std::chrono::milliseconds patience = std::chrono::seconds(10);
    };

    StepOwner(const std::string& display, Bytes data, Options options) : m_data(std::move(data)), m_options(options)
    {
        m_x = XOpenDisplay(display.c_str());
        if (!m_x || pipe(m_wake) != 0)
            return;
        m_window = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(m_x, "CLIPBOARD", False);
        m_targets = XInternAtom(m_x, "TARGETS", False);
        m_incr = XInternAtom(m_x, "INCR", False);
        m_type = XInternAtom(m_x, options.type, False);
        XSetSelectionOwner(m_x, m_clipboard, m_window, CurrentTime);
        XSync(m_x, False);
        m_owns = XGetSelectionOwner(m_x, m_clipboard) == m_window;
        m_thread = std::thread([this] { Run(); });
    }
    ~StepOwner()
    {
        if (m_thread.joinable())
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            Wake();
            m_thread.join();
        }
        if (m_x)
            XCloseDisplay(m_x);
        for (int fd : m_wake)
            if (fd >= 0)
                close(fd);
    }
    StepOwner(const StepOwner&) = delete;
    StepOwner& operator=(const StepOwner&) = delete;

    bool Owns() const { return m_owns; }
    // TARGETS requests received, answered or not.
    int TargetsAsked() { return Shared(m_targetsAsked); }
    // Requests for data (any target but TARGETS) received, answered or not.
    int DataAsked() { return Shared(m_dataAsked); }
    // Requests refused and stopped transfers resumed because the other side was still
    // waiting when the owner's patience ran out.
    int Outwaited() { return Shared(m_outwaited); }
    // Whether a transfer is under way: the owner waits for its requestor.
    bool Transferring() { return Shared(m_active); }
    // Transfers whose closing empty step was written.
    int Finished() { return Shared(m_finished); }
    // A stopped transfer goes on; none stops again.
    void Resume()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_resume = true;
        }
        Wake();
    }

private:
    // A value the thread shares with the test, read under the lock.
    template <class T> T Shared(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return value;
    }

    // The answer to a request, naming the property that holds what it asked for (None:
    // refused).
    static XSelectionEvent ReplyTo(const XSelectionRequestEvent& r, Atom property)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = property;
        return reply;
    }
    void Send(XSelectionEvent reply)
    {
        XSendEvent(m_x, reply.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    }

    void Wake()
    {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &c, 1);
    }

    void Run()
    {
        for (;;)
        {
            while (XPending(m_x) > 0)
            {
                XEvent e;
                XNextEvent(m_x, &e);
                Handle(e);
            }
            bool resume = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    return;
                resume = m_resume && m_stalled;
                if (m_stalled && !resume && std::chrono::steady_clock::now() >= m_stalledSince + m_options.patience)
                {
                    resume = true;
                    m_resume = true;
                    ++m_outwaited;
                }
                if (resume)
                    m_stalled = false;
            }
            if (resume)
                SendStep();
            RefuseHeld();
            XFlush(m_x);
            pollfd fds[2] = {{ConnectionNumber(m_x), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (poll(fds, 2, 100) > 0 && (fds[1].revents & POLLIN))
            {
                char buffer[16];
                [[maybe_unused]] const ssize_t n = read(m_wake[0], buffer, sizeof buffer);
            }
        }
    }

    void Handle(const XEvent& e)
    {
        if (e.type == SelectionRequest)
        {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (r.target == m_targets)
                    ++m_targetsAsked;
                else
                    ++m_dataAsked;
            }
            if (m_options.answers == Answers::Nothing ||
                (m_options.answers == Answers::TargetsOnly && r.target != m_targets))
            {
                m_held.push_back({r, std::chrono::steady_clock::now() + m_options.patience});
                return;
            }
            m_waiting.push_back(r);
            ServeWaiting();
        }
        else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete && e.xproperty.window == m_requestor &&
                 e.xproperty.atom == m_property)
        {
            bool stall = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_active)
                    return;
                stall = !m_resume && m_steps >= m_options.stallAfter;
                m_stalled = stall;
                if (stall)
                    m_stalledSince = std::chrono::steady_clock::now();
            }
            if (!stall)
                SendStep();
        }
    }

    // Serves the requests that came, one transfer at a time.
    void ServeWaiting()
    {
        while (!m_waiting.empty())
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_active)
                    return;
            }
            const XSelectionRequestEvent r = m_waiting.front();
            m_waiting.pop_front();
            const XSelectionEvent reply = ReplyTo(r, r.property != None ? r.property : r.target);
            if (r.target == m_targets)
            {
                const long list[] = {long(m_targets), long(m_type)};
                XChangeProperty(m_x, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list), 2);
            }
            else
            {
                // Every other target gets the bytes, in steps: the requestor deletes the
                // property for each next one.
                XSelectInput(m_x, r.requestor, PropertyChangeMask);
                const long size = long(m_data.size());
                XChangeProperty(m_x, r.requestor, reply.property, m_incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                m_requestor = r.requestor;
                m_property = reply.property;
                m_sent = 0;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_active = true;
                m_steps = 0;
            }
            Send(reply);
        }
    }

    // Refuses the requests held beyond the owner's patience.
    void RefuseHeld()
    {
        const auto now = std::chrono::steady_clock::now();
        while (!m_held.empty() && m_held.front().second <= now)
        {
            const XSelectionRequestEvent r = m_held.front().first;
            m_held.pop_front();
            Send(ReplyTo(r, None));
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_outwaited;
        }
    }

    void SendStep()
    {
        const size_t n = std::min(kStep, m_data.size() - m_sent);
        XChangeProperty(m_x, m_requestor, m_property, m_type, 8, PropModeReplace, m_data.data() + m_sent, int(n));
        m_sent += n;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_steps;
            if (n > 0)
                return;
            m_active = false;
            ++m_finished;
        }
        XSelectInput(m_x, m_requestor, NoEventMask);
        m_requestor = 0;
        ServeWaiting();
    }

    Display* m_x = nullptr;
    int m_wake[2] = {-1, -1};
    Window m_window = 0;
    Atom m_clipboard = 0, m_targets = 0, m_incr = 0, m_type = 0;
    const Bytes m_data;
    const Options m_options;
    bool m_owns = false;
    std::thread m_thread;
    // The thread's own.
    std::deque<XSelectionRequestEvent> m_waiting;
    std::deque<std::pair<XSelectionRequestEvent, std::chrono::steady_clock::time_point>> m_held;
    Window m_requestor = 0;
    Atom m_property = 0;
    size_t m_sent = 0;
    // Shared with the test.
    std::mutex m_mutex;
    bool m_stop = false;
    bool m_resume = false;
    bool m_stalled = false;
    bool m_active = false;
    size_t m_steps = 0;
    int m_targetsAsked = 0;
    int m_dataAsked = 0;
    int m_outwaited = 0;
    std::chrono::steady_clock::time_point m_stalledSince;
    int m_finished = 0;
};
} // namespace clipboard_owner
