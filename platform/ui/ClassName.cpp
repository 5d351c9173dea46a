// GetClassName.

#include "platform/threads/WaitHub.h"
#include "platform/ui/UiState.h"
#include "platform/ui/Window.h"

#include <algorithm>

int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount)
{
    // Without a buffer or room in it, nothing is written.
    if (!buffer || maxCount <= 0)
        return 0;
    // FindWindowLocked is called with this mutex held.
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto win = gf::ui::FindWindowLocked(hwnd);
    if (!win || !win->cls)
    {
        buffer[0] = 0;
        return 0;
    }
    const std::u16string& name = win->cls->name;
    // Leaves room for the terminator: a 10-character name with maxCount 4 copies 3 and returns 3.
    const size_t n = std::min(name.size(), static_cast<size_t>(maxCount) - 1);
    std::copy_n(name.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}
