/*
 * Routes RecordingDlg's scroll and non-client clicks to its recording handlers.
 */
#include "ThemedDialog.h"

namespace themed
{
BEGIN_MESSAGE_MAP(RecordingDlg, CBlackDlg)
ON_MESSAGE(WM_HSCROLL, OnScroll)
ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcDown)
END_MESSAGE_MAP()
} // namespace themed
