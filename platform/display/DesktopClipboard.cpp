// Pictures on the X desktop's clipboard, over a connection and a thread of their own.

#include "platform/display/DesktopClipboard.h"

#include "platform/imagelib/PictureExchange.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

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
// A picture read from another program is at most this large, text this long.
constexpr size_t kMaxPicture = size_t(1) << 30;
constexpr size_t kMaxText = size_t(64) << 20;
// Answers come in properties of the clipboard's window, a fresh one for each question, so
// that the late steps of a transfer given up (taken and dropped) never mix with the next.
constexpr int kQuestionProperties = 4;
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
    enum class Kind
    {
        Picture,
        Text
    } kind = Kind::Picture;
    bool wantData = false; // else: only whether there is one
    bool done = false;
    bool has = false;
    std::vector<BYTE> bytes;
};

// What the clipboard's owner said it offers (its TARGETS), or that it did not answer.
struct Known
{
    bool valid = false;
    unsigned long generation = 0; // of the owner it was asked of
    Window owner = 0;
    bool answered = false;
    std::vector<Atom> targets;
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
    Atom clipboard = 0, targets = 0, timestamp = 0, incr = 0, png = 0, bmp = 0, xbmp = 0, msbmp = 0, utf8 = 0,
         textPlain = 0, timeProperty = 0;
    Atom properties[kQuestionProperties] = {};
    // XFixes' first event number; negative without XFixes (then every question asks).
    int fixesEvent = -1;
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
    // The question's property, and when each last had a dropped step.
    int current = 0;
    Clock::time_point dropped[kQuestionProperties] = {};
    // Counts the clipboard's owners (each change XFixes tells of).
    unsigned long generation = 0;
    unsigned long askedGeneration = 0;
    Window askedOwner = 0;
    Known known;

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
    void Choose(const std::vector<Atom>& offered);
    void Finish(bool has, std::vector<BYTE> bytes = {});
    void Deliver(std::vector<BYTE> bytes);
    void GiveUp();
    void ReadReply(Atom property);
    void ReadStep();
    bool ReadProperty(Atom property, size_t limit, Atom* type, std::vector<BYTE>* out, int* format);
    Time ServerTime();
    Window CurrentOwner();
    bool CachedAnswer(const Question& q, bool* has);
    Atom Best(Question::Kind kind, const std::vector<Atom>& offered) const;
    Atom Property() const { return properties[current]; }
    int QuestionProperty(Atom a) const
    {
        for (int i = 0; i < kQuestionProperties; ++i)
            if (properties[i] == a)
                return i;
        return -1;
    }
    size_t Limit() const
    {
        return asking && asking->kind == Question::Kind::Text ? kMaxText : kMaxPicture;
    }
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
    state->utf8 = atom("UTF8_STRING");
    state->textPlain = atom("text/plain;charset=utf-8");
    for (int i = 0; i < kQuestionProperties; ++i)
        state->properties[i] = atom(("GF_SELECTION_" + std::to_string(i)).c_str());
    state->timeProperty = atom("GF_TIME");
    int fixesEvent = 0, fixesError = 0;
    if (XFixesQueryExtension(x, &fixesEvent, &fixesError))
    {
        XFixesSelectSelectionInput(x, state->window, state->clipboard,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        state->fixesEvent = fixesEvent;
    }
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
std::shared_ptr<Question> Ask(DesktopClipboard::State& s, Question::Kind kind, bool wantData,
                              const std::function<void()>& whileWaiting)
{
    auto q = std::make_shared<Question>();
    q->kind = kind;
    q->wantData = wantData;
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
    return Ask(*m_state, Question::Kind::Picture, false, whileWaiting)->has;
}

std::vector<BYTE> DesktopClipboard::ReadPicture()
{
    return std::move(Ask(*m_state, Question::Kind::Picture, true, whileWaiting)->bytes);
}

std::string DesktopClipboard::ReadText()
{
    const std::vector<BYTE> bytes = std::move(Ask(*m_state, Question::Kind::Text, true, whileWaiting)->bytes);
    return std::string(bytes.begin(), bytes.end());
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
            GiveUp(); // the other program did not answer in time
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
    // A mere question while a read is under way is answered from what the owner said it
    // offers, when that is known: a menu's state never waits behind a transfer.
    if (asking)
    {
        std::shared_ptr<Question> waiting;
        {
            std::lock_guard<std::mutex> lock(mutex);
            waiting = question;
        }
        bool has = false;
        if (waiting && !waiting->wantData && CachedAnswer(*waiting, &has))
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (question == waiting)
                question.reset();
            waiting->has = has;
            waiting->done = true;
            changed.notify_all();
        }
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

// The clipboard's owner now. The answer is a round trip: the owner changes the X server
// told of before it are taken in first.
Window DesktopClipboard::State::CurrentOwner()
{
    const Window owner = XGetSelectionOwner(x, clipboard);
    if (fixesEvent >= 0)
    {
        XEvent e;
        while (XCheckTypedEvent(x, fixesEvent + XFixesSelectionNotify, &e))
            if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(e).selection == clipboard)
                ++generation;
    }
    return owner;
}

// Whether the owner offers what `q` asks about, from what it said before; false when that
// is not known (the owner is asked then).
bool DesktopClipboard::State::CachedAnswer(const Question& q, bool* has)
{
    if (fixesEvent < 0)
        return false;
    const Window current = CurrentOwner();
    if (current == None || current == window)
        return false;
    if (!known.valid || known.generation != generation || known.owner != current)
        return false;
    // An owner that did not answer is not waited for again until a read asks it.
    *has = known.answered && Best(q.kind, known.targets) != None;
    return true;
}

Atom DesktopClipboard::State::Best(Question::Kind kind, const std::vector<Atom>& offered) const
{
    const std::vector<Atom> wanted = kind == Question::Kind::Picture ? std::vector<Atom>{png, bmp, xbmp, msbmp}
                                                                     : std::vector<Atom>{utf8, textPlain, XA_STRING};
    for (Atom want : wanted)
        if (std::find(offered.begin(), offered.end(), want) != offered.end())
            return want;
    return None;
}

void DesktopClipboard::State::StartQuestion()
{
    received.clear();
    // The property whose steps were last dropped longest ago.
    int next = (current + 1) % kQuestionProperties;
    for (int i = 0; i < kQuestionProperties; ++i)
        if (dropped[i] < dropped[next])
            next = i;
    current = next;
    const Window owner = CurrentOwner();
    // The program's own offer is answered here, without asking the X server.
    if (offer && owner == window)
    {
        if (asking->kind == Question::Kind::Text)
            Finish(false);
        else if (asking->wantData)
            Finish(true, *offer->bmp);
        else
            Finish(true);
        return;
    }
    if (owner == None)
    {
        Finish(false);
        return;
    }
    bool has = false;
    if (!asking->wantData && CachedAnswer(*asking, &has))
    {
        Finish(has);
        return;
    }
    if (asking->wantData && CachedAnswer(*asking, &has) && known.answered)
    {
        Choose(known.targets);
        return;
    }
    stage = Stage::Targets;
    askedGeneration = generation;
    askedOwner = owner;
    deadline = Clock::now() + kAnswerTime;
    XConvertSelection(x, clipboard, targets, Property(), window, CurrentTime);
}

// Asks for the best of what the owner offers.
void DesktopClipboard::State::Choose(const std::vector<Atom>& offered)
{
    const Atom best = Best(asking->kind, offered);
    if (best == None || !asking->wantData)
    {
        Finish(best != None);
        return;
    }
    stage = Stage::Data;
    asked = best;
    deadline = Clock::now() + kAnswerTime;
    XConvertSelection(x, clipboard, best, Property(), window, CurrentTime);
}

void DesktopClipboard::State::Finish(bool has, std::vector<BYTE> bytes)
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
    q->has = has;
    q->bytes = std::move(bytes);
    q->done = true;
    changed.notify_all();
}

// The data came whole: text of the old STRING type is Latin-1, made UTF-8 here.
void DesktopClipboard::State::Deliver(std::vector<BYTE> bytes)
{
    if (asking && asking->kind == Question::Kind::Text)
    {
        if (asked == XA_STRING)
        {
            std::vector<BYTE> utf;
            utf.reserve(bytes.size());
            for (BYTE b : bytes)
                if (b < 0x80)
                    utf.push_back(b);
                else
                {
                    utf.push_back(BYTE(0xC0 | (b >> 6)));
                    utf.push_back(BYTE(0x80 | (b & 0x3F)));
                }
            bytes = std::move(utf);
        }
        // Text ends at its first zero, as a C string does.
        bytes.erase(std::find(bytes.begin(), bytes.end(), BYTE(0)), bytes.end());
    }
    const bool came = !bytes.empty();
    Finish(came, std::move(bytes));
}

// The owner did not answer in time. An owner that did not say what it offers is not
// asked again by a mere question until it changes. Steps that still come are dropped.
void DesktopClipboard::State::GiveUp()
{
    if (stage == Stage::Targets && askedGeneration == generation)
        known = Known{true, generation, askedOwner, false, {}};
    dropped[current] = Clock::now();
    Finish(false);
}

bool DesktopClipboard::State::ReadProperty(Atom property, size_t limit, Atom* type, std::vector<BYTE>* out,
                                           int* format)
{
    long offset = 0;
    bool whole = true;
    for (;;)
    {
        Atom t = None;
        int f = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(x, window, property, offset, long(kChunk / 4), False, AnyPropertyType, &t, &f, &count,
                               &after, &bytes) != Success)
        {
            whole = false;
            break;
        }
        *type = t;
        *format = f;
        // Items of format 32 come as longs, whatever their size on the wire.
        const size_t itemBytes = f == 32 ? sizeof(long) : size_t(f / 8);
        if (bytes && count > 0 && itemBytes > 0)
        {
            if (out->size() + count * itemBytes > limit)
            {
                XFree(bytes);
                whole = false;
                break;
            }
            out->insert(out->end(), bytes, bytes + count * itemBytes);
        }
        if (bytes)
            XFree(bytes);
        if (after == 0 || f == 0)
            break;
        offset += long(count * size_t(f) / 32); // in 32-bit units of the property
    }
    // Deleted whatever came of it: an owner sending in steps waits for that.
    XDeleteProperty(x, window, property);
    return whole;
}

