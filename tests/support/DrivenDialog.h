#pragma once
// A dialog a test drives from inside its own modal loop: once the dialog is shown it
// runs `during`, then each of `steps` on a turn of the loop of its own, so that what one
// step caused (a key press, a posted message) is handled before the next step runs.

#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace gf::testing
{
// The message the dialog posts itself to take the next step; far from the WM_APP
// numbers the program's dialogs use.
inline constexpr UINT kDriveDialogMessage = WM_APP + 0x3A7;

// Self: the class the steps take, when a test derives its own driven dialog from this.
template <class Base, class Self = void> class DrivenDialog : public Base
{
public:
    using Base::Base;
    using Driven = std::conditional_t<std::is_void_v<Self>, DrivenDialog, Self>;
    using Step = std::function<void(Driven&)>;

    Step during;
    std::vector<Step> steps;

protected:
    // Called after a step when none is left (nothing by default).
    virtual void OnStepsDone() {}

    BOOL OnInitDialog() override
    {
        const BOOL r = Base::OnInitDialog();
        ::PostMessage(this->m_hWnd, kDriveDialogMessage, 0, 0);
        return r;
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message != kDriveDialogMessage)
            return Base::OnWndMsg(message, wParam, lParam, result);
        Driven& self = static_cast<Driven&>(*this);
        if (during)
        {
            const Step first = std::exchange(during, nullptr);
            first(self);
        }
        else if (!steps.empty())
        {
            const Step step = steps.front();
            steps.erase(steps.begin());
            step(self);
        }
        if (steps.empty())
            OnStepsDone();
        else if (::IsWindow(this->m_hWnd))
            ::PostMessage(this->m_hWnd, kDriveDialogMessage, 0, 0);
        if (result)
            *result = 0;
        return TRUE;
    }
};
} // namespace gf::testing
