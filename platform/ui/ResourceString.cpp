// The lookups of the string table and the toolbars.

#include "platform/ui/Resource.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace
{
// The lookups are atomic so that installing one and looking up through it may happen on different
// threads.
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
    // The pointer is read once into a local, so a concurrent SetToolBarLookup cannot change it
    // between the test and the call.
    ToolBarLookup lookup = g_toolBarLookup;
    return lookup ? lookup(id) : nullptr;
}

CString LoadResourceString(UINT id)
{
    StringLookup lookup = g_stringLookup;
    const char16_t* text = lookup ? lookup(id) : nullptr;
    // A missing lookup and a null text both give an empty CString.
    return text ? CString(text) : CString();
}
} // namespace gf::ui
