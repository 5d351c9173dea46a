// The file dialog against a fake portal on a private session bus. Skips itself
// when dbus-daemon cannot be started.

#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FilePortal.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/TempDir.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Introspection data for the fake FileChooser: OpenFile and SaveFile each take a parent window
// string, a title and an options dictionary, and return a request object path. The server thread
// registers it at the portal's desktop object path.
const char* kXml = R"(<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="SaveFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
</interface></node>)";

// What the fake portal saw, and what it answers.
struct Portal
{
    // Filled by OnCall from each request: the method name, the title, the current_folder byte
    // string, current_name and the name of current_filter; filters counts the request's filter
    // list.
    std::string method, title, folder, name, currentFilter;
    int filters = 0;
    // The one URI the Response carries back as "uris".
    std::string answerUri;
    // When a filter in the request has exactly this name, that filter's tuple goes back as
    // current_filter; when none matches, the Response names no filter.
    std::string answerFilter; // a name among the request's filters
    // The Response code; the cancel test sets 1 and expects IDCANCEL.
    guint32 response = 0;
    // A window of the program, looked at while the chooser is up.
    HWND watched = nullptr;
    // -1 until OnCall has looked at the watched window, then 1 or 0. It is written on the server
    // thread and read on the test thread, so it is atomic.
    std::atomic<int> watchedEnabled{-1};
};

// Runs on the server thread for every method call on the portal object. It records what the dialog
// asked, replies with a request handle, and then emits the Response signal on that handle straight
// away, addressed to the caller alone. The handle is built from the caller's unique name without
// its leading ':', with dots made underscores, and the request's handle_token. For example, sender
// ":1.42" and token "abc" give ".../request/1_42/abc".
void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
            GVariant* params, GDBusMethodInvocation* call, gpointer data)
{
    auto* p = static_cast<Portal*>(data);
    p->method = method;
    // Sampled while the call is in progress, which is while the dialog waits for the chooser, so
    // it shows whether the owner was disabled then.
    if (p->watched)
        p->watchedEnabled = IsWindowEnabled(p->watched) ? 1 : 0;
    const char* parent = nullptr;
    const char* title = nullptr;
    GVariant* options = nullptr;
    // "&s" borrows the two strings from params for the length of the call. "@a{sv}" hands over a
    // reference to the options, which is released further down.
    g_variant_get(params, "(&s&s@a{sv})", &parent, &title, &options);
    p->title = title;
    // Used when the options carry no handle_token.
    const char* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // current_folder is a byte string ("ay"), not an "s", so it is looked up by that type and read
    // with g_variant_get_bytestring.
    if (GVariant* folder = g_variant_lookup_value(options, "current_folder", G_VARIANT_TYPE_BYTESTRING))
    {
        p->folder = g_variant_get_bytestring(folder);
        g_variant_unref(folder);
    }
    const char* name = nullptr;
    if (g_variant_lookup(options, "current_name", "&s", &name))
        p->name = name;
    GVariant* chosenFilter = nullptr;
    // Each filter is a name with a list of (kind, pattern) pairs. The matching entry keeps its own
    // reference past the unref of f, so it can be put into the Response.
    if (GVariant* list = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))")))
    {
        p->filters = static_cast<int>(g_variant_n_children(list));
        for (gsize i = 0; i < g_variant_n_children(list); ++i)
        {
            GVariant* f = g_variant_get_child_value(list, i);
            const char* n = nullptr;
            g_variant_get_child(f, 0, "&s", &n);
            if (p->answerFilter == n)
                chosenFilter = g_variant_ref(f);
            g_variant_unref(f);
        }
        g_variant_unref(list);
    }
    // The filter the dialog proposes as preselected. The open test sets nFilterIndex 3 and expects
    // "All" here.
    if (GVariant* current = g_variant_lookup_value(options, "current_filter", G_VARIANT_TYPE("(sa(us))")))
    {
        const char* n = nullptr;
        g_variant_get_child(current, 0, "&s", &n);
        p->currentFilter = n;
        g_variant_unref(current);
    }
    g_variant_unref(options);

    // sender + 1 drops the ':' that starts a unique bus name.
    std::string who = sender + 1;
    for (char& c : who)
        if (c == '.')
            c = '_';
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", handle.c_str()));

    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // The explicit length of 1 is passed to g_variant_new_strv, so the terminating null entry is
    // not read.
    const char* uris[] = {p->answerUri.c_str(), nullptr};
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
    // The filter goes back exactly as the request sent it, so the dialog can map it to one of its
    // own entries.
    if (chosenFilter)
        g_variant_builder_add(&results, "{sv}", "current_filter", chosenFilter);
    // g_variant_new with &results ends the builder.
    g_dbus_connection_emit_signal(bus, sender, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", p->response, &results), nullptr);
}

