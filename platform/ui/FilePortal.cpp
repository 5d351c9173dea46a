// The file chooser portal over GDBus. Every GLib call runs on a private main
// context, so nothing here depends on a GLib main loop elsewhere.

#include "platform/ui/FilePortal.h"

#include "platform/base/String.h"
#include "platform/ui/Messages.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace gf::ui::portal
{
namespace
{
// g_enabled is the switch read by PortalEnabled. g_requests numbers the requests so each handle
// token is unique within the process.
std::atomic<bool> g_enabled{false};
std::atomic<unsigned> g_requests{0};

std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// Equal only with the same count and the same order of globs, compared without regard to ASCII
// case.
bool SameGlobs(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return Lower(x) == Lower(y); });
}

// A (sa(us)) filter; a floating reference.
GVariant* FilterVariant(const PortalFilter& f)
{
    // Each glob is tagged 0, which the FileChooser portal reads as a glob pattern and not a MIME
    // type.
    GVariantBuilder globs;
    g_variant_builder_init(&globs, G_VARIANT_TYPE("a(us)"));
    for (const auto& g : f.globs)
        g_variant_builder_add(&globs, "(us)", 0u, gf::Utf16ToUtf8(g).c_str());
    return g_variant_new("(s@a(us))", gf::Utf16ToUtf8(f.name).c_str(), g_variant_builder_end(&globs));
}

PortalFilter FilterFromVariant(GVariant* v)
{
    PortalFilter f;
    const char* name = nullptr;
    GVariantIter* globs = nullptr;
    // "&s" borrows name and glob from v, so each is converted to UTF-16 before v can be released.
    // Entries of any other kind are skipped.
    g_variant_get(v, "(&sa(us))", &name, &globs);
    f.name = gf::Utf8ToUtf16(name ? name : "");
    guint32 kind = 0;
    const char* glob = nullptr;
    while (g_variant_iter_next(globs, "(u&s)", &kind, &glob))
        if (kind == 0)
            f.globs.push_back(gf::Utf8ToUtf16(glob));
    g_variant_iter_free(globs);
    return f;
}

// Shared by both waits: the connect callback and the Response signal set done, and the loops poll
// it. response starts at 2, the portal's "other" code, so a missing answer never counts as success
// (0).
struct Pending
{
    bool done = false;
    guint32 response = 2;
    GVariant* results = nullptr;
    GDBusConnection* bus = nullptr;
};

void OnConnected(GObject*, GAsyncResult* res, gpointer data)
{
    auto* p = static_cast<Pending*>(data);
    p->bus = g_dbus_connection_new_for_address_finish(res, nullptr);
    p->done = true;
}

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                gpointer data)
{
    auto* p = static_cast<Pending*>(data);
    // Only the first Response is kept, so a repeated signal cannot overwrite or leak results.
    if (p->done)
        return;
    g_variant_get(params, "(u@a{sv})", &p->response, &p->results);
    p->done = true;
}

// Keeps this thread's windows alive while the desktop's chooser is up.
void PumpWindows()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            // The quit message is re-posted so that the message loop running this one still sees
            // it and ends.
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop above ours
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The private context, made the thread's default for as long as it lives.
struct Context
{
    GMainContext* ctx = g_main_context_new();
    Context() { g_main_context_push_thread_default(ctx); }
    // Runs the remaining events before popping the context, so callbacks already queued for it
    // still run while it is the thread's default.
    ~Context()
    {
        while (g_main_context_iteration(ctx, FALSE))
        {
        }
        g_main_context_pop_thread_default(ctx);
        g_main_context_unref(ctx);
    }
};

