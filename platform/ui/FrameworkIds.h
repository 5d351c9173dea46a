#pragma once
// The framework's standard ids that the framework itself acts on: the commands it
// handles (exit, the recent files, printing), the string it shows while the
// program is idle, the lock-key panes of the status bar and the ids of a frame's
// own windows. Programs use the same numbers in their menus and string tables.

#include "platform/base/Types.h"

// "Exit": the main window is asked to close.
#define ID_APP_EXIT 57665
// The recent-files entries of the File menu: the first one stands for the list.
#define ID_FILE_MRU_FILE1 57616
#define ID_FILE_MRU_LAST 57631

// Commands of the framework's printing.
#define ID_FILE_PRINT_SETUP 57606
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609

// The next and the previous pane: a view in a splitter gives the focus to the
// splitter's next (previous) view.
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681

// The frame's idle text, "Ready".
#define AFX_IDS_IDLEMESSAGE 57345

// Standard ids of a frame's windows. A menu item that shows or hides a bar carries
// the bar's id as its command.
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_PANE_FIRST 0xE900

namespace gf::ui
{
// The status bar's panes for the lock keys: the string of the same id names the
// key, and the pane shows it while the key is on.
constexpr UINT kIndicatorCapsLock = 59137;
constexpr UINT kIndicatorNumLock = 59138;
constexpr UINT kIndicatorScrollLock = 59139;
} // namespace gf::ui
