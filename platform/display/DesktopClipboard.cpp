// Pictures on the X desktop's clipboard, over a connection and a thread of their own.

#include "platform/display/DesktopClipboard.h"

#include "platform/imagelib/PictureExchange.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace gf::display
{
// Named, not anonymous: the clipboard's state, declared in the header, holds these.
namespace desktop_clipboard
{
using Clock = std::chrono::steady_clock;

// Data up to this size goes in one property; larger data in INCR steps of this size.
constexpr size_t kChunk = 256 * 1024;
// A picture read from another program is at most this large.
constexpr size_t kMaxPicture = size_t(1) << 30;
// How long another program may take to answer, and between two INCR steps.
constexpr auto kAnswerTime = std::chrono::milliseconds(1500);
constexpr auto kStepTime = std::chrono::seconds(3);
// A requestor that stops taking INCR steps is given up after this long.
constexpr auto kTransferTime = std::chrono::seconds(10);
// A BMP file's own header, before the DIB.
constexpr size_t kBmpHeader = 14;

// What the program offers: a BMP file, and the PNG made of it when first asked for.
struct Offered
{
    std::shared_ptr<const std::vector<BYTE>> bmp;
    std::shared_ptr<const std::vector<BYTE>> png; // made on the clipboard's thread only
};

// A question to another program, answered on the clipboard's thread.
struct Question
{
    bool wantPicture = false; // else: only whether there is one
    bool done = false;
    bool hasPicture = false;
    std::vector<BYTE> bytes;
};

// An INCR transfer to another program.
struct Transfer
{
    Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<const std::vector<BYTE>> data;
    size_t sent = 0;
    bool finished = false; // the closing empty step is written
    Clock::time_point last;
};
} // namespace desktop_clipboard
using namespace desktop_clipboard;

struct DesktopClipboard::State
{
    Display* x = nullptr;
    Window window = 0;
    int wake = -1;
    Atom clipboard = 0, targets = 0, timestamp = 0, incr = 0, png = 0, bmp = 0, xbmp = 0, msbmp = 0, data = 0,
         timeProperty = 0;
    DesktopClipboard* owner = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    // Commands for the thread.
    std::shared_ptr<Offered> wantOffer; // the next picture to offer
    bool offerPending = false;
    bool offerResult = false;
    bool withdraw = false;
    std::shared_ptr<Question> question; // asked, not yet taken up

    // The thread's own.
    std::shared_ptr<Offered> offer; // the offer holding the clipboard
    Time ownedSince = CurrentTime;
    std::shared_ptr<Question> asking;
    enum class Stage
    {
        Targets,
        Data,
        Steps
    } stage = Stage::Targets;
    Atom asked = 0;
    Clock::time_point deadline;
    std::vector<BYTE> received;
    std::list<Transfer> transfers;

    std::thread thread;

    void Wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(wake, &one, sizeof one);
    }

    void Run();
    void TakeCommands();
    void Handle(XEvent& e);
    void Answer(const XSelectionRequestEvent& r);
    bool Send(Window requestor, Atom property, Atom type, std::shared_ptr<const std::vector<BYTE>> bytes);
    void Step(Transfer& t);
    void StartQuestion();
    void Finish(bool hasPicture, std::vector<BYTE> bytes = {});
    void ReadReply(Atom property);
    bool ReadProperty(Atom property, Atom* type, std::vector<BYTE>* out, int* format);
    Time ServerTime();
};

namespace
{
std::mutex g_connectionsMutex;
std::vector<const void*> g_connections;
} // namespace

std::unique_ptr<DesktopClipboard> DesktopClipboard::Connect(const std::string& name)
{
    Display* x = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!x)
        return nullptr;
    auto state = std::make_unique<State>();
    state->x = x;
    state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake < 0)
    {
        XCloseDisplay(x);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_connectionsMutex);
        g_connections.push_back(x);
    }
    // An unmapped window of its own owns the clipboard and receives the answers.
    state->window = XCreateSimpleWindow(x, DefaultRootWindow(x), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(x, state->window, PropertyChangeMask);
    auto atom = [x](const char* n) { return XInternAtom(x, n, False); };
    state->clipboard = atom("CLIPBOARD");
    state->targets = atom("TARGETS");
    state->timestamp = atom("TIMESTAMP");
    state->incr = atom("INCR");
    state->png = atom("image/png");
    state->bmp = atom("image/bmp");
    state->xbmp = atom("image/x-bmp");
    state->msbmp = atom("image/x-MS-bmp");
    state->data = atom("GF_SELECTION");
    state->timeProperty = atom("GF_TIME");
    XFlush(x);
    std::unique_ptr<DesktopClipboard> made(new DesktopClipboard(std::move(state)));
    made->m_state->owner = made.get();
    State* s = made->m_state.get();
    s->thread = std::thread([s] { s->Run(); });
    return made;
}

