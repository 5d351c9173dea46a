// The pages' host and the confinement of page names to the program's page folders.

#include "app/PageHost.h"

#include "platform/files/Paths.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace
{
// The host Set installs; null until then, and ProgramFolder falls back to the program's own folder
// while it is.
CPageHost* g_pPageHost = nullptr;

namespace fs = std::filesystem;

// The path with "." and ".." and the symbolic links of its existing part resolved;
// empty when that fails.
fs::path ResolvedPagePath(const CString& path)
{
    // An empty path resolves to an empty result, which PathBelow refuses.
    if (path.IsEmpty())
        return {};
    std::error_code ec;
    // The existing part is resolved through symbolic links and the rest normalized by name; the
    // error code form reports failure instead of throwing.
    fs::path resolved = fs::weakly_canonical(fs::path(path.ToUtf8()), ec);
    if (ec)
        return {};
    return resolved;
}

// TRUE when `path` lies strictly below `root` (both resolved).
bool PathBelow(const fs::path& path, const fs::path& root)
{
    if (path.empty() || root.empty())
        return false;
    auto p = path.begin();
    // Walks the root's elements while the path's iterator advances in step; every root element
    // must match.
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
    {
        // A root ending in a separator yields a last empty element, so "/p/help/" compares like
        // "/p/help".
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    // At least one non-empty element must follow the root: with root "/p/help", "/p/help" and
    // "/p/help/" give FALSE, "/p/help/a.htm" gives TRUE.
    return p != path.end() && !p->empty();
}

// Tried in this order by ConfinePage; the first folder that holds the path wins.
const char16_t* const kPageFolders[] = {u"help", u"Plugins", u"tutorial", u"Examples"};
} // namespace

std::unique_ptr<CPagePicture> CPageHost::CreatePicture(CWnd*, HWND, COLORREF)
{
    // The base host makes no picture; a host that shows pictures overrides this.
    return nullptr;
}

CString CPageHost::GetProgramFolder()
{
    return gf::GetProgramFolder();
}

CPageHost* CPageHost::Get()
{
    return g_pPageHost;
}

void CPageHost::Set(CPageHost* host)
{
    g_pPageHost = host;
}

CString CPageHost::ProgramFolder()
{
    return g_pPageHost ? g_pPageHost->GetProgramFolder() : gf::GetProgramFolder();
}

CString CPageHost::ConfinePage(const CString& programFolder, const CString& path)
{
    // The page is resolved once, each folder root on every pass, so a linked folder is compared by
    // its target.
    const fs::path resolved = ResolvedPagePath(path);
    for (const char16_t* folder : kPageFolders)
        if (PathBelow(resolved, ResolvedPagePath(programFolder + u"/" + folder)))
            return CString::FromUtf8(resolved.string());
    return CString();
}

BOOL CPageHost::IsInFolder(const CString& programFolder, LPCTSTR folder, const CString& path)
{
    return PathBelow(ResolvedPagePath(path), ResolvedPagePath(programFolder + u"/" + folder));
}

std::vector<std::pair<HWND, RECT>> CPageHost::ChildRects(HWND dlg)
{
    std::vector<std::pair<HWND, RECT>> rects;
    for (HWND child = ::GetWindow(dlg, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        rects.emplace_back(child, r);
    }
    return rects;
}

void CPageHost::KeepAboveButtonRow(HWND dlg, std::initializer_list<int> placeholders,
                                   const std::vector<std::pair<HWND, RECT>>& before)
{
    constexpr int kTitleStrip = 30; // how far the themed base moves children down
    constexpr int kGap = 5;
    auto isPlaceholder = [&](HWND child)
    { return std::find(placeholders.begin(), placeholders.end(), ::GetDlgCtrlID(child)) != placeholders.end(); };
    int limit = INT_MAX;
    for (const auto& [child, old] : before)
    {
        if (isPlaceholder(child))
            continue;
        RECT now;
        ::GetWindowRect(child, &now);
        ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&now), 2);
        // A child moved by exactly the title strip kept its place; any other change means it went
        // to the button row, and the topmost of those, less the gap, becomes the limit.
        if (now.top != old.top + kTitleStrip) // moved onto the button row
            limit = std::min(limit, static_cast<int>(now.top) - kGap);
    }
    for (const auto& [child, old] : before)
    {
        if (!isPlaceholder(child))
            continue;
        RECT wanted = old;
        ::OffsetRect(&wanted, 0, kTitleStrip);
        // The placeholder is cut at the limit, never above its own top; when no child moved, the
        // limit stays INT_MAX and the full height is kept.
        if (wanted.bottom > limit)
            wanted.bottom = std::max(static_cast<int>(wanted.top), limit);
        ::MoveWindow(child, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top, TRUE);
    }
}
