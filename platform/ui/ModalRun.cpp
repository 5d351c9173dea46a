#include "platform/ui/ModalRun.h"

#include "platform/ui/Input.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace gf::ui
{
namespace
{
// The calling thread's runs, the innermost last.
thread_local std::vector<ModalRun*> t_runs;

// Whether `hwnd` is `modal` or a window it owns, directly or through windows it owns
// in turn (a pop-up owned by a control belongs to the control's top-level window).
bool Exempt(HWND hwnd, HWND modal)
{
    if (!modal)
        return false;
    HWND w = hwnd;
    for (int depth = 0; w && depth < 64; ++depth)
    {
        const HWND top = GetAncestor(w, GA_ROOT);
        if (w == modal || top == modal)
            return true;
        w = GetWindow(top ? top : w, GW_OWNER);
    }
    return false;
}

bool OfThisThread(HWND hwnd)
{
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

BOOL CollectTopLevel(HWND hwnd, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}
} // namespace

ModalRun::ModalRun(HWND modal, HWND owner) : m_modal(modal), m_owner(owner)
{
    // The window that asks may have been held by an outer run as it showed itself while
    // it was set up: it is the one that takes input now.
    bool released = false;
    if (modal)
        for (ModalRun* outer : t_runs)
        {
            auto it = std::find(outer->m_disabled.begin(), outer->m_disabled.end(), modal);
            if (it == outer->m_disabled.end())
                continue;
            outer->m_disabled.erase(it);
            EnableWindow(modal, TRUE);
            released = true;
        }
    if (!modal)
        m_focus = GetFocus();
    std::vector<HWND> tops;
    if (owner)
        tops.push_back(owner);
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&tops));
    for (HWND w : tops)
    {
        if (!IsWindow(w) || !OfThisThread(w) || Exempt(w, modal) || !IsWindowEnabled(w))
            continue;
        // Hidden windows are held as they show; the owner is disabled whatever it shows.
        if (w != owner && !IsWindowVisible(w))
            continue;
        if (Disabled(w))
            continue;
        EnableWindow(w, FALSE);
        m_disabled.push_back(w);
    }
    // A drag under way in a window that takes no input now ends here, not at a button
    // release that window will never hear.
    if (HWND capture = GetCapture(); capture && Disabled(GetAncestor(capture, GA_ROOT)))
        ReleaseCapture();
    t_runs.push_back(this);
    if (released && IsWindowVisible(modal))
        SetActiveWindow(modal);
}

ModalRun::~ModalRun()
{
    End();
    HandBack();
}

void ModalRun::HandBack() const
{
    if (!m_modal || !m_owner || !IsWindow(m_owner) || !IsWindowVisible(m_owner) || !IsWindowEnabled(m_owner))
        return;
    const HWND active = GetActiveWindow();
    if ((!IsWindow(m_modal) || !IsWindowVisible(m_modal)) && (!active || active == m_modal))
        SetActiveWindow(m_owner);
}

void ModalRun::End()
{
    if (m_ended)
        return;
    m_ended = true;
    t_runs.erase(std::remove(t_runs.begin(), t_runs.end(), this), t_runs.end());
    ModalRun* outer = t_runs.empty() ? nullptr : t_runs.back();
    for (HWND w : m_disabled)
    {
        if (!IsWindow(w))
            continue;
        // What the run that goes on would hold stays disabled, in its keeping now.
        if (outer && !Exempt(w, outer->m_modal))
        {
            if (!outer->Disabled(w))
                outer->m_disabled.push_back(w);
            continue;
        }
        EnableWindow(w, TRUE);
    }
    m_disabled.clear();
    // Without a window of ours to hand the keyboard back as it closes, the run gives it back
    // where it was.
    if (m_focus && !outer && !GetFocus() && IsWindow(m_focus) && IsWindowEnabled(GetAncestor(m_focus, GA_ROOT)))
        SetFocus(m_focus);
    HandBack();
}

bool ModalRun::Disabled(HWND hwnd) const
{
    return hwnd && std::find(m_disabled.begin(), m_disabled.end(), hwnd) != m_disabled.end();
}

HWND ModalWindow()
{
    return t_runs.empty() ? nullptr : t_runs.back()->Window();
}

bool IsModalWindow(HWND hwnd)
{
    return hwnd && std::any_of(t_runs.begin(), t_runs.end(), [hwnd](const ModalRun* r) { return r->Window() == hwnd; });
}

void EndModalRunOf(HWND modal)
{
    if (!modal)
        return;
    const auto it = std::find_if(t_runs.begin(), t_runs.end(), [modal](const ModalRun* r) { return r->Window() == modal; });
    if (it != t_runs.end())
        (*it)->End();
}

bool HoldShownWindow(HWND hwnd)
{
    if (t_runs.empty() || !IsWindow(hwnd) || !OfThisThread(hwnd))
        return false;
    ModalRun* run = t_runs.back();
    if (Exempt(hwnd, run->m_modal) || IsModalWindow(hwnd) || !IsWindowEnabled(hwnd) || run->Disabled(hwnd))
        return false;
    EnableWindow(hwnd, FALSE);
    run->m_disabled.push_back(hwnd);
    return true;
}
} // namespace gf::ui
