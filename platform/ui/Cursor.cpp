// Cursors: standard shapes, the program's cursors and the cursor shown.

#include "platform/ui/Cursor.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace
{
// The fourteen ids that LoadCursor without an instance and StandardCursorId accept; any other id
// gets no standard handle.
constexpr UINT StandardIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                32644, 32645, 32646, 32648, 32649, 32650, 32651};

// Standard cursors have handles 0x100 + id; the others count up from far above.
constexpr uintptr_t StandardBase = 0x100;
// Standard handles span 0x100 + 32512 to 0x100 + 32651, far below OwnBase. Made handles start at
// OwnBase + 1 because lastHandle is raised before use, so a handle's range alone tells its kind.
constexpr uintptr_t OwnBase = 0x1000000;

struct CursorState
{
    // Guards every field below; callers copy what they need under it and call the loader or hook
    // only after releasing it.
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<gf::ui::CursorImage>> made; // made from pictures
    std::map<UINT, HCURSOR> loaded;                                  // the program's, by resource id
    uintptr_t lastHandle = OwnBase;
    gf::ui::CursorLoader loader = nullptr;
    gf::ui::CursorHook hook = nullptr;
    HCURSOR current = nullptr;
    // The cursor counts as shown while this is 0 or more, so one ShowCursor(FALSE) from the start
    // makes it -1 and hidden.
    int showCount = 0;
    int waitDepth = 0;
    HCURSOR beforeWait = nullptr;
};

CursorState& Cursors()
{
    // Allocated once and never freed, so the state stays valid for calls made while other statics
    // are destroyed at exit.
    static CursorState* s = new CursorState;
    return *s;
}

bool IsStandard(UINT id)
{
    for (UINT s : StandardIds)
        if (s == id)
            return true;
    return false;
}

HCURSOR StandardHandle(UINT id)
{
    return reinterpret_cast<HCURSOR>(StandardBase + id);
}
} // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    if (!instance)
        return IsStandard(id) ? StandardHandle(id) : nullptr;
    gf::ui::CursorLoader loader;
    {
        std::lock_guard<std::mutex> lock(Cursors().mutex);
        auto it = Cursors().loaded.find(id);
        if (it != Cursors().loaded.end())
            return it->second;
        loader = Cursors().loader;
    }
    // The loader runs without the lock because std::mutex is not recursive, and a loader calling
    // CreateCursorFromImage would otherwise deadlock.
    HCURSOR made = loader ? loader(id) : nullptr;
    if (!made)
        return nullptr;
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    // Two threads loading at once keep the first; the second's copy is freed.
    auto [it, inserted] = Cursors().loaded.emplace(id, made);
    // Erasing a handle absent from made does nothing, so a losing handle that did not come from
    // CreateCursorFromImage is simply dropped.
    if (!inserted)
        Cursors().made.erase(reinterpret_cast<uintptr_t>(made));
    return it->second;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old;
    gf::ui::CursorHook hook;
    int count;
    {
        std::lock_guard<std::mutex> lock(Cursors().mutex);
        old = Cursors().current;
        // Setting the cursor that is already current changes nothing and does not call the hook.
        if (old == cursor)
            return old;
        Cursors().current = cursor;
        hook = Cursors().hook;
        count = Cursors().showCount;
    }
    if (hook)
        hook(cursor, count >= 0);
    return old;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    return Cursors().current;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    const auto h = reinterpret_cast<uintptr_t>(cursor);
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    // Standard and cached loaded cursors report success but stay usable; only handles from
    // CreateCursorFromImage are actually removed.
    if (h >= StandardBase && h < OwnBase)
        return IsStandard(static_cast<UINT>(h - StandardBase)) ? TRUE : FALSE;
    for (const auto& [id, c] : Cursors().loaded)
        if (c == cursor)
            return TRUE;
    return Cursors().made.erase(h) ? TRUE : FALSE;
}

int ShowCursor(BOOL show)
{
    gf::ui::CursorHook hook;
    HCURSOR current;
    int count;
    {
        std::lock_guard<std::mutex> lock(Cursors().mutex);
        count = Cursors().showCount += show ? 1 : -1;
        hook = Cursors().hook;
        current = Cursors().current;
    }
    if (hook)
        hook(current, count >= 0);
    return count;
}

namespace gf::ui
{
HCURSOR CreateCursorFromImage(const CursorImage& image)
{
    // The pixel count must equal width times height, e.g. 32 by 32 needs 1024 pixels; multiplying
    // as size_t keeps large sizes from overflowing int.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return nullptr;
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    const uintptr_t h = ++Cursors().lastHandle;
    Cursors().made.emplace(h, std::make_shared<CursorImage>(image));
    return reinterpret_cast<HCURSOR>(h);
}

void SetCursorLoader(CursorLoader loader)
{
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    Cursors().loader = loader;
}

UINT StandardCursorId(HCURSOR cursor)
{
    const auto h = reinterpret_cast<uintptr_t>(cursor);
    if (h < StandardBase || h >= OwnBase)
        return 0;
    const UINT id = static_cast<UINT>(h - StandardBase);
    return IsStandard(id) ? id : 0;
}

bool CursorPicture(HCURSOR cursor, CursorImage* out)
{
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    auto it = Cursors().made.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == Cursors().made.end())
        return false;
    if (out)
        *out = *it->second;
    return true;
}

void ShowWaitCursor(bool show)
{
    HCURSOR next;
    {
        std::lock_guard<std::mutex> lock(Cursors().mutex);
        CursorState& st = Cursors();
        // The first show (depth 0 to 1) saves the current cursor and shows the wait shape, and
        // later shows only count. A hide at depth 0 is ignored, and only the hide taking depth
        // from 1 to 0 restores the saved cursor, so show, show, hide, hide restores once.
        if (show ? st.waitDepth++ > 0 : (st.waitDepth == 0 || --st.waitDepth > 0))
            return;
        if (show)
            st.beforeWait = st.current;
        next = show ? StandardHandle(32514) : st.beforeWait;
    }
    // Called after the lock is released because SetCursor takes the same mutex.
    SetCursor(next);
}

bool WaitCursorShown()
{
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    return Cursors().waitDepth > 0;
}

void SetCursorHook(CursorHook hook)
{
    std::lock_guard<std::mutex> lock(Cursors().mutex);
    Cursors().hook = hook;
}

namespace
{
// Atomic because it is written and read without the mutex.
std::atomic<IconLookup> s_iconLookup{nullptr};
} // namespace

void SetIconLookup(IconLookup lookup)
{
    s_iconLookup = lookup;
}

bool LoadIconPicture(UINT id, CursorImage* out)
{
    const IconLookup lookup = s_iconLookup;
    // False when no lookup is set or out is null; otherwise the lookup's own answer.
    return lookup && out && lookup(id, out);
}
} // namespace gf::ui
