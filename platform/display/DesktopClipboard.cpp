// Pictures on the X desktop's clipboard, over a connection and a thread of their own.

#include "platform/display/DesktopClipboardState.h"

#include "platform/imagelib/PictureExchange.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace gf::display
{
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
    s.questions.push_back(q);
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

void DesktopClipboard::SetPatience(std::chrono::milliseconds patience)
{
    m_state->patienceMs = patience.count();
}

bool DesktopClipboard::HasPicture()
{
    return Ask(*m_state, Question::Kind::Picture, false, whileWaiting)->has;
}

bool DesktopClipboard::HasText()
{
    return Ask(*m_state, Question::Kind::Text, false, whileWaiting)->has;
}

std::vector<BYTE> DesktopClipboard::ReadPicture(bool* unanswered)
{
    const std::shared_ptr<Question> q = Ask(*m_state, Question::Kind::Picture, true, whileWaiting);
    if (unanswered)
        *unanswered = q->unanswered;
    return std::move(q->bytes);
}

std::string DesktopClipboard::ReadText(bool* unanswered)
{
    const std::shared_ptr<Question> q = Ask(*m_state, Question::Kind::Text, true, whileWaiting);
    if (unanswered)
        *unanswered = q->unanswered;
    return std::string(q->bytes.begin(), q->bytes.end());
}

// --- The clipboard's thread ---

void DesktopClipboard::State::Run()
{
    // What the owner at the start offers is asked at once.
    ++generation;
    for (;;)
    {
        TakeCommands();
        while (XPending(x) > 0)
        {
            XEvent e;
            XNextEvent(x, &e);
            Handle(e);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stop)
                break;
        }
        Clock::time_point now = Clock::now();
        if (stage != Stage::Idle && now >= deadline)
            TimeOut(); // the other program did not answer in time
        now = Clock::now();
        if (asking && stage != Stage::Data && stage != Stage::Steps && now >= readDeadline)
        {
            // What the owner offers did not come in the read's time: it did not answer. An
            // answer that still comes tells what it offers after all.
            if (stage == Stage::Targets && askedGeneration == generation)
                known = Known{true, generation, askedOwner, false, false, {}};
            FinishRead(false, {}, true);
        }
        if (!parked.empty() && now >= settleUntil)
            Settle();
        if (stage == Stage::Idle && fixesEvent >= 0 && !KnownNow())
            Refresh();
        XFlush(x);
        transfers.remove_if([&](const Transfer& t) { return now - t.last > kTransferTime; });
        // Sleeps until the next deadline, or an event or a command.
        Clock::time_point wakeAt = Clock::time_point::max();
        if (stage != Stage::Idle)
            wakeAt = std::min(wakeAt, deadline);
        if (asking)
            wakeAt = std::min(wakeAt, readDeadline);
        if (!parked.empty())
            wakeAt = std::min(wakeAt, settleUntil);
        if (!transfers.empty())
            wakeAt = std::min(wakeAt, now + std::chrono::seconds(1));
        int timeout = -1;
        if (wakeAt != Clock::time_point::max())
            timeout = int(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - Clock::now()).count() + 1, 0, 60000));
        // Events a round trip read along with its answer wait in Xlib's queue, not on the socket.
        if (XQLength(x) > 0)
            timeout = 0;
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
    FinishRead(false);
    for (auto& q : parked)
        Reply(q, false);
    parked.clear();
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& q : questions)
    {
        q->done = true;
        changed.notify_all();
    }
    questions.clear();
}

