#pragma once
// Pictures on the X desktop's clipboard (the CLIPBOARD selection of the ICCCM): SDL's
// clipboard carries text only. Over an X connection of its own, a thread offers the
// program's picture to other programs as image/png and image/bmp (answering TARGETS,
// TIMESTAMP and those two, large pictures in INCR steps), and reads the picture another
// program offers (image/png, else one of the BMP names), INCR transfers included. Text
// is read here too: SDL's reader takes no INCR steps and would leave a program that
// answers in steps waiting for ever.
//
// Nothing read keeps the other program waiting: a transfer given up (too slow, larger
// than its limit) has its later steps taken and dropped, so the other program comes to
// its end.
//
// Nothing waits on another program but a paste. What the owner offers (its TARGETS) is
// asked once for each owner, as soon as it takes the clipboard (XFixes tells of a new
// one); whether a picture or text is offered is answered from that, a question asked
// right after a change waiting at most a tenth of a second for it. A read has one
// deadline for all it asks; an owner that gave no answer is not asked again until the
// clipboard changes hands.
//
// The thread answers other programs whatever the program's own thread is doing. Asking
// another program waits for its answer; the program's own windows may be the ones to
// answer (SDL keeps the text on the clipboard), so the waiting thread runs `whileWaiting`
// meanwhile.

#include "platform/base/Types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gf::display
{
class DesktopClipboard
{
public:
    // Connects to the X display `name` (empty: $DISPLAY); null when it cannot.
    static std::unique_ptr<DesktopClipboard> Connect(const std::string& name);
    ~DesktopClipboard();
    DesktopClipboard(const DesktopClipboard&) = delete;
    DesktopClipboard& operator=(const DesktopClipboard&) = delete;

    // Offers a picture, given as a BMP file's bytes; false when the clipboard could not
    // be taken.
    bool Offer(std::vector<BYTE> bmpFile);
    // Gives the clipboard up when the offer still holds it.
    void Withdraw();
    // How long a read waits for the clipboard's owner, in all, before it gives up.
    static constexpr std::chrono::milliseconds kPatience{2000};
    void SetPatience(std::chrono::milliseconds patience);
    // Whether the clipboard's owner offers a picture, or text, by what it announced.
    bool HasPicture();
    bool HasText();
    // The picture the clipboard's owner offers, as the bytes of a PNG or BMP file; empty
    // when there is none or it does not come. `unanswered` tells that the owner did not
    // answer in time (now, or before).
    std::vector<BYTE> ReadPicture(bool* unanswered = nullptr);
    // The text the clipboard's owner offers, in UTF-8; empty as for ReadPicture.
    std::string ReadText(bool* unanswered = nullptr);
    // Whether `display` (an Xlib Display) is the connection of a DesktopClipboard: a
    // request of it may fail when the other program's window has just gone, which is
    // no error of the program's.
    static bool IsConnection(const void* display);

    // Called on the clipboard's thread when another program takes the clipboard from
    // the offer. Set before offering.
    std::function<void()> onTaken;
    // Called on the waiting thread while it waits for another program.
    std::function<void()> whileWaiting;

    struct State;

private:
    explicit DesktopClipboard(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};
} // namespace gf::display
