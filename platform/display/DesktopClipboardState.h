// The state of the desktop clipboard's connection and thread, shared by its two halves:
// reading what other programs offer (DesktopClipboard.cpp) and serving what the program
// offers (DesktopClipboardServe.cpp).
#pragma once

#include "platform/display/DesktopClipboard.h"

#include <X11/Xlib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
// What another program offers, asked when it takes the clipboard, is waited for at least
// this long before it counts as not answering (nobody waits on it meanwhile).
constexpr auto kOfferTime = std::chrono::seconds(5);
// A question of what the owner offers, asked right after the owner changed, waits this
// long for its answer to what it offers, which is asked at once.
constexpr auto kSettleTime = std::chrono::milliseconds(100);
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
    bool unanswered = false; // the owner did not answer in time, now or before
    std::vector<BYTE> bytes;
};

// What the clipboard's owner said it offers (its TARGETS), or that it did not answer.
struct Known
{
    bool valid = false;
    unsigned long generation = 0; // of the owner it was asked of
    Window owner = 0;
    bool answered = false;
    bool noTargets = false; // it answered, but names no TARGETS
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
// The two halves are this state's own code: its names are theirs.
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
    // How long a read waits for another program, in all (SetPatience).
    std::atomic<long long> patienceMs{DesktopClipboard::kPatience.count()};
    std::chrono::milliseconds Patience() const { return std::chrono::milliseconds(patienceMs.load()); }

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    // Commands for the thread.
    std::shared_ptr<Offered> wantOffer; // the next picture to offer
    bool offerPending = false;
    bool offerResult = false;
    bool withdraw = false;
    std::deque<std::shared_ptr<Question>> questions; // asked, not yet taken up

    // The thread's own.
    std::shared_ptr<Offered> offer; // the offer holding the clipboard
    Time ownedSince = CurrentTime;
    // One request to the owner at a time: what it offers (the owner's TARGETS, asked
    // when the owner changes), or a read's data and its steps.
    enum class Stage
    {
        Idle,
        Targets,
        Data,
        Steps
    } stage = Stage::Idle;
    Atom asked = 0;
    Clock::time_point deadline;
    std::vector<BYTE> received;
    // The read under way (its own request, or waiting for what the owner offers), and
    // when it gives up.
    std::shared_ptr<Question> asking;
    Clock::time_point readDeadline;
    // Questions of what the owner offers, waiting for the answer to TARGETS until
    // settleUntil.
    std::vector<std::shared_ptr<Question>> parked;
    Clock::time_point settleUntil;
    std::list<Transfer> transfers;
    // The request's property, and when each last had a dropped step.
    int current = 0;
    Clock::time_point dropped[kQuestionProperties] = {};
    // Counts the clipboard's owners (each change XFixes tells of).
    unsigned long generation = 0;
    // Of the TARGETS or data request under way.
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
    void Begin(std::shared_ptr<Question> q);
    bool KnownNow() const { return known.valid && known.generation == generation; }
    void Refresh();
    void Request(Atom target);
    void Settle();
    void StartRead();
    void Reply(const std::shared_ptr<Question>& q, bool has, std::vector<BYTE> bytes = {}, bool unanswered = false);
    void FinishRead(bool has, std::vector<BYTE> bytes = {}, bool unanswered = false);
    void Deliver(std::vector<BYTE> bytes);
    void TimeOut();
    void ReadReply(Atom property);
    void ReadStep();
    bool ReadProperty(Atom property, size_t limit, Atom* type, std::vector<BYTE>* out, int* format);
    Time ServerTime();
    Window CurrentOwner();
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
} // namespace gf::display