Answer AskOn(GDBusConnection* bus, GMainContext* ctx, const Request& request, Result* result, int connectMs)
{
    GError* error = nullptr;
    // Asks the bus whether a portal service is running. A failed call or "no owner" means
    // NoPortal, which lets the caller use its own dialog.
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.portal.Desktop"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        connectMs, nullptr, &error);
    if (!owned)
    {
        g_clear_error(&error);
        return Answer::NoPortal;
    }
    gboolean has = FALSE;
    g_variant_get(owned, "(b)", &has);
    g_variant_unref(owned);
    if (!has)
        return Answer::NoPortal;

    // The request's object path is known before the call, so the answer cannot be missed.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    sender.erase(0, 1);
    std::replace(sender.begin(), sender.end(), '.', '_');
    const std::string token = "gf" + std::to_string(getpid()) + "_" + std::to_string(++g_requests);
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    Pending pending;
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request", "Response", handle.c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &OnResponse, &pending, nullptr);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    const std::vector<PortalFilter> filters = ToPortalFilters(request.filters);
    if (!filters.empty())
    {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
        for (const PortalFilter& f : filters)
            g_variant_builder_add_value(&list, FilterVariant(f));
        g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&list));
        // Filter numbers are 1-based. 0 and values past the end are clamped, so 0 preselects the
        // first filter.
        const size_t current = std::clamp<size_t>(request.filterIndex, 1, filters.size()) - 1;
        g_variant_builder_add(&options, "{sv}", "current_filter", FilterVariant(filters[current]));
    }
    // The portal takes current_folder as a zero-terminated byte string, not as text.
    if (!request.folder.empty())
        g_variant_builder_add(&options, "{sv}", "current_folder",
                              g_variant_new_bytestring(gf::Utf16ToUtf8(request.folder).c_str()));
    if (request.save && !request.name.empty())
        g_variant_builder_add(&options, "{sv}", "current_name",
                              g_variant_new_string(gf::Utf16ToUtf8(request.name).c_str()));

    // The returned handle is not read: it is the path subscribed to above.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
        request.save ? "SaveFile" : "OpenFile",
        g_variant_new("(ssa{sv})", "", gf::Utf16ToUtf8(request.title).c_str(), &options), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, connectMs, nullptr, &error);
    if (!reply)
    {
        g_clear_error(&error);
        g_dbus_connection_signal_unsubscribe(bus, subscription);
        return Answer::NoPortal;
    }
    g_variant_unref(reply);

    // The user may take as long as they like; the bus closing ends the wait.
    while (!pending.done && !g_dbus_connection_is_closed(bus))
    {
        const bool busy = g_main_context_iteration(ctx, FALSE);
        PumpWindows();
        if (!busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    Answer answer = Answer::Cancelled;
    // Anything but response 0 with results is Cancelled. Only the first URI is used, and a URI
    // that is not a local file leaves the answer Cancelled.
    if (pending.done && pending.response == 0 && pending.results)
    {
        const char** uris = nullptr;
        if (g_variant_lookup(pending.results, "uris", "^a&s", &uris) && uris && uris[0])
        {
            if (char* path = g_filename_from_uri(uris[0], nullptr, nullptr))
            {
                result->path = gf::Utf8ToUtf16(path);
                g_free(path);
                answer = Answer::Chosen;
            }
        }
        g_free(uris);
        if (GVariant* chosen = g_variant_lookup_value(pending.results, "current_filter", G_VARIANT_TYPE("(sa(us))")))
        {
            result->filterIndex = FilterIndexOf(request.filters, FilterFromVariant(chosen));
            g_variant_unref(chosen);
        }
    }
    if (pending.results)
        g_variant_unref(pending.results);
    return answer;
}
} // namespace

// "*.*" is sent as "*" so the chooser also shows names without a dot, as Matches does.
std::vector<PortalFilter> ToPortalFilters(const std::vector<FilterEntry>& filters)
{
    std::vector<PortalFilter> out;
    for (const FilterEntry& f : filters)
    {
        PortalFilter p{f.description, {}};
        for (const auto& pattern : f.patterns)
            p.globs.push_back(pattern == u"*.*" ? u"*" : pattern);
        out.push_back(std::move(p));
    }
    return out;
}

// Matches by description first, then by the same globs. It returns 0 when neither matches.
DWORD FilterIndexOf(const std::vector<FilterEntry>& filters, const PortalFilter& chosen)
{
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].description == chosen.name)
            return static_cast<DWORD>(i + 1);
    const std::vector<PortalFilter> mine = ToPortalFilters(filters);
    for (size_t i = 0; i < mine.size(); ++i)
        if (SameGlobs(mine[i].globs, chosen.globs))
            return static_cast<DWORD>(i + 1);
    return 0;
}

// Looks for the session bus in $DBUS_SESSION_BUS_ADDRESS first, then for a socket at
// $XDG_RUNTIME_DIR/bus. An empty result makes Ask give NoPortal.
std::string SessionBusAddress()
{
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env)
        return env;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    {
        const std::string socket = std::string(runtime) + "/bus";
        std::error_code ec;
        if (std::filesystem::is_socket(socket, ec))
            return "unix:path=" + socket;
    }
    return {};
}

Answer Ask(const Request& request, Result* result, int connectMs)
{
    // Never GLib's own lookup of the bus: it may start a bus daemon for an X display.
    const std::string address = SessionBusAddress();
    if (address.empty())
        return Answer::NoPortal;
    // context is declared first, so it is destroyed last, after the connection below has been
    // closed and released.
    Context context;
    GCancellable* cancel = g_cancellable_new();
    Pending connecting;
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel, &OnConnected, &connecting);
    // The connection attempt gets connectMs. After that the cancellable is set on every round
    // until the callback reports done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectMs);
    while (!connecting.done)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            g_cancellable_cancel(cancel); // the callback still comes, with no connection
        if (!g_main_context_iteration(context.ctx, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    g_object_unref(cancel);
    if (!connecting.bus)
        return Answer::NoPortal;
    // connectMs is also the timeout of each bus call in AskOn, but not of the user's choice.
    const Answer answer = AskOn(connecting.bus, context.ctx, request, result, connectMs);
    g_dbus_connection_close_sync(connecting.bus, nullptr, nullptr);
    g_object_unref(connecting.bus);
    return answer;
}

void EnablePortal(bool enable)
{
    g_enabled = enable;
}

bool PortalEnabled()
{
    return g_enabled;
}
} // namespace gf::ui::portal
