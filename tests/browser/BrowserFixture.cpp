#include "BrowserFixture.h"

namespace browsertest
{
// Sends WM_HSCROLL to OnScroll, which stores each wParam and lParam.
BEGIN_MESSAGE_MAP(NotifyHost, CWnd)
ON_MESSAGE(WM_HSCROLL, OnScroll)
END_MESSAGE_MAP()
} // namespace browsertest
