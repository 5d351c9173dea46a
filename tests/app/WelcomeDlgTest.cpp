// The welcome page: its first page, the start-up check box, and what its links
// do, with the 200 ms close on the manual clock.

#include "app/WelcomeDlg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"

#include "PageDlgSupport.h"
#include "tests/support/PrintCString.h"

#include "tests/support/TabStops.h"

#include <gtest/gtest.h>

using pagetest::Command;
using pagetest::Commands;

namespace
{
// Fixture for each welcome test. Its members build the manual clock, own settings, page folder and
// fake host before SetUp runs, and SetUp adds the resources, the HTML window class, the pages the
// links reach and a 1400 by 1000 frame for the dialog to open over.
class WelcomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        ASSERT_NE(gf::html::RegisterHtmlClass(), nullptr);
        gf::testing::ResetInput();
        // The pages and the example flow that the link tests reach must exist before the dialog
        // opens.
        folder.Write("Examples/welcome.htm");
        folder.Write("Examples/more.htm");
        folder.Write("Examples/warm-tones.flow", "flow");
        // The frame's rectangle puts its centre at (700, 500), which the first test checks the
        // dialog against.
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1400, 1000}, nullptr, 0));
    }
    void TearDown() override
    {
        // A test may leave the dialog open; destroying it and running until idle must also clear
        // the global pointer, which the last check asserts.
        if (g_pWelcomeDlg)
            g_pWelcomeDlg->DestroyWindow();
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        EXPECT_EQ(g_pWelcomeDlg, nullptr);
    }
    // Shows the dialog over the frame and starts recording the page window into log, whose loaded
    // files the link tests read. The result is read through the global pointer, so the show must
    // succeed.
    CWelcomeDlg& Open()
    {
        CWelcomeDlg::ShowWelcome(&frame);
        gf::testing::RunUntilIdle();
        EXPECT_NE(g_pWelcomeDlg, nullptr);
        pagetest::Record(g_pWelcomeDlg->m_wndHtml.m_hWnd, log);
        return *g_pWelcomeDlg;
    }
    // Clicks a link in the page and returns the dialog's answer: the cases expect 1 for web and
    // mail links and 0 for links the dialog handles itself.
    LRESULT Link(const char16_t* link)
    {
        return pagetest::ClickLink(g_pWelcomeDlg->m_hWnd, g_pWelcomeDlg->m_wndHtml.m_hWnd, link);
    }

    gf::ManualClock clock;
    // Installs the manual clock for the fixture's whole life, so the 200 ms close happens only
    // when a test advances it.
    gf::ScopedClock useClock{clock};
    pagetest::OwnSettings settings;
    pagetest::PageFolders folder;
    pagetest::FakeHost host{folder};
    CWnd frame;
    pagetest::ControlLog log;
};

TEST_F(WelcomeTest, OpensOnTheWelcomePageWithTheStoredStartChoice)
{
    // -1 stands for no stored value: nothing is written, and like 1 it leaves the box checked;
    // only 0 unchecks it.
    for (int stored : {-1, 0, 1})
    {
        SCOPED_TRACE(stored);
        if (stored >= 0)
            WriteProfileInt(u"Settings", u"WelcomeStart", stored);
        CWelcomeDlg& w = Open();
        EXPECT_EQ(w.m_strPage, CString(u"welcome.htm"));
        EXPECT_EQ(w.m_bShowOnStart, stored == 0 ? 0 : 1);
        EXPECT_EQ(IsDlgButtonChecked(w.m_hWnd, IDC_WELCOME_SHOW_ON_START),
                  stored == 0 ? UINT(BST_UNCHECKED) : UINT(BST_CHECKED));
        EXPECT_FALSE(w.m_bClosing);
        EXPECT_EQ(GetFocus(), w.m_wndHtml.m_hWnd);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(w.m_hWnd, IDC_WELCOME_PAGE_FRAME)));
        RECT me;
        GetWindowRect(w.m_hWnd, &me);
        // Centred on the frame: (0 + 1400) / 2 = 700 and (0 + 1000) / 2 = 500, with 1 pixel
        // allowed for rounding.
        EXPECT_NEAR((me.left + me.right) / 2, 700, 1);
        EXPECT_NEAR((me.top + me.bottom) / 2, 500, 1);
        // Destroying the dialog clears the global pointer, so the next round opens a fresh window.
        w.DestroyWindow();
        EXPECT_EQ(g_pWelcomeDlg, nullptr);
    }
}

