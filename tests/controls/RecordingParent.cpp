/*
 * Records each message that an in-place editor, the curve editor or a slider sends to its parent
 * as a Report, then calls onReport. PumpWithPreTranslate drives the queue the way the program's
 * loop does.
 */
#include "RecordingParent.h"

namespace recording
{
BEGIN_MESSAGE_MAP(RecordingParent, CWnd)
ON_MESSAGE(WM_INPLACE_ENDEDIT, OnEndEdit)
ON_MESSAGE(WM_INPLACE_CHANGE, OnChange)
ON_MESSAGE(WM_INPLACE_SELECT, OnSelect)
ON_MESSAGE(WM_HSCROLL, OnScroll)
END_MESSAGE_MAP()

LRESULT RecordingParent::OnText(UINT message, WPARAM w, LPARAM l)
{
    // A nonzero lParam is read as a string pointer, and zero gives empty text. The raw lParam is
    // kept as well.
    reports.push_back({message, w, l ? std::u16string(reinterpret_cast<LPCTSTR>(l)) : u"", l});
    if (onReport)
        onReport(reports.back());
    return 0;
}

LRESULT RecordingParent::OnChange(WPARAM w, LPARAM l)
{
    // When changeCarriesText is false, lParam is not a string, so it is recorded without being
    // read.
    if (changeCarriesText)
        return OnText(WM_INPLACE_CHANGE, w, l);
    reports.push_back({WM_INPLACE_CHANGE, w, u"", l});
    if (onReport)
        onReport(reports.back());
    return 0;
}

LRESULT RecordingParent::OnSelect(WPARAM w, LPARAM l)
{
    reports.push_back({WM_INPLACE_SELECT, w, u"", l});
    if (onReport)
        onReport(reports.back());
    return 0;
}

LRESULT RecordingParent::OnScroll(WPARAM w, LPARAM l)
{
    reports.push_back({WM_HSCROLL, w, u"", l});
    if (onReport)
        onReport(reports.back());
    return 0;
}

int PumpWithPreTranslate(int limit)
{
    int n = 0;
    MSG msg;
    // Peeking without removing leaves a WM_QUIT in the queue for an outer loop. The pump stops
    // after limit messages and returns how many it handled.
    while (n < limit && PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
    {
        if (msg.message == WM_QUIT || !PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            break;
        ++n;
        // A true result means some window's PreTranslateMessage consumed the message, so it is not
        // dispatched.
        if (CWnd::WalkPreTranslateTree(nullptr, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return n;
}
} // namespace recording
