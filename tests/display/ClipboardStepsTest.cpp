// Pictures and text another program hands over in INCR steps, on a private Xvfb server. The
// other program is a second X client of the test's own (StepOwner), which serves as xclip
// does: every target but TARGETS gets its bytes, always in steps, one transfer at a time.
// A picture of 1 MB and one of 8 MB paste whole, with the Paste item's text question asked
// first as the menu asks it; a transfer that stops half-way is given up in its time, the
// menu's question does not wait on the owner, and the steps that come late are taken so the
// owner comes to its end; an owner that never answers is waited for once.
#include "platform/display/Display.h"
#include "tests/display/ClipboardPictures.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/ScreenSession.h"
#include "tests/support/PumpUntil.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace clipboard_pictures;

// Another program owning the desktop's clipboard, on a connection and a thread of its own.
class StepOwner
{
public:
    static constexpr size_t kStep = 64 * 1024;

    struct Options
    {
        const char* type = "image/png";
        // Steps sent into the first transfer before the owner stops until Resume().
        size_t stallAfter = SIZE_MAX;
        // False: takes the clipboard and answers nothing.
        bool answers = true;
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
    int TargetsAsked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targetsAsked;
    }
    // Whether a transfer is under way: the owner waits for its requestor.
    bool Transferring()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_active;
    }
    // Transfers whose closing empty step was written.
    int Finished()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_finished;
    }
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
                if (resume)
                    m_stalled = false;
            }
            if (resume)
                SendStep();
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
                if (!m_options.answers)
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
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            reply.property = r.property != None ? r.property : r.target;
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
            XSendEvent(m_x, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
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
    int m_finished = 0;
};

// Asks `done` until it holds: another program answers in its own time.
bool Eventually(const std::function<bool()>& done)
{
    return gf::testing::PumpUntil(nullptr, nullptr, [] { gf::display::Pump(); }, done);
}

// The program's text goes to and comes from the desktop as the program sets it up.
struct ProgramText
{
    ProgramText() { gf::ui::SetTextClipboardBridge({&gf::display::SetClipboardText, &gf::display::GetClipboardText}); }
    ~ProgramText() { gf::ui::SetTextClipboardBridge({}); }
};

// The program's clipboard starts empty: its store outlives an earlier test's screen.
class ClipboardSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
};

// A read that hangs fails here rather than holding the test.
constexpr auto kNoHang = std::chrono::seconds(15);
} // namespace

TEST_F(ClipboardSteps, PicturesOfOneAndEightMegabytesPasteWhole)
{
    GF_OPEN_SCREEN("640x480x24");
    ProgramText text;
    struct Case
    {
        const char* name;
        UINT32 w, h; // noise: the PNG is about w × h × 3 bytes
    };
    for (const Case& c : {Case{"1 MB", 600, 600}, Case{"8 MB", 1640, 1640}})
    {
        SCOPED_TRACE(c.name);
        const Picture theirs = MakePicture(c.w, c.h, true);
        const Bytes png = PngOf(theirs);
        ASSERT_GT(png.size(), size_t(c.w) * c.h * 3);
        StepOwner owner(server.Name(), png, {});
        ASSERT_TRUE(owner.Owns());
        // The menu asks for text first (Paste's state): the owner offers none, and is not
        // left waiting in a transfer of its picture as text.
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(Same(ClipboardPicture(), theirs)) << "the picture did not paste whole";
        EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang);
        EXPECT_TRUE(Eventually([&] { return owner.Finished() == 1 && !owner.Transferring(); }))
            << "the owner was left in a transfer";
    }
}

TEST_F(ClipboardSteps, TextInStepsReadsWholeAndPicturesAreNotAsked)
{
    GF_OPEN_SCREEN("640x480x24");
    ProgramText text;
    std::string words;
    while (words.size() < 600 * 1024)
        words += "steps of text " + std::to_string(words.size()) + " ";
    StepOwner owner(server.Name(), Bytes(words.begin(), words.end()), {.type = "UTF8_STRING"});
    ASSERT_TRUE(owner.Owns());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto* got = static_cast<const char*>(GetClipboardData(CF_TEXT));
    EXPECT_TRUE(got && got == words) << (got ? std::strlen(got) : 0) << " of " << words.size() << " bytes";
    CloseClipboard();
    EXPECT_TRUE(Eventually([&] { return owner.Finished() == 1 && !owner.Transferring(); }));
}

TEST_F(ClipboardSteps, ATransferThatStopsIsGivenUpAndItsLateStepsTaken)
{
    GF_OPEN_SCREEN("640x480x24");
    const Picture theirs = MakePicture(600, 600, true);
    StepOwner owner(server.Name(), PngOf(theirs), {.stallAfter = 4});
    ASSERT_TRUE(owner.Owns());

    // The owner stops after four steps of about seventeen: the paste ends empty, in time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ClipboardPicture().rgb.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang);
    EXPECT_TRUE(owner.Transferring());
    EXPECT_EQ(owner.TargetsAsked(), 1);

    // The menu's state comes from what the owner said it offers: the owner, busy, is not
    // asked again.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(owner.TargetsAsked(), 1);

    // The owner goes on: its steps are taken and dropped, and it comes to its end.
    owner.Resume();
    EXPECT_TRUE(Eventually([&] { return owner.Finished() == 1 && !owner.Transferring(); }))
        << "the owner was left waiting";
    // A paste after it is whole: nothing of the dropped steps is in it.
    EXPECT_TRUE(Same(ClipboardPicture(), theirs));
    EXPECT_EQ(owner.Finished(), 2);
}

TEST_F(ClipboardSteps, AnOwnerThatNeverAnswersIsWaitedForOnce)
{
    GF_OPEN_SCREEN("640x480x24");
    StepOwner owner(server.Name(), PngOf(MakePicture(4, 4, false)), {.answers = false});
    ASSERT_TRUE(owner.Owns());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << i;
    EXPECT_EQ(owner.TargetsAsked(), 1) << "the menu's state waited on the owner more than once";
}