void DesktopClipboard::State::ReadReply(Atom property)
{
    if (property == None)
    {
        // An owner that answers no TARGETS may still have text of the usual type.
        if (stage == Stage::Targets && asking->kind == Question::Kind::Text && asking->wantData)
        {
            stage = Stage::Data;
            asked = utf8;
            deadline = Clock::now() + kAnswerTime;
            XConvertSelection(x, clipboard, utf8, Property(), window, CurrentTime);
            return;
        }
        Finish(false);
        return;
    }
    Atom type = None;
    int format = 0;
    std::vector<BYTE> bytes;
    if (!ReadProperty(property, stage == Stage::Targets ? kChunk : Limit(), &type, &bytes, &format))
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
        if (askedGeneration == generation)
            known = Known{true, generation, askedOwner, true, offered};
        Choose(offered);
        return;
    }
    if (type == incr)
    {
        // Steps follow, each a new value of the property, the last one empty; deleting
        // the property (done in reading it) asks for the first.
        stage = Stage::Steps;
        received.clear();
        deadline = Clock::now() + kStepTime;
        return;
    }
    Deliver(std::move(bytes));
}

// A step of an INCR transfer to the question.
void DesktopClipboard::State::ReadStep()
{
    Atom type = None;
    int format = 0;
    std::vector<BYTE> step;
    if (!ReadProperty(Property(), Limit() - received.size(), &type, &step, &format))
    {
        dropped[current] = Clock::now();
        Finish(false); // too large: the steps still to come are dropped
        return;
    }
    if (step.empty())
    {
        Deliver(std::move(received));
        return;
    }
    received.insert(received.end(), step.begin(), step.end());
    deadline = Clock::now() + kStepTime;
}

