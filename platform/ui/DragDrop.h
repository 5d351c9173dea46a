#pragma once
// Files dropped on a window. A window that called DragAcceptFiles (or was made
// with WS_EX_ACCEPTFILES) gets WM_DROPFILES with wParam an HDROP; it reads the
// names with DragQueryFile and frees the handle with DragFinish.

#include "platform/base/Types.h"

#include <string>
#include <vector>

struct GfDropData;
typedef GfDropData* HDROP;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// file 0xFFFFFFFF: the number of files. Otherwise copies name `file` (cut to
// size - 1 characters, terminated) and returns the characters copied; a null
// buffer returns the name's length.
UINT DragQueryFile(HDROP drop, UINT file, LPTSTR buffer, UINT size);
// The drop point in the client coordinates of the window that got the drop.
BOOL DragQueryPoint(HDROP drop, LPPOINT pt);
void DragFinish(HDROP drop);

inline UINT DragQueryFileW(HDROP d, UINT f, LPTSTR b, UINT s)
{
    return DragQueryFile(d, f, b, s);
}

namespace gf::ui
{
// Files dropped at a point of a top-level window (its client coordinates): the
// deepest window there that accepts files, or the nearest accepting ancestor,
// is posted WM_DROPFILES. FALSE when no window there accepts them.
BOOL DropFiles(HWND topLevel, POINT pt, const std::vector<std::u16string>& files);
} // namespace gf::ui
