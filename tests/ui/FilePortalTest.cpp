#include "platform/ui/FileDialog.h"
#include "platform/ui/FilePortal.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using gf::ui::portal::FilterEntry;

// GLib is not built for ThreadSanitizer, which cannot see its locks and reports
// its worker thread's reads as races; the tests that reach GDBus skip under it.
#if defined(__SANITIZE_THREAD__)
constexpr bool kGLibUnseenLocks = true;
#else
constexpr bool kGLibUnseenLocks = false;
#endif
using gf::ui::portal::PortalFilter;

std::vector<FilterEntry> Entries(const std::u16string& text)
{
    std::vector<FilterEntry> out;
    for (const auto& f : CFileDialog::ParseFilter(text))
        out.push_back({f.description, f.patterns});
    return out;
}

TEST(FilePortal, OurFiltersBecomeThePortalsList)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::pair<std::u16string, std::vector<std::u16string>>> portal;
    };
    const Case cases[] = {
        {u"Image Files (*.jpg;*.png)|*.jpg;*.png|All Files (*.*)|*.*||",
         {{u"Image Files (*.jpg;*.png)", {u"*.jpg", u"*.png"}}, {u"All Files (*.*)", {u"*"}}}},
        {u"Virtual Effect (*.vfbox)|*.VFBOX||", {{u"Virtual Effect (*.vfbox)", {u"*.vfbox"}}}},
        {u"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        const std::vector<PortalFilter> got = gf::ui::portal::ToPortalFilters(Entries(c.text));
        ASSERT_EQ(got.size(), c.portal.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].name, c.portal[i].first);
            EXPECT_EQ(got[i].globs, c.portal[i].second);
        }
    }
}

TEST(FilePortal, TheChosenFilterMapsBackToItsIndex)
{
    const auto filters = Entries(u"Flow (*.gfx)|*.gfx|Pictures|*.jpg;*.png|All Files (*.*)|*.*||");
    struct Case
    {
        PortalFilter chosen;
        DWORD index;
    };
    const Case cases[] = {
        {{u"Pictures", {u"*.jpg", u"*.png"}}, 2},
        {{u"All Files (*.*)", {u"*"}}, 3},
        {{u"Bilder", {u"*.JPG", u"*.PNG"}}, 2}, // renamed by the desktop: the globs decide
        {{u"Everything", {u"*"}}, 3},
        {{u"Flow (*.gfx)", {}}, 1},            // the name alone is enough
        {{u"Other", {u"*.png"}}, 0},
        {{u"", {}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf::ui::portal::FilterIndexOf(filters, c.chosen), c.index)
            << std::string(c.chosen.name.begin(), c.chosen.name.end());
}

// Sets or clears an environment variable for the test's life.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(FilePortal, WithoutASessionBusNoPortalAnswersAtOnce)
{
    {
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent-gf-runtime");
        EXPECT_EQ(gf::ui::portal::SessionBusAddress(), "");
        gf::ui::portal::Result result;
        EXPECT_EQ(gf::ui::portal::Ask({}, &result), gf::ui::portal::Answer::NoPortal);
    }
    // A bus address nobody listens on fails within the given time, not D-Bus's own 25 s: the
    // bound leaves room for a loaded machine.
    if (kGLibUnseenLocks)
        GTEST_SKIP() << "GDBus under ThreadSanitizer";
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-gf-runtime/bus");
    // The question goes on a thread of its own so that the wait for its answer can have a
    // deadline; a thread still asking at the deadline is left behind, owning what it uses.
    auto answer = std::make_shared<std::promise<gf::ui::portal::Answer>>();
    std::future<gf::ui::portal::Answer> answered = answer->get_future();
    std::thread asking(
        [answer]
        {
            gf::ui::portal::Result result;
            answer->set_value(gf::ui::portal::Ask({}, &result, 300));
        });
    if (answered.wait_for(std::chrono::seconds(12)) != std::future_status::ready)
    {
        asking.detach();
        FAIL() << "the portal's question did not end within 12 s";
    }
    asking.join();
    EXPECT_EQ(answered.get(), gf::ui::portal::Answer::NoPortal);
}

TEST(FilePortal, TheFileDialogFallsBackToItsOwnWhenNoPortalAnswers)
{
    if (kGLibUnseenLocks)
        GTEST_SKIP() << "GDBus under ThreadSanitizer";
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-gf-runtime/bus");
    gf::ui::portal::EnablePortal(true);
    static bool sawOwnDialog;
    sawOwnDialog = false;
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND dlg = GetActiveWindow();
        sawOwnDialog = dlg && GetDlgItem(dlg, GF_FILE_LIST) != nullptr;
        gf::testing::PressKey(VK_ESCAPE);
    });
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, u"All Files (*.*)|*.*||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(sawOwnDialog);
    gf::ui::portal::EnablePortal(false);
    gf::testing::RunUntilIdle();
}
} // namespace