DesktopClipboard::DesktopClipboard(std::unique_ptr<State> state) : m_state(std::move(state)) {}

DesktopClipboard::~DesktopClipboard()
{
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stop = true;
    }
    s.Wake();
    s.thread.join();
    // Another program asking later finds no owner: the connection's end gives the clipboard up.
    XDestroyWindow(s.x, s.window);
    XCloseDisplay(s.x);
    close(s.wake);
    std::lock_guard<std::mutex> lock(g_connectionsMutex);
    g_connections.erase(std::remove(g_connections.begin(), g_connections.end(), s.x), g_connections.end());
}

bool DesktopClipboard::IsConnection(const void* display)
{
    std::lock_guard<std::mutex> lock(g_connectionsMutex);
    return std::find(g_connections.begin(), g_connections.end(), display) != g_connections.end();
}

bool DesktopClipboard::Offer(std::vector<BYTE> bmpFile)
{
    State& s = *m_state;
    std::unique_lock<std::mutex> lock(s.mutex);
    auto offer = std::make_shared<Offered>();
    offer->bmp = std::make_shared<const std::vector<BYTE>>(std::move(bmpFile));
    s.wantOffer = std::move(offer);
    s.offerPending = true;
    s.Wake();
    // Taking the clipboard asks the X server alone, which answers at once.
    s.changed.wait(lock, [&] { return !s.offerPending || s.stop; });
    return s.offerResult;
}

void DesktopClipboard::Withdraw()
{
    State& s = *m_state;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.withdraw = true;
    s.wantOffer.reset();
    s.offerPending = false;
    s.Wake();
}

namespace
{
// Asks the clipboard's thread and waits for the answer, running whileWaiting between looks.
std::shared_ptr<Question> Ask(DesktopClipboard::State& s, bool wantPicture, const std::function<void()>& whileWaiting)
{
    auto q = std::make_shared<Question>();
    q->wantPicture = wantPicture;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.question = q;
    s.Wake();
    while (!q->done)
    {
        if (s.changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return q->done; }))
            break;
        if (whileWaiting)
        {
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
    return q;
}
} // namespace

bool DesktopClipboard::HasPicture()
{
    return Ask(*m_state, false, whileWaiting)->hasPicture;
}

std::vector<BYTE> DesktopClipboard::ReadPicture()
{
    return std::move(Ask(*m_state, true, whileWaiting)->bytes);
}

// --- The clipboard's thread ---

void DesktopClipboard::State::Run()
{
    for (;;)
    {
        TakeCommands();
        while (XPending(x) > 0)
        {
            XEvent e;
            XNextEvent(x, &e);
            Handle(e);
        }
        XFlush(x);
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stop)
                break;
        }
        const Clock::time_point now = Clock::now();
        if (asking && now >= deadline)
            Finish(false); // the other program did not answer in time
        transfers.remove_if([&](const Transfer& t) { return now - t.last > kTransferTime; });
        int timeout = -1;
        if (asking || !transfers.empty())
            timeout = 100;
        pollfd fds[2] = {{ConnectionNumber(x), POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, timeout) > 0 && (fds[1].revents & POLLIN))
        {
            uint64_t n = 0;
            [[maybe_unused]] const ssize_t r = read(wake, &n, sizeof n);
        }
    }
    if (offer)
        XSetSelectionOwner(x, clipboard, None, ownedSince);
    XFlush(x);
    if (asking)
        Finish(false);
}

void DesktopClipboard::State::TakeCommands()
{
    std::shared_ptr<Offered> next;
    std::shared_ptr<Question> fresh;
    bool offerNow = false, withdrawNow = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (offerPending)
        {
            next = wantOffer;
            offerNow = true;
        }
        withdrawNow = withdraw;
        withdraw = false;
        if (question && !asking)
            fresh = std::move(question);
    }
    if (withdrawNow && offer)
    {
        // Given up with the time it was taken: a later owner is left alone.
        XSetSelectionOwner(x, clipboard, None, ownedSince);
        offer.reset();
    }
    if (offerNow)
    {
        const Time time = ServerTime();
        XSetSelectionOwner(x, clipboard, window, time);
        const bool owned = XGetSelectionOwner(x, clipboard) == window;
        if (owned)
        {
            offer = next;
            ownedSince = time;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // A withdrawal or a newer offer since this one was taken up goes on next turn.
        if (wantOffer == next)
        {
            offerPending = false;
            offerResult = owned;
        }
        changed.notify_all();
    }
    if (fresh)
    {
        asking = std::move(fresh);
        StartQuestion();
    }
}