// Starts a private dbus-daemon on a socket in the test's temporary directory. A server thread then
// takes the portal's well-known name there and serves OnCall. SetUp points
// DBUS_SESSION_BUS_ADDRESS at the daemon and enables the portal, and TearDown undoes each step in
// reverse. Every failed step skips the test instead of failing it.
class PortalBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "GLib's locks are invisible to ThreadSanitizer";
#endif
        const std::string socket = m_dir.Path() + "/bus";
        // --print-pid writes the daemon's pid to stdout, where popen can read it. --nofork keeps
        // the daemon a child of the pipe.
        const std::string cmd = "dbus-daemon --session --nofork --print-pid --address=unix:path=" + socket +
                                " 2>/dev/null";
        m_daemon = popen(cmd.c_str(), "r");
        // fscanf waits for the printed pid; with no daemon or no pid the test skips.
        if (!m_daemon || fscanf(m_daemon, "%d", &m_pid) != 1)
            GTEST_SKIP() << "no dbus-daemon";
        m_address = "unix:path=" + socket;
        // The server gets a context of its own, so its connection and method calls are dispatched
        // on this thread and never on a context the dialog iterates.
        m_ctx = g_main_context_new();
        std::atomic<int> ready{0};
        // ready stays 0 while the thread starts; it becomes 1 once the portal name is held and -1
        // on any failure.
        m_server = std::thread([this, &ready] {
            // Making m_ctx the thread default before connecting ties the connection's callbacks,
            // OnCall included, to this context.
            g_main_context_push_thread_default(m_ctx);
            // As a message bus connection it says Hello and gets a unique name, which OnCall's
            // handles and the name request need.
            GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
                m_address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            if (!bus)
            {
                ready = -1;
                ready.notify_all();
                g_main_context_pop_thread_default(m_ctx);
                return;
            }
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
            // Only method calls are handled; the portal has no properties. m_portal is passed as
            // the user data OnCall casts back.
            static const GDBusInterfaceVTable table{&OnCall, nullptr, nullptr, {}};
            g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &table,
                                              &m_portal, nullptr, nullptr);
            // Asks the bus for the portal's well-known name with a 2000 ms timeout. owned is
            // non-null when a reply came; the reply's code is not looked at.
            GVariant* owned = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            ready = owned ? 1 : -1;
            ready.notify_all();
            if (owned)
                g_variant_unref(owned);
            // Blocks until a call comes in or TearDown wakes the context.
            while (!m_stop)
                g_main_context_iteration(m_ctx, TRUE);
            // Reached only after TearDown sets m_stop. The connection is closed before it is
            // released and the node info is freed.
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
            g_dbus_node_info_unref(node);
            g_main_context_pop_thread_default(m_ctx);
        });
        // Blocks until the thread stores something other than 0 in ready.
        ready.wait(0);
        if (ready != 1)
            GTEST_SKIP() << "the fake portal did not get on the bus";
        // An unset variable and an empty one are both restored as unset in TearDown.
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_oldAddress = old;
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        m_addressSet = true;
        gf::ui::portal::EnablePortal(true);
    }
    void TearDown() override
    {
        gf::ui::portal::EnablePortal(false);
        // Only a test that got as far as setting the address puts the old value back.
        if (m_addressSet && m_oldAddress.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else if (m_addressSet)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress.c_str(), 1);
        // m_stop is set before the wakeup, so the thread's loop sees it once the blocking
        // iteration returns.
        m_stop = true;
        if (m_ctx)
            g_main_context_wakeup(m_ctx);
        if (m_server.joinable())
            m_server.join();
        if (m_ctx)
            g_main_context_unref(m_ctx);
        // The daemon is terminated first because pclose waits for the process behind the pipe to
        // exit.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
        if (m_daemon)
            pclose(m_daemon);
    }

    TempDir m_dir;
    FILE* m_daemon = nullptr;
    int m_pid = 0;
    std::string m_address;
    std::string m_oldAddress;
    bool m_addressSet = false;
    GMainContext* m_ctx = nullptr;
    std::thread m_server;
    std::atomic<bool> m_stop{false};
    Portal m_portal;
};

