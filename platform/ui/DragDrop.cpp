/*
 * Implements dropped-file handles as heap GfDropData records that hold the names and a point.
 * DropFiles picks the target window and posts WM_DROPFILES carrying the record's pointer. The
 * receiver reads it through DragQueryFile and DragQueryPoint, then releases it with DragFinish,
 * which deletes the record.
 */
#include "platform/ui/DragDrop.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstring>

struct GfDropData
{
    std::vector<std::u16string> files;
    POINT pt{};
};

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    ex = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<LONG_PTR>(WS_EX_ACCEPTFILES));
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, ex);
}

UINT DragQueryFile(HDROP drop, UINT file, LPTSTR buffer, UINT size)
{
    if (!drop)
        return 0;
    // 0xFFFFFFFF asks for the count; an index past the end yields 0.
    if (file == 0xFFFFFFFFu)
        return static_cast<UINT>(drop->files.size());
    if (file >= drop->files.size())
        return 0;
    const std::u16string& name = drop->files[file];
    if (!buffer)
        return static_cast<UINT>(name.size());
    if (size == 0)
        return 0;
    // Copies at most size - 1 characters to leave room for the terminator; e.g. a 10-character
    // name into size 6 copies 5 and returns 5.
    const size_t n = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n * sizeof(TCHAR));
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT pt)
{
    if (!drop || !pt)
        return FALSE;
    *pt = drop->pt;
    return TRUE;
}

void DragFinish(HDROP drop)
{
    delete drop;
}

namespace gf::ui
{
BOOL DropFiles(HWND topLevel, POINT pt, const std::vector<std::u16string>& files)
{
    POINT screen = pt;
    if (!ClientToScreen(topLevel, &screen))
        return FALSE;
    HWND target = WindowFromPoint(screen);
    // A point over a window that is not within topLevel falls back to topLevel itself.
    if (!target || GetAncestor(target, GA_ROOT) != topLevel)
        target = topLevel;
    // Climbs only while the window is a child, so a window without the style and without WS_CHILD
    // ends the search with no target.
    while (target && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        target = (GetWindowLongPtr(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
    if (!target)
        return FALSE;
    auto* drop = new GfDropData{files, screen};
    // The point stays in screen coordinates until the target is known, then becomes that target's
    // client coordinates.
    ScreenToClient(target, &drop->pt);
    if (!PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
    {
        // After a failed post nobody will call DragFinish, so the record is freed here.
        delete drop;
        return FALSE;
    }
    return TRUE;
}
} // namespace gf::ui