TEST_F(WelcomeTest, TheFirstFocusAndEveryTabStopShowTheFocus)
{
    CWelcomeDlg& w = Open();
    HWND page = w.m_wndHtml.m_hWnd;
    ASSERT_EQ(::GetFocus(), page) << "the page takes the first focus";
    EXPECT_TRUE(gf::testing::ShowsTheFocus(w.m_hWnd, page, [&] { ::SetFocus(page); }));
    // Two tab stops are found, and each must draw a focus mark when reached.
    EXPECT_EQ(gf::testing::ExpectEveryTabStopShowsTheFocus(w.m_hWnd), 2);
}

TEST_F(WelcomeTest, ThePageLiesBetweenTheTitleAndTheButtonRow)
{
    CWelcomeDlg& w = Open();
    RECT me, page, box, close;
    GetWindowRect(w.m_hWnd, &me);
    GetWindowRect(w.m_wndHtml.m_hWnd, &page);
    GetWindowRect(w.GetItem(IDC_WELCOME_SHOW_ON_START), &box);
    GetWindowRect(w.GetItem(IDCANCEL), &close);
    // The page starts at least 30 pixels below the window's top, leaving room for the title.
    EXPECT_GE(page.top, me.top + 30);
    EXPECT_LT(page.bottom, box.top);
    EXPECT_LT(page.bottom, close.top);
    EXPECT_LE(close.bottom, me.bottom);
    EXPECT_LE(box.bottom, me.bottom);
}

TEST_F(WelcomeTest, TheCheckBoxWritesTheStartChoiceAtOnce)
{
    CWelcomeDlg& w = Open();
    HWND box = w.GetItem(IDC_WELCOME_SHOW_ON_START);
    RECT r;
    GetClientRect(box, &r);
    // Clicking the centre flips the choice and writes it at once, without closing the dialog.
    gf::testing::Click(box, POINT{r.right / 2, r.bottom / 2});
    gf::testing::RunUntilIdle();
    // The default 1 would come back if nothing were written, so 0 proves the write; the second
    // read uses default 0 for the same reason.
    EXPECT_EQ(GetProfileInt(u"Settings", u"WelcomeStart", 1), 0u);
    EXPECT_EQ(g_pWelcomeDlg, &w); // still open
    gf::testing::Click(box, POINT{r.right / 2, r.bottom / 2});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(GetProfileInt(u"Settings", u"WelcomeStart", 0), 1u);
}

TEST_F(WelcomeTest, AnExampleLinkOpensItClosesAfter200MsAndLaterLinksAreIgnored)
{
    Open();
    EXPECT_EQ(Link(u"warm-tones.flow"), 0);
    EXPECT_EQ(host.examples, std::vector<CString>{u"warm-tones.flow"});
    EXPECT_TRUE(g_pWelcomeDlg->m_bClosing);
    // Once closing, every link, even the one already used, answers 0 and opens, loads or asks for
    // nothing.
    for (const char16_t* later : {u"manual", u"http://example.org/", u"more.htm", u"warm-tones.flow"})
        EXPECT_EQ(Link(later), 0);
    EXPECT_EQ(host.manuals, 0);
    EXPECT_TRUE(log.files.empty());
    EXPECT_EQ(host.examples.size(), 1u);
    // At 199 ms the dialog is still open; the 200th millisecond destroys it.
    gf::testing::AdvanceClock(clock, 199);
    ASSERT_NE(g_pWelcomeDlg, nullptr);
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(g_pWelcomeDlg, nullptr);
}

TEST_F(WelcomeTest, WithoutAMainWindowAnExampleLinkOnlyCloses)
{
    // With no main window the example is not handed on and m_bClosing stays false, yet the dialog
    // is still gone after 200 ms.
    host.SetHasMain(false);
    Open();
    EXPECT_EQ(Link(u"warm-tones.flow"), 0);
    EXPECT_TRUE(host.examples.empty());
    EXPECT_FALSE(g_pWelcomeDlg->m_bClosing);
    gf::testing::AdvanceClock(clock, 200);
    EXPECT_EQ(g_pWelcomeDlg, nullptr);
}

