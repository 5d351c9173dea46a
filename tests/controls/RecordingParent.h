#pragma once
// A top-level window that records what the in-place editors, the curve editor
// and the other custom controls report to their parent.

#include "platform/ui/AppMessages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace recording
{
struct Report
{
    UINT message;
    WPARAM wParam;
    std::u16string text; // ENDEDIT and CHANGE of an edit: the text as sent
    LPARAM lParam;
};

class RecordingParent : public CWnd
{
public:
    BOOL CreateAt(const RECT& rect)
    {
        return CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, rect, nullptr, 0);
    }
    std::vector<Report> reports;
    // An edit's WM_INPLACE_CHANGE carries its text; the curve pop-up's its editor.
    bool changeCarriesText = true;
    // Runs inside the handler of each report, after it is recorded.
    std::function<void(const Report&)> onReport;
    std::vector<Report> Of(UINT message) const
    {
        std::vector<Report> out;
        for (const Report& r : reports)
            if (r.message == message)
                out.push_back(r);
        return out;
    }

protected:
    LRESULT OnText(UINT message, WPARAM w, LPARAM l);
    LRESULT OnEndEdit(WPARAM w, LPARAM l) { return OnText(WM_INPLACE_ENDEDIT, w, l); }
    LRESULT OnChange(WPARAM w, LPARAM l);
    LRESULT OnSelect(WPARAM w, LPARAM l);
    LRESULT OnScroll(WPARAM w, LPARAM l);
    DECLARE_MESSAGE_MAP()
};

// Dispatches until idle as the program's loop does: each message is offered to
// the windows' PreTranslateMessage first.
int PumpWithPreTranslate(int limit = 100000);
} // namespace recording