void DesktopClipboard::State::TakeCommands()
{
    std::shared_ptr<Offered> next;
    std::vector<std::shared_ptr<Question>> fresh;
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
        // Questions of what is offered are answered at once; a read waits for the one
        // under way.
        bool reading = asking != nullptr;
        for (auto it = questions.begin(); it != questions.end();)
            if (!(*it)->wantData || !reading)
            {
                reading = reading || (*it)->wantData;
                fresh.push_back(std::move(*it));
                it = questions.erase(it);
            }
            else
                ++it;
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
    for (auto& q : fresh)
        Begin(std::move(q));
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
// told of before it answered are taken in first; those after it (read in the same go)
// are left for their turn, each still a new owner to ask.
Window DesktopClipboard::State::CurrentOwner()
{
    const unsigned long question = NextRequest(x);
    const Window owner = XGetSelectionOwner(x, clipboard);
    if (fixesEvent >= 0)
    {
        struct Before
        {
            int type;
            unsigned long serial;
        } before{fixesEvent + XFixesSelectionNotify, question};
        XEvent e;
        while (XCheckIfEvent(
            x, &e,
            [](Display*, XEvent* ev, XPointer arg) -> Bool {
                const auto* b = reinterpret_cast<const Before*>(arg);
                return ev->type == b->type && ev->xany.serial < b->serial;
            },
            reinterpret_cast<XPointer>(&before)))
            if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(e).selection == clipboard)
                ++generation;
    }
    return owner;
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

// A question is answered from what the owner said it offers; a read asks the owner for
// its data only. What an owner offers is asked once, when it takes the clipboard; an
// owner that did not answer is not asked again until the clipboard changes hands.
void DesktopClipboard::State::Begin(std::shared_ptr<Question> q)
{
    // Without XFixes no change of owner is heard: every question may be a new owner's.
    if (fixesEvent < 0 && stage != Stage::Targets)
        ++generation;
    const Window owner = CurrentOwner();
    // The program's own offer is answered here, without asking the X server.
    if (offer && owner == window)
    {
        if (q->kind == Question::Kind::Text)
            Reply(q, false);
        else
            Reply(q, true, q->wantData ? *offer->bmp : std::vector<BYTE>{});
        return;
    }
    if (owner == None)
    {
        Reply(q, false);
        return;
    }
    // A change of owner the X server told of only after it answered is a new owner too.
    if (known.valid && known.generation == generation && known.owner != owner)
        ++generation;
    if (!q->wantData)
    {
        if (KnownNow())
            Reply(q, known.answered && Best(q->kind, known.targets) != None);
        else
        {
            // The owner has just changed: its answer to TARGETS, asked at once, is waited
            // for a moment.
            if (stage != Stage::Targets || askedGeneration != generation)
                settleUntil = Clock::now() + kSettleTime;
            parked.push_back(std::move(q));
            if (stage == Stage::Idle)
                Refresh();
        }
        return;
    }
    asking = std::move(q);
    readDeadline = Clock::now() + Patience();
    received.clear();
    if (KnownNow() && !known.answered)
    {
        FinishRead(false, {}, true); // not asked again
        return;
    }
    if (stage == Stage::Idle && !KnownNow())
        Refresh();
    if (stage == Stage::Idle)
        StartRead();
}

// Asks the owner now what it offers.
void DesktopClipboard::State::Refresh()
{
    const Window owner = CurrentOwner();
    if (owner == None || owner == window)
    {
        known = Known{true, generation, owner, true, false, {}};
        Settle();
        return;
    }
    askedGeneration = generation;
    askedOwner = owner;
    stage = Stage::Targets;
    if (parked.empty())
        settleUntil = Clock::now() + kSettleTime;
    Request(targets);
    deadline = Clock::now() + std::max<std::chrono::milliseconds>(kOfferTime, Patience());
}

// Sends a request to the owner, answered in a fresh property: the one whose steps were
// last dropped longest ago.
void DesktopClipboard::State::Request(Atom target)
{
    int next = (current + 1) % kQuestionProperties;
    for (int i = 0; i < kQuestionProperties; ++i)
        if (dropped[i] < dropped[next])
            next = i;
    current = next;
    asked = target;
    XConvertSelection(x, clipboard, target, Property(), window, CurrentTime);
}

// What the owner offers is known, or no longer waited for: the questions waiting for it
// are answered, and a read waiting for it goes on.
void DesktopClipboard::State::Settle()
{
    const bool knownNow = KnownNow();
    if (knownNow || Clock::now() >= settleUntil)
    {
        for (auto& q : parked)
            Reply(q, knownNow && known.answered && Best(q->kind, known.targets) != None);
        parked.clear();
    }
    if (asking && stage == Stage::Idle && knownNow)
        StartRead();
}

// Asks the owner for the best of what it offers.
void DesktopClipboard::State::StartRead()
{
    if (!asking)
        return;
    if (!known.answered)
    {
        FinishRead(false, {}, true); // it did not answer before
        return;
    }
    Atom best = Best(asking->kind, known.targets);
    // An owner that names no TARGETS may still have text of the usual type.
    if (best == None && known.noTargets && asking->kind == Question::Kind::Text)
        best = utf8;
    if (best == None)
    {
        FinishRead(false);
        return;
    }
    askedGeneration = generation;
    askedOwner = known.owner;
    stage = Stage::Data;
    deadline = readDeadline;
    Request(best);
}

void DesktopClipboard::State::Reply(const std::shared_ptr<Question>& q, bool has, std::vector<BYTE> bytes,
                                    bool unanswered)
{
    if (!q)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    q->has = has;
    q->bytes = std::move(bytes);
    q->unanswered = unanswered;
    q->done = true;
    changed.notify_all();
}

void DesktopClipboard::State::FinishRead(bool has, std::vector<BYTE> bytes, bool unanswered)
{
    std::shared_ptr<Question> q = std::move(asking);
    asking.reset();
    if (stage == Stage::Data || stage == Stage::Steps)
        stage = Stage::Idle;
    received.clear();
    received.shrink_to_fit();
    Reply(q, has, std::move(bytes), unanswered);
    // A read waiting behind this one is taken up.
    Wake();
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
    FinishRead(came, std::move(bytes));
}

// The owner did not answer the request in time. An owner that gave no answer at all is
// remembered as such until the clipboard changes hands; one that stopped in the middle of
// a transfer is asked again by the next read. Steps that still come are dropped.
void DesktopClipboard::State::TimeOut()
{
    dropped[current] = Clock::now();
    const Stage was = stage;
    stage = Stage::Idle;
    if (was != Stage::Steps && askedGeneration == generation)
        known = Known{true, generation, askedOwner, false, false, {}};
    if (was == Stage::Targets)
        Settle();
    else
        FinishRead(false, {}, true);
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
    const Stage was = stage;
    if (property == None)
    {
        stage = Stage::Idle;
        if (was == Stage::Targets)
        {
            // An owner that answers no TARGETS: only text of the usual type may be read.
            if (askedGeneration == generation)
                known = Known{true, generation, askedOwner, true, true, {}};
            Settle();
        }
        else
            FinishRead(false);
        return;
    }
    Atom type = None;
    int format = 0;
    std::vector<BYTE> bytes;
    const bool whole = ReadProperty(property, was == Stage::Targets ? kChunk : Limit(), &type, &bytes, &format);
    if (was == Stage::Targets)
    {
        stage = Stage::Idle;
        if (askedGeneration == generation)
        {
            std::vector<Atom> offered;
            if (whole && type == XA_ATOM && format == 32)
            {
                offered.resize(bytes.size() / sizeof(long));
                for (size_t i = 0; i < offered.size(); ++i)
                {
                    long v = 0;
                    std::memcpy(&v, &bytes[i * sizeof(long)], sizeof v);
                    offered[i] = Atom(v);
                }
            }
            known = Known{true, generation, askedOwner, true, false, std::move(offered)};
        }
        Settle();
        return;
    }
    if (!whole)
    {
        FinishRead(false);
        return;
    }
    if (type == incr)
    {
        // Steps follow, each a new value of the property, the last one empty; deleting
        // the property (done in reading it) asks for the first.
        stage = Stage::Steps;
        received.clear();
        return;
    }
    Deliver(std::move(bytes));
}

// A step of an INCR transfer to the read.
void DesktopClipboard::State::ReadStep()
{
    Atom type = None;
    int format = 0;
    std::vector<BYTE> step;
    if (!ReadProperty(Property(), Limit() - received.size(), &type, &step, &format))
    {
        dropped[current] = Clock::now();
        FinishRead(false); // too large: the steps still to come are dropped
        return;
    }
    if (step.empty())
    {
        Deliver(std::move(received));
        return;
    }
    received.insert(received.end(), step.begin(), step.end());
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
        if ((stage == Stage::Targets || stage == Stage::Data) &&
            (e.xselection.property == Property() || (e.xselection.property == None && e.xselection.target == asked)))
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
            if (stage != Stage::Idle && question == current)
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

} // namespace gf::display