void DesktopClipboard::State::Handle(XEvent& e)
{
    if (fixesEvent >= 0 && e.type == fixesEvent + XFixesSelectionNotify)
    {
        if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(e).selection == clipboard)
            ++generation;
        return;
    }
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
        if (e.xselection.requestor != window || e.xselection.selection != clipboard)
            break;
        if (asking && stage != Stage::Steps &&
            (e.xselection.property == Property() ||
             (e.xselection.property == None && e.xselection.target == (stage == Stage::Targets ? targets : asked))))
            ReadReply(e.xselection.property);
        else if (QuestionProperty(e.xselection.property) >= 0)
            // A late answer to a question given up: one in steps waits for this to go on.
            XDeleteProperty(x, window, e.xselection.property);
        break;
    case PropertyNotify:
        if (e.xproperty.window == window)
        {
            const int question = QuestionProperty(e.xproperty.atom);
            if (question < 0 || e.xproperty.state != PropertyNewValue)
                break;
            if (asking && question == current)
            {
                if (stage == Stage::Steps)
                    ReadStep();
                // else: the answer, read when its notice comes
                break;
            }
            // A step of a transfer given up: taken and dropped, so the owner comes to its end.
            XDeleteProperty(x, window, e.xproperty.atom);
            dropped[question] = Clock::now();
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
