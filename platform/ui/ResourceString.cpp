// The lookups of the string table and the toolbars.

#include "platform/ui/Resource.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace
{
std::atomic<gf::ui::StringLookup> g_stringLookup{nullptr};
std::atomic<gf::ui::ToolBarLookup> g_toolBarLookup{nullptr};
}

namespace gf::ui
{
void SetStringLookup(StringLookup lookup)
{
    g_stringLookup = lookup;
}

void SetToolBarLookup(ToolBarLookup lookup)
{
    g_toolBarLookup = lookup;
}

const ToolBarTemplate* FindToolBarTemplate(UINT id)
{
    ToolBarLookup lookup = g_toolBarLookup;
    return lookup ? lookup(id) : nullptr;
}

CString LoadResourceString(UINT id)
{
    StringLookup lookup = g_stringLookup;
    const char16_t* text = lookup ? lookup(id) : nullptr;
    return text ? CString(text) : CString();
}
} // namespace gf::ui

int LoadString(HINSTANCE, UINT id, LPTSTR buffer, int maxCount)
{
    const CString text = gf::ui::LoadResourceString(id);
    if (!buffer || maxCount <= 0)
        return 0;
    const int n = std::min(text.GetLength(), maxCount - 1);
    std::copy_n(static_cast<LPCTSTR>(text), n, buffer);
    buffer[n] = 0;
    return n;
}
