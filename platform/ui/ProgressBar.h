#pragma once
// The standard progress bar "msctls_progress32": a range, a position and a bar
// filled in proportion, horizontal or (PBS_VERTICAL) growing from the bottom.
// gf::ui::RegisterControlClasses (Dialog.h) registers it.

#include "platform/base/Types.h"
#include "platform/ui/Messages.h"

#define PROGRESS_CLASS u"msctls_progress32"

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

// PBM_SETRANGE: lParam MAKELPARAM(low, high), 16-bit each; returns the old range the same way.
#define PBM_SETRANGE (WM_USER + 1)
// PBM_SETPOS, PBM_DELTAPOS: return the old position.
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
// PBM_SETRANGE32: wParam low, lParam high; returns the old range as PBM_SETRANGE does.
#define PBM_SETRANGE32 (WM_USER + 6)
// PBM_GETRANGE: wParam TRUE for the low limit, FALSE for the high one; lParam an optional PBRANGE to fill.
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

struct PBRANGE
{
    int iLow;
    int iHigh;
};
typedef PBRANGE* PPBRANGE;

namespace gf::ui
{
// Registers "msctls_progress32"; RegisterControlClasses calls it.
void RegisterProgressClass();
} // namespace gf::ui
