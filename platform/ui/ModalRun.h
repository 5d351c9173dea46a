#pragma once
// A modal run: while a modal dialog, a message box or the desktop's file chooser
// waits for its answer, the window that asks and the windows it owns are the only
// windows of the thread that take input. Its owner and every other top-level
// window of the thread, those shown while it runs included, are disabled (a
// disabled window takes no mouse, no keys and no close request, and is not
// activated when it shows) and are enabled again when the run ends, the owner
// first. Runs nest: an inner run leaves alone what an outer one disabled, and
// hands over to the outer run, still disabled, what the outer run would have
// disabled itself.

#include "platform/base/Types.h"

#include <vector>

namespace gf::ui
{
class ModalRun
{
public:
    // `modal`: the window that asks (null: no window of ours asks, as with the
    // desktop's own chooser); `owner`: the window it stands over (may be null).
    ModalRun(HWND modal, HWND owner);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

    // Enables what the run disabled; later calls do nothing. A window that asked and has left
    // the screen by then (or by the run's destruction) hands the activation back to its owner,
    // and with it the keyboard to the owner's window that had it before (the workspace, a
    // pane's box): keys typed while the program finishes what the answer started go there.
    void End();
    // Whether the run disabled `hwnd`.
    bool Disabled(HWND hwnd) const;
    HWND Window() const { return m_modal; }

private:
    friend bool HoldShownWindow(HWND hwnd);
    void HandBack() const;
    HWND m_modal;
    HWND m_owner;
    HWND m_focus = nullptr; // where the keyboard was, for a run without a window of ours
    std::vector<HWND> m_disabled; // the owner first, when the run disabled it
    bool m_ended = false;
};

// The window of the calling thread's innermost modal run; null when no run is on, or
// the innermost run has no window of ours.
HWND ModalWindow();
// Whether `hwnd` is the window of a modal run of the calling thread.
bool IsModalWindow(HWND hwnd);
// Ends the run whose window is `modal`, if one is on: a dialog that ends gives its
// owner the input back as it leaves the screen, before its loop has seen the end.
void EndModalRunOf(HWND modal);
// Told by the window layer as a top-level window of the calling thread becomes
// visible: during a modal run that does not exempt it, the window is disabled until
// the run ends. True when it was held so (it must then not be activated).
bool HoldShownWindow(HWND hwnd);
} // namespace gf::ui