// Three filters with index 3 proposed, so the request names "All" as current. The answer
// "Pictures" maps back to index 2, and the URI's %20 escapes are decoded. The initial folder does
// not exist, so the request carries its nearest existing ancestor, /tmp.
TEST_F(PortalBus, OpenReturnsThePortalsFileAndFilterIndex)
{
    m_portal.answerUri = "file:///tmp/some%20folder/a%20b.png";
    m_portal.answerFilter = "Pictures";
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, u"Flow|*.gfx|Pictures|*.jpg;*.png|All|*.*||");
    dlg.m_ofn.nFilterIndex = 3;
    dlg.m_ofn.lpstrInitialDir = u"/tmp/gf-no-such-folder/deeper";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), u"/tmp/some folder/a b.png");
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
    EXPECT_EQ(m_portal.method, "OpenFile");
    EXPECT_EQ(m_portal.title, "Open");
    EXPECT_EQ(m_portal.filters, 3);
    EXPECT_EQ(m_portal.currentFilter, "All");
    EXPECT_EQ(m_portal.folder, "/tmp"); // the nearest existing folder
}

// The answer "picked" has no extension, so the default "vfbox" is appended. The Response names no
// filter, so nFilterIndex stays 1.
TEST_F(PortalBus, SaveProposesTheNameAndAddsTheDefaultExtension)
{
    m_portal.answerUri = "file:///tmp/picked";
    CFileDialog dlg(FALSE, u"vfbox", u"effect.vfbox", OFN_OVERWRITEPROMPT, u"Virtual Effect|*.vfbox||");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(m_portal.method, "SaveFile");
    EXPECT_EQ(m_portal.name, "effect.vfbox");
    EXPECT_EQ(dlg.GetPathName(), u"/tmp/picked.vfbox");
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 1u); // the portal named none: unchanged
}

// The proposed type is index 2 (png). An answer without an extension takes the extension of the
// filter the chooser reports, or of index 2 when it reports none. An answer with an extension
// keeps it. Only a completed name that exists, taken.bmp, brings up the overwrite question, which
// the hook answers with IDYES.
TEST_F(PortalBus, SaveGivesANameWithoutExtensionThatOfTheChosenType)
{
    const std::string taken = m_dir.Path() + "/taken.bmp";
    std::ofstream(taken) << "x";
    int asked = 0;
    MessageBoxHook previous = SetMessageBoxHook([&](const CString& text, UINT) {
        ++asked;
        EXPECT_EQ(text.Left(10), u"taken.bmp ");
        return IDYES;
    });
    const struct
    {
        const char* answer;
        const char* filter; // the filter the chooser reports chosen; none when empty
        const char* path;
        int asked;
    } cases[] = {
        {"picked", "Windows Bitmap (*.bmp)", "/picked.bmp", 0},
        {"picked", "", "/picked.png", 0}, // the filter shown first
        {"picked.jpeg", "Windows Bitmap (*.bmp)", "/picked.jpeg", 0},
        {"taken", "Windows Bitmap (*.bmp)", "/taken.bmp", 1},
    };
    // asked is reset for each case, and a fresh dialog is made for each answer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        asked = 0;
        m_portal.answerUri = "file://" + m_dir.Path() + "/" + c.answer;
        m_portal.answerFilter = c.filter;
        CFileDialog dlg(FALSE, u"*.jpg", u"photo", OFN_OVERWRITEPROMPT,
                        u"JPG File (*.jpg)|*.jpg|Portable Graphics (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp||");
        dlg.m_ofn.nFilterIndex = 2;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetPathName(), CString::FromUtf8(m_dir.Path() + c.path));
        EXPECT_EQ(asked, c.asked);
    }
    SetMessageBoxHook(previous);
}

// A non-zero Response code cancels the dialog even though the portal was asked and sent a URI.
TEST_F(PortalBus, ACancelledChooserCancelsTheDialog)
{
    m_portal.answerUri = "file:///tmp/x";
    m_portal.response = 1;
    CFileDialog dlg(TRUE, nullptr, nullptr, 0, u"All|*.*||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_portal.method, "OpenFile");
}
// The desktop's chooser is modal as the program's own dialog is: the window it stands over
// takes no input until it has answered, and has the keyboard back where it was then.
TEST_F(PortalBus, TheOwnerWaitsForTheChooser)
{
    // The owner's enabled state is sampled by OnCall while the chooser is up; afterwards the owner
    // must be enabled again and the focus must be back on the edit field.
    gf::ui::RegisterControlClasses();
    HWND owner = CreateWindowEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(owner, nullptr);
    HWND field = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner, nullptr, nullptr,
                                nullptr);
    SetFocus(field);
    CWnd ownerWnd;
    ASSERT_TRUE(ownerWnd.Attach(owner));
    m_portal.answerUri = "file:///tmp/x.png";
    m_portal.watched = owner;
    CFileDialog dlg(TRUE, nullptr, nullptr, 0, u"All|*.*||", &ownerWnd);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(m_portal.watchedEnabled.load(), 0) << "the owner took input while the chooser was up";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetFocus(), field);
    // Detached first, so ownerWnd no longer holds the handle when the window is destroyed.
    ownerWnd.Detach();
    DestroyWindow(owner);
}
} // namespace