// The server's time now, as a change of a property of our own window reports it.
Time DesktopClipboard::State::ServerTime()
{
    XChangeProperty(x, window, timeProperty, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    struct Want
    {
        Window window;
        Atom property;
    } want{window, timeProperty};
    XIfEvent(
        x, &e,
        [](Display*, XEvent* ev, XPointer arg) -> Bool {
            const auto* w = reinterpret_cast<const Want*>(arg);
            return ev->type == PropertyNotify && ev->xproperty.window == w->window &&
                   ev->xproperty.atom == w->property;
        },
        reinterpret_cast<XPointer>(&want));
    return e.xproperty.time;
}

void DesktopClipboard::State::StartQuestion()
{
    received.clear();
    // The program's own offer is answered here, without asking the X server.
    if (offer && XGetSelectionOwner(x, clipboard) == window)
    {
        if (asking->wantPicture)
            Finish(true, *offer->bmp);
        else
            Finish(true);
        return;
    }
    if (XGetSelectionOwner(x, clipboard) == None)
    {
        Finish(false);
        return;
    }
    stage = Stage::Targets;
    deadline = Clock::now() + kAnswerTime;
    XDeleteProperty(x, window, data);
    XConvertSelection(x, clipboard, targets, data, window, CurrentTime);
}

void DesktopClipboard::State::Finish(bool hasPicture, std::vector<BYTE> bytes)
{
    std::shared_ptr<Question> q = std::move(asking);
    asking.reset();
    deadline = Clock::time_point{};
    stage = Stage::Targets;
    received.clear();
    received.shrink_to_fit();
    if (!q)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    q->hasPicture = hasPicture;
    q->bytes = std::move(bytes);
    q->done = true;
    changed.notify_all();
}

bool DesktopClipboard::State::ReadProperty(Atom property, Atom* type, std::vector<BYTE>* out, int* format)
{
    long offset = 0;
    for (;;)
    {
        Atom t = None;
        int f = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(x, window, property, offset, long(kChunk / 4), False, AnyPropertyType, &t, &f, &count,
                               &after, &bytes) != Success)
            return false;
        *type = t;
        *format = f;
        // Items of format 32 come as longs, whatever their size on the wire.
        const size_t itemBytes = f == 32 ? sizeof(long) : size_t(f / 8);
        if (bytes && count > 0 && itemBytes > 0)
        {
            if (out->size() + count * itemBytes > kMaxPicture)
            {
                XFree(bytes);
                return false;
            }
            out->insert(out->end(), bytes, bytes + count * itemBytes);
        }
        if (bytes)
            XFree(bytes);
        if (after == 0 || f == 0)
            break;
        offset += long(count * size_t(f) / 32); // in 32-bit units of the property
    }
    XDeleteProperty(x, window, property);
    return true;
}

void DesktopClipboard::State::ReadReply(Atom property)
{
    if (property == None)
    {
        Finish(false);
        return;
    }
    Atom type = None;
    int format = 0;
    std::vector<BYTE> bytes;
    if (!ReadProperty(property, &type, &bytes, &format))
    {
        Finish(false);
        return;
    }
    if (stage == Stage::Targets)
    {
        if (type != XA_ATOM || format != 32)
        {
            Finish(false);
            return;
        }
        std::vector<Atom> offered(bytes.size() / sizeof(long));
        for (size_t i = 0; i < offered.size(); ++i)
        {
            long v = 0;
            std::memcpy(&v, &bytes[i * sizeof(long)], sizeof v);
            offered[i] = Atom(v);
        }
        Atom best = None;
        for (Atom want : {png, bmp, xbmp, msbmp})
            if (best == None && std::find(offered.begin(), offered.end(), want) != offered.end())
                best = want;
        if (best == None || !asking->wantPicture)
        {
            Finish(best != None);
            return;
        }
        stage = Stage::Data;
        asked = best;
        deadline = Clock::now() + kAnswerTime;
        XConvertSelection(x, clipboard, best, data, window, CurrentTime);
        return;
    }
    if (type == incr)
    {
        // Steps follow, each a new value of the property, the last one empty; deleting
        // the property asks for the first.
        stage = Stage::Steps;
        received.clear();
        deadline = Clock::now() + kStepTime;
        return;
    }
    const bool came = !bytes.empty();
    Finish(came, std::move(bytes));
}

