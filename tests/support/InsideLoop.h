#pragma once
// Runs a step from inside the next modal loop (a dialog's, a message box's, a menu's): a
// hidden window posts itself a message, which only the loop that runs next takes.

#include "platform/ui/Window.h"

#include <functional>
#include <utility>

namespace gf::testing
{
class InsideLoop : public CWnd
{
public:
    // Now: the message is posted at once. OnPost: once the test calls Post(), for a loop
    // that must not take it before something else has happened.
    enum When
    {
        Now,
        OnPost
    };

    explicit InsideLoop(std::function<void()> act, When when = Now) : m_act(std::move(act))
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        if (when == Now)
            Post();
    }
    void Post() { PostMessage(WM_APP); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        m_act();
        return 0;
    }

private:
    std::function<void()> m_act;
};
} // namespace gf::testing