TEST_F(WelcomeTest, OnlyFlowsOfTheExamplesFolderAreOpened)
{
    folder.Write("help/x.flow", "flow");
    Open();
    // Each link leaves the Examples folder through "..", so none is opened and nothing starts the
    // close, even after 1000 ms.
    for (const char16_t* link : {u"../help/x.flow", u"../../../../etc/x.flow", u"sub/../../x.flow"})
    {
        SCOPED_TRACE(CString(link).ToUtf8());
        EXPECT_EQ(Link(link), 0);
    }
    EXPECT_TRUE(host.examples.empty());
    EXPECT_FALSE(g_pWelcomeDlg->m_bClosing);
    gf::testing::AdvanceClock(clock, 1000);
    EXPECT_NE(g_pWelcomeDlg, nullptr); // nothing closes it
}

TEST_F(WelcomeTest, OtherLinks)
{
    struct Case
    {
        const char16_t* link;
        LRESULT result;
        int manuals;
        std::vector<Command> commands;
        std::vector<std::string> loaded;
        bool closes;
    };
    // Web and mail links answer 1 and do nothing else; "manual" asks the host once; a page name
    // loads it from Examples; a path out of the folder does nothing; close: and tutorial: links
    // close after 200 ms, the tutorial one also sending kShowTutorial.
    const Case cases[] = {
        {u"http://example.org/", 1, 0, {}, {}, false},
        {u"mailto:someone@example.org", 1, 0, {}, {}, false},
        {u"manual", 0, 1, {}, {}, false},
        {u"more.htm", 0, 0, {}, {"Examples/more.htm"}, false},
        {u"../../../etc/passwd", 0, 0, {}, {}, false},
        {u"close:3", 0, 0, {}, {}, true},
        {u"tutorial:tutorialindex", 0, 0, {{cmd::kShowTutorial, 0}}, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.link).ToUtf8());
        // Each case opens the dialog and clears the command, manual and load records, so only this
        // link's effects are counted.
        Open();
        Commands().clear();
        host.manuals = 0;
        log = {};
        EXPECT_EQ(Link(c.link), c.result);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(host.manuals, c.manuals);
        EXPECT_EQ(Commands(), c.commands);
        std::vector<CString> loaded;
        for (const std::string& f : c.loaded)
            loaded.push_back(folder.Path(f));
        EXPECT_EQ(log.files, loaded);
        gf::testing::AdvanceClock(clock, 200);
        EXPECT_EQ(g_pWelcomeDlg == nullptr, c.closes);
        // Cases that do not close leave the dialog open, so it is destroyed before the next case.
        if (g_pWelcomeDlg)
            g_pWelcomeDlg->DestroyWindow();
    }
}

TEST_F(WelcomeTest, ShowingItAgainReusesTheWindow)
{
    CWelcomeDlg& w = Open();
    w.ShowWindow(SW_HIDE);
    // Showing it while it is hidden brings back the same window instead of making a new one.
    CWelcomeDlg::ShowWelcome(&frame);
    EXPECT_EQ(g_pWelcomeDlg, &w);
    EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
}

// The page has the focus from the start; Enter there presses no button and ends nothing.
TEST_F(WelcomeTest, EnterOnThePageLeavesItOpen)
{
    CWelcomeDlg& w = Open();
    const HWND page = w.m_wndHtml.m_hWnd;
    ASSERT_EQ(GetFocus(), page);
    MSG msg{page, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    // Hands the key straight to the dialog's message filter, as the message loop would.
    w.PreTranslateMessage(&msg);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
    EXPECT_EQ(g_pWelcomeDlg, &w);
}

TEST_F(WelcomeTest, TheCloseButtonDestroysIt)
{
    CWelcomeDlg& w = Open();
    HWND window = w.m_hWnd;
    // Sends the same WM_COMMAND that a click on the Close button would.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(w.GetItem(IDCANCEL)));
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(g_pWelcomeDlg, nullptr);
}
} // namespace