void DesktopClipboard::State::Handle(XEvent& e)
{
    switch (e.type)
    {
    case SelectionRequest:
        Answer(e.xselectionrequest);
        break;
    case SelectionClear:
        // A clear that giving up an earlier offer caused may come after a new offer took
        // the clipboard again: only the owner now tells.
        if (e.xselectionclear.selection == clipboard && e.xselectionclear.window == window && offer &&
            XGetSelectionOwner(x, clipboard) != window)
        {
            offer.reset();
            if (owner && owner->onTaken)
                owner->onTaken();
        }
        break;
    case SelectionNotify:
        if (asking && e.xselection.requestor == window && e.xselection.selection == clipboard &&
            stage != Stage::Steps)
            ReadReply(e.xselection.property);
        break;
    case PropertyNotify:
        if (e.xproperty.window == window)
        {
            if (asking && stage == Stage::Steps && e.xproperty.atom == data && e.xproperty.state == PropertyNewValue)
            {
                Atom type = None;
                int format = 0;
                std::vector<BYTE> step;
                if (!ReadProperty(data, &type, &step, &format) || received.size() + step.size() > kMaxPicture)
                {
                    Finish(false);
                    break;
                }
                if (step.empty())
                {
                    std::vector<BYTE> whole = std::move(received);
                    const bool came = !whole.empty();
                    Finish(came, std::move(whole));
                    break;
                }
                received.insert(received.end(), step.begin(), step.end());
                deadline = Clock::now() + kStepTime;
            }
            break;
        }
        if (e.xproperty.state == PropertyDelete)
        {
            for (auto it = transfers.begin(); it != transfers.end(); ++it)
                if (it->requestor == e.xproperty.window && it->property == e.xproperty.atom)
                {
                    if (it->finished)
                    {
                        const Window requestor = it->requestor;
                        transfers.erase(it);
                        if (std::none_of(transfers.begin(), transfers.end(),
                                         [&](const Transfer& t) { return t.requestor == requestor; }))
                            XSelectInput(x, requestor, NoEventMask);
                    }
                    else
                        Step(*it);
                    break;
                }
        }
        break;
    default:
        break;
    }
}

void DesktopClipboard::State::Answer(const XSelectionRequestEvent& r)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = x;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.property = None;
    reply.time = r.time;
    // Clients of the old convention name no property: the target is the property then.
    const Atom property = r.property != None ? r.property : r.target;
    const bool ours = offer && r.owner == window && r.selection == clipboard &&
                      (r.time == CurrentTime || r.time >= ownedSince);
    if (ours && r.target == targets)
    {
        const long list[] = {long(targets), long(timestamp), long(png), long(bmp)};
        XChangeProperty(x, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 4);
        reply.property = property;
    }
    else if (ours && r.target == timestamp)
    {
        const long time = long(ownedSince);
        XChangeProperty(x, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        reply.property = property;
    }
    else if (ours && (r.target == png || r.target == bmp))
    {
        // The PNG is made at the first request for it, on this thread.
        if (r.target == png && !offer->png)
            offer->png = std::make_shared<const std::vector<BYTE>>(
                gf::imagelib::DibToPngFile(offer->bmp->data() + kBmpHeader, offer->bmp->size() - kBmpHeader));
        // A transfer in steps holds on to its bytes while the offer may change.
        std::shared_ptr<const std::vector<BYTE>> bytes = r.target == png ? offer->png : offer->bmp;
        if (!bytes->empty() && Send(r.requestor, property, r.target, std::move(bytes)))
            reply.property = property;
    }
    XSendEvent(x, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

bool DesktopClipboard::State::Send(Window requestor, Atom property, Atom type,
                                   std::shared_ptr<const std::vector<BYTE>> bytes)
{
    if (bytes->size() <= kChunk)
    {
        XChangeProperty(x, requestor, property, type, 8, PropModeReplace, bytes->data(), int(bytes->size()));
        return true;
    }
    // In steps: the requestor deletes the property for each next one.
    XSelectInput(x, requestor, PropertyChangeMask);
    const long size = long(bytes->size());
    XChangeProperty(x, requestor, property, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size),
                    1);
    transfers.push_back(Transfer{requestor, property, type, std::move(bytes), 0, false, Clock::now()});
    return true;
}

void DesktopClipboard::State::Step(Transfer& t)
{
    const size_t n = std::min(kChunk, t.data->size() - t.sent);
    XChangeProperty(x, t.requestor, t.property, t.type, 8, PropModeReplace, t.data->data() + t.sent, int(n));
    t.sent += n;
    t.finished = n == 0; // the empty step ends the transfer
    t.last = Clock::now();
}
} // namespace gf::display
