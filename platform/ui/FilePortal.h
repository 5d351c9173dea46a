#pragma once
// The desktop's own file chooser: the XDG desktop portal's FileChooser, asked
// over the session bus. The file dialogs try it first when it is enabled and
// fall back to their own dialog when no portal answers.

#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace gf::ui::portal
{
// One entry of the portal's filter list: a name and its glob patterns.
struct PortalFilter
{
    std::u16string name;
    std::vector<std::u16string> globs;
};

// The framework's entries ("Images", {"*.png", "*.jpg"}) as the portal's list;
// "*.*" becomes "*", which the portal's globs read as every file.
struct FilterEntry
{
    std::u16string description;
    std::vector<std::u16string> patterns;
};
std::vector<PortalFilter> ToPortalFilters(const std::vector<FilterEntry>& filters);
// The 1-based index among filters of the entry the portal reports chosen (by
// name, else by the same globs); 0 when none is.
DWORD FilterIndexOf(const std::vector<FilterEntry>& filters, const PortalFilter& chosen);

struct Request
{
    bool save = false;
    std::u16string title;
    std::u16string folder; // initial folder; empty: the portal's choice
    std::u16string name;   // save: the proposed name
    std::vector<FilterEntry> filters;
    DWORD filterIndex = 1; // 1-based, the filter shown first
};

struct Result
{
    std::u16string path;
    DWORD filterIndex = 0; // 0 when the portal did not say
};

enum class Answer
{
    NoPortal,  // no session bus, no portal, or it did not take the request
    Cancelled,
    Chosen,
};

// Asks the portal and waits for the user, pumping this thread's window messages
// meanwhile. Reaching the bus and the portal is given `connectMs` at most.
Answer Ask(const Request& request, Result* result, int connectMs = 1000);

// The session bus's address as the environment gives it ($DBUS_SESSION_BUS_ADDRESS,
// else $XDG_RUNTIME_DIR/bus when that socket exists); empty when there is none.
std::string SessionBusAddress();

// Whether the file dialogs try the portal (off until the program turns it on;
// tests drive the dialogs' own form).
void EnablePortal(bool enable);
bool PortalEnabled();
} // namespace gf::ui::portal
