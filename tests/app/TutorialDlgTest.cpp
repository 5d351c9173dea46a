// The quick tutorial: pages and their buttons, topics, the title blink on the
// manual clock, minimising, links and closing.

#include "app/TutorialDlg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"

#include "PageDlgSupport.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TabStops.h"

#include <gtest/gtest.h>

using pagetest::Commands;

namespace
{
class TutorialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        ASSERT_NE(gf::html::RegisterHtmlClass(), nullptr);
        gf::testing::ResetInput();
        // The folder holds two pages of the start topic, a picture for page 0 only, and one page
        // of the filters topic; every page count and Next/Previous state in these tests follows
        // from these files.
        folder.Write("tutorial/tutorialindex0.htm");
        folder.Write("tutorial/tutorialindex0.jpg", "picture");
        folder.Write("tutorial/tutorialindex1.htm");
        folder.Write("tutorial/filters0.htm");
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{100, 50, 1300, 850}, nullptr, 0));
    }
    void TearDown() override
    {
        // Destroying the dialog must clear g_pTutorialDlg, and the check after RunUntilIdle
        // catches any test that leaves it set.
        if (g_pTutorialDlg)
            g_pTutorialDlg->DestroyWindow();
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        EXPECT_EQ(g_pTutorialDlg, nullptr);
    }
    CTutorialDlg& Open()
    {
        // Recording starts only after the dialog has opened, so the first page's load never
        // appears in log.files.
        CTutorialDlg::ShowTutorial(&frame);
        gf::testing::RunUntilIdle();
        EXPECT_NE(g_pTutorialDlg, nullptr);
        pagetest::Record(g_pTutorialDlg->m_wndHtml.m_hWnd, log);
        return *g_pTutorialDlg;
    }
    static bool Shown(CTutorialDlg& t, int id) { return IsWindowVisible(t.GetItem(id)); }
    static void Press(CTutorialDlg& t, int id)
    {
        // BN_CLICKED is sent with the button's own handle, as a real click would send it, and
        // queued messages are run so the dialog's reaction is complete on return.
        t.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(t.GetItem(id)));
        gf::testing::RunUntilIdle();
    }
    LRESULT Link(const char16_t* link)
    {
        return pagetest::ClickLink(g_pTutorialDlg->m_hWnd, g_pTutorialDlg->m_wndHtml.m_hWnd, link);
    }

    // The manual clock drives the title blink and the delayed close; time moves only through
    // AdvanceClock.
    gf::ManualClock clock;
    gf::ScopedClock useClock{clock};
    pagetest::PageFolders folder;
    // FakeHost is built on the page folder and records the pictures, manual requests and picture
    // placeholder the dialog hands it.
    pagetest::FakeHost host{folder};
    CWnd frame;
    pagetest::ControlLog log;
};

TEST_F(TutorialTest, OpensOnTheFirstPageOfTheStartTopicAtTheFrameCorner)
{
    CTutorialDlg& t = Open();
    EXPECT_EQ(t.m_strTopic, CString(u"tutorialindex"));
    EXPECT_EQ(t.m_nPage, 0);
    EXPECT_FALSE(t.m_bMinimized);
    EXPECT_TRUE(IsWindowVisible(t.m_hWnd));
    WCHAR title[64] = {};
    GetWindowText(t.m_hWnd, title, 64);
    EXPECT_EQ(CString(title), CString(u"Quick Tutorial"));
    // The control lies over the page placeholder.
    RECT html, place;
    GetWindowRect(t.m_wndHtml.m_hWnd, &html);
    GetWindowRect(GetDlgItem(t.m_hWnd, IDC_TUTORIAL_PAGE_FRAME), &place);
    EXPECT_EQ(html.left, place.left);
    EXPECT_EQ(html.top, place.top);
    EXPECT_EQ(html.right, place.right);
    EXPECT_EQ(html.bottom, place.bottom);
    EXPECT_EQ(GetDlgCtrlID(t.m_wndHtml.m_hWnd), 102);
    // Bottom right of the frame, 225 and 40 pixels in.
    RECT me;
    GetWindowRect(t.m_hWnd, &me);
    EXPECT_EQ(me.right, 1300 - 225);
    EXPECT_EQ(me.bottom, 850 - 40);
    // The picture over its placeholder, with the page's picture.
    EXPECT_EQ(host.picturePlaceholder, GetDlgItem(t.m_hWnd, IDC_TUTORIAL_PICTURE_FRAME));
    EXPECT_EQ(host.pictureBackground, RGB(101, 107, 121));
    EXPECT_EQ(host.pictures, std::vector<CString>{folder.Root() + u"/tutorial/tutorialindex0.jpg"});
}

TEST_F(TutorialTest, PageAndPictureLieBetweenTheTitleAndTheButtonRow)
{
    CTutorialDlg& t = Open();
    RECT me;
    GetWindowRect(t.m_hWnd, &me);
    for (int id : {IDC_TUTORIAL_PAGE_FRAME, IDC_TUTORIAL_PICTURE_FRAME})
    {
        SCOPED_TRACE(id);
        RECT place;
        GetWindowRect(GetDlgItem(t.m_hWnd, id), &place);
        EXPECT_GE(place.top, me.top + 30);
        EXPECT_GT(place.bottom - place.top, 150);
        for (int button :
             {IDC_TUTORIAL_HOME, IDC_TUTORIAL_PREVIOUS, IDC_TUTORIAL_NEXT, IDC_TUTORIAL_MINIMIZE, IDCANCEL})
        {
            RECT b;
            GetWindowRect(t.GetItem(button), &b);
            EXPECT_LT(place.bottom, b.top);
            EXPECT_LE(b.bottom, me.bottom);
        }
    }
}

TEST_F(TutorialTest, NextAndPreviousShowWhereThereIsAPageToGoTo)
{
    CTutorialDlg& t = Open();
    EXPECT_TRUE(Shown(t, IDC_TUTORIAL_NEXT));
    EXPECT_FALSE(Shown(t, IDC_TUTORIAL_PREVIOUS));
    Press(t, IDC_TUTORIAL_NEXT);
    EXPECT_EQ(t.m_nPage, 1);
    EXPECT_FALSE(Shown(t, IDC_TUTORIAL_NEXT));
    EXPECT_TRUE(Shown(t, IDC_TUTORIAL_PREVIOUS));
    Press(t, IDC_TUTORIAL_PREVIOUS);
    EXPECT_EQ(t.m_nPage, 0);
    EXPECT_TRUE(Shown(t, IDC_TUTORIAL_NEXT));
    EXPECT_FALSE(Shown(t, IDC_TUTORIAL_PREVIOUS));
    const CString base = folder.Root() + u"/tutorial/tutorialindex";
    EXPECT_EQ(log.files, (std::vector<CString>{base + u"1.htm", base + u"0.htm"}));
    // Page 1 has no picture: the one of page 0 stayed and was loaded again on the way back.
    EXPECT_EQ(host.pictures, (std::vector<CString>{base + u"0.jpg", base + u"0.jpg"}));
}

TEST_F(TutorialTest, TopicLinksStartTheirTopicAndHomeGoesBack)
{
    CTutorialDlg& t = Open();
    Press(t, IDC_TUTORIAL_NEXT);
    // A tutorial: link returns 0 and switches topic at page 0; filters has a single page, so
    // neither Next nor Previous shows.
    EXPECT_EQ(Link(u"tutorial:filters"), 0);
    EXPECT_EQ(t.m_strTopic, CString(u"filters"));
    EXPECT_EQ(t.m_nPage, 0);
    EXPECT_FALSE(Shown(t, IDC_TUTORIAL_NEXT));
    EXPECT_FALSE(Shown(t, IDC_TUTORIAL_PREVIOUS));
    Press(t, IDC_TUTORIAL_HOME);
    EXPECT_EQ(t.m_strTopic, CString(u"tutorialindex"));
    const CString dir = folder.Root() + u"/tutorial/";
    EXPECT_EQ(log.files, (std::vector<CString>{dir + u"tutorialindex1.htm", dir + u"filters0.htm",
                                               dir + u"tutorialindex0.htm"}));
}

TEST_F(TutorialTest, ShowingItAgainBlinksTheTitleThreeTimes)
{
    CTutorialDlg& t = Open();
    CTutorialDlg::ShowTutorial(&frame);
    EXPECT_EQ(g_pTutorialDlg, &t);
    std::vector<int> highlights;
    // Each 200 ms tick turns the highlight on or off three times over, and afterwards it stays
    // off; m_nBlink ends at 6, one for each of those six steps.
    for (int tick = 0; tick < 8; ++tick)
    {
        gf::testing::AdvanceClock(clock, 200);
        highlights.push_back(t.m_nTitleHighlight);
    }
    EXPECT_EQ(highlights, (std::vector<int>{1, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(t.m_nBlink, 6);
}

TEST_F(TutorialTest, MinimizeShrinksToAStripAndRestoreBringsItBack)
{
    CTutorialDlg& t = Open();
    RECT before;
    GetWindowRect(t.m_hWnd, &before);
    Press(t, IDC_TUTORIAL_MINIMIZE);
    RECT strip;
    GetWindowRect(t.m_hWnd, &strip);
    EXPECT_TRUE(t.m_bMinimized);
    // Minimised, the window keeps its bottom, left and width, shrinks to 72 pixels high, and has
    // Minimize and Close 40 pixels below its top.
    EXPECT_EQ(strip.bottom - strip.top, 72);
    EXPECT_EQ(strip.bottom, before.bottom);
    EXPECT_EQ(strip.left, before.left);
    EXPECT_EQ(strip.right - strip.left, before.right - before.left);
    EXPECT_EQ(t.GetItemText(IDC_TUTORIAL_MINIMIZE), CString(u"Restore"));
    EXPECT_FALSE(IsWindowVisible(t.m_wndHtml.m_hWnd));
    RECT button;
    GetWindowRect(t.GetItem(IDC_TUTORIAL_MINIMIZE), &button);
    EXPECT_EQ(button.top - strip.top, 40);
    GetWindowRect(t.GetItem(IDCANCEL), &button);
    EXPECT_EQ(button.top - strip.top, 40);

    Press(t, IDC_TUTORIAL_MINIMIZE);
    RECT after;
    GetWindowRect(t.m_hWnd, &after);
    EXPECT_FALSE(t.m_bMinimized);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(t.GetItemText(IDC_TUTORIAL_MINIMIZE), CString(u"Minimize"));
    EXPECT_TRUE(IsWindowVisible(t.m_wndHtml.m_hWnd));
    GetWindowRect(t.GetItem(IDC_TUTORIAL_MINIMIZE), &button);
    // Restored, the button sits 32 pixels above the bottom; for example, 768 pixels from the top
    // in an 800-pixel-high dialog.
    EXPECT_EQ(button.top - after.top, (before.bottom - before.top) - 32);
}

TEST_F(TutorialTest, MinimisedTheButtonsItsStripCutsOffTakeNoFocusUntilRestored)
{
    CTutorialDlg& t = Open();
    auto ids = [&]
    {
        std::vector<int> out;
        for (HWND h : gf::testing::ShownTabStops(t.m_hWnd))
            out.push_back(GetDlgCtrlID(h));
        return out;
    };
    // Previous is absent from the tab order because page 0 has no previous page.
    const std::vector<int> open{IDC_TUTORIAL_HOME, IDC_TUTORIAL_NEXT, IDC_TUTORIAL_MINIMIZE, IDCANCEL};
    ASSERT_EQ(ids(), open);
    EXPECT_EQ(gf::testing::ExpectEveryTabStopShowsTheFocus(t.m_hWnd), 4);
    // By keys, as the user minimises it: Space on Minimize.
    ::SetFocus(t.GetItem(IDC_TUTORIAL_MINIMIZE));
    gf::testing::PressKey(VK_SPACE);
    gf::testing::RunUntilIdle();
    ASSERT_TRUE(t.m_bMinimized);
    EXPECT_EQ(ids(), (std::vector<int>{IDC_TUTORIAL_MINIMIZE, IDCANCEL}));
    EXPECT_EQ(gf::testing::ExpectEveryTabStopShowsTheFocus(t.m_hWnd), 2);
    for (int id : {IDC_TUTORIAL_HOME, IDC_TUTORIAL_PREVIOUS, IDC_TUTORIAL_NEXT})
        EXPECT_FALSE(IsWindowVisible(t.GetItem(id))) << id;
    Press(t, IDC_TUTORIAL_MINIMIZE);
    EXPECT_EQ(ids(), open) << "restored, the page's own buttons come back";
}

TEST_F(TutorialTest, ShowingItWhileMinimisedRestoresItAndBlinks)
{
    CTutorialDlg& t = Open();
    Press(t, IDC_TUTORIAL_MINIMIZE);
    CTutorialDlg::ShowTutorial(&frame);
    EXPECT_FALSE(t.m_bMinimized);
    EXPECT_TRUE(IsWindowVisible(t.m_wndHtml.m_hWnd));
    gf::testing::AdvanceClock(clock, 200);
    EXPECT_EQ(t.m_nTitleHighlight, 1);
}

TEST_F(TutorialTest, Links)
{
    struct Case
    {
        const char16_t* link;
        LRESULT result;
        int manuals;
        std::vector<std::string> loaded;
    };
    // http and mailto links return 1 and load nothing, while all other links return 0. https is
    // not treated as a protocol link here, so it becomes a tutorial file path with the doubled
    // slash folded. Links climbing above the program folder load nothing, while ../help/index.htm
    // stays inside it and loads.
    const Case cases[] = {
        {u"http://example.org/", 1, 0, {}},
        {u"mailto:someone@example.org", 1, 0, {}},
        // Not a protocol link here: a tutorial file of that name (there is none).
        {u"https://example.org/a.htm", 0, 0, {"tutorial/https:/example.org/a.htm"}},
        {u"manual", 0, 1, {}},
        {u"extra.htm", 0, 0, {"tutorial/extra.htm"}},
        {u"../help/index.htm", 0, 0, {"help/index.htm"}},
        {u"../../etc/passwd", 0, 0, {}},
        {u"tutorial:../../../etc/passwd", 0, 0, {}},
    };
    CTutorialDlg& t = Open();
    Press(t, IDC_TUTORIAL_NEXT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.link).ToUtf8());
        // The log and manual count are cleared for each case, so each comparison sees only that
        // link's effects.
        log = {};
        host.manuals = 0;
        EXPECT_EQ(Link(c.link), c.result);
        EXPECT_EQ(host.manuals, c.manuals);
        std::vector<CString> loaded;
        for (const std::string& f : c.loaded)
            loaded.push_back(folder.Path(f));
        EXPECT_EQ(log.files, loaded);
        // Topic, page and buttons stay.
        EXPECT_EQ(t.m_strTopic, CString(u"tutorialindex"));
        EXPECT_EQ(t.m_nPage, 1);
        EXPECT_TRUE(Shown(t, IDC_TUTORIAL_PREVIOUS));
    }
}

TEST_F(TutorialTest, CloseLinkClosesAfter200MsAndTheNextRequestMakesANewOne)
{
    Open();
    // The close: link returns 0 and destroys the dialog after 200 ms, not 199; then the global is
    // null and the old handle is no longer a window.
    EXPECT_EQ(Link(u"close:0"), 0);
    gf::testing::AdvanceClock(clock, 199);
    ASSERT_NE(g_pTutorialDlg, nullptr);
    HWND old = g_pTutorialDlg->m_hWnd;
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(g_pTutorialDlg, nullptr);
    EXPECT_FALSE(IsWindow(old));
    // A request after the close builds a new dialog instead of reusing the destroyed one.
    CTutorialDlg::ShowTutorial(&frame);
    ASSERT_NE(g_pTutorialDlg, nullptr);
    EXPECT_TRUE(IsWindow(g_pTutorialDlg->m_hWnd));
}

// The page takes the focus by a click; Enter there presses no button and leaves the
// tutorial in sight, where showing it again finds it.
TEST_F(TutorialTest, EnterOnThePageLeavesItOpen)
{
    CTutorialDlg& t = Open();
    const HWND page = t.m_wndHtml.m_hWnd;
    gf::testing::Click(page, POINT{20, 20});
    gf::testing::RunUntilIdle();
    ASSERT_EQ(GetFocus(), page);
    // The key goes through PreTranslateMessage with the page as its target, as the program's loop
    // would pass it.
    MSG msg{page, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    t.PreTranslateMessage(&msg);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(t.m_hWnd));
    CTutorialDlg::ShowTutorial(&frame);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(g_pTutorialDlg, &t);
    EXPECT_TRUE(IsWindowVisible(t.m_hWnd));
}

TEST_F(TutorialTest, TheCloseButtonEscAndTheTitleCloseBoxDestroyIt)
{
    // Way 0 presses Cancel, way 1 sends Esc through PreTranslateMessage and way 2 clicks the
    // centre of the drawn close box; each must destroy the window and clear the global.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        CTutorialDlg& t = Open();
        HWND window = t.m_hWnd;
        if (way == 0)
            Press(t, IDCANCEL);
        else if (way == 2)
        {
            const RECT box = t.m_rcClose;
            ASSERT_LT(box.left, box.right);
            gf::testing::Click(window, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            gf::testing::RunUntilIdle();
        }
        else
        {
            // As the program's message loop hands a key to the window's objects first.
            SetFocus(t.GetItem(IDC_TUTORIAL_HOME));
            MSG msg{t.GetItem(IDC_TUTORIAL_HOME), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
            // PreTranslateMessage returns TRUE, so the loop does not dispatch the Esc any further.
            EXPECT_TRUE(t.PreTranslateMessage(&msg));
            gf::testing::RunUntilIdle();
        }
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(g_pTutorialDlg, nullptr);
    }
}
} // namespace

namespace
{
// The program's loop: keys go to the window's PreTranslateMessage (the tutorial's
// dialog keys) before they are dispatched.
void PumpKeys()
{
    MSG msg;
    // A message the pretranslate walk consumes is dropped, and only the rest go through
    // TranslateMessage and DispatchMessage.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
}

void Key(UINT vk)
{
    // The key is queued and pumped through that same path, so Tab and Enter act as dialog keys, as
    // they do in the program.
    gf::testing::PressKey(vk);
    PumpKeys();
}
} // namespace

TEST_F(TutorialTest, EnterOnNextStopsAtTheLastPage)
{
    CTutorialDlg& t = Open();
    HWND next = t.GetItem(IDC_TUTORIAL_NEXT);
    // Up to four Tabs from the initial focus are allowed to reach Next.
    for (int i = 0; i < 4 && GetFocus() != next; ++i)
        Key(VK_TAB);
    ASSERT_EQ(GetFocus(), next) << "Tab reaches Next";
    // Enter on Next moves to page 1, the last page, where Next hides; the focus must then move to
    // another shown control of the dialog.
    Key(VK_RETURN);
    EXPECT_EQ(t.m_nPage, 1);
    EXPECT_FALSE(Shown(t, IDC_TUTORIAL_NEXT)) << "the last page has no Next";
    HWND focus = GetFocus();
    EXPECT_NE(focus, next) << "a hidden button keeps no focus";
    EXPECT_TRUE(focus && IsChild(t.m_hWnd, focus) && IsWindowVisible(focus));
    const size_t loads = log.files.size();
    // Further Enters go to whatever now holds the focus, and they must neither load another page
    // nor minimise or close the dialog.
    for (int i = 0; i < 4; ++i)
        Key(VK_RETURN);
    EXPECT_EQ(t.m_nPage, 1);
    EXPECT_EQ(log.files.size(), loads) << "no other page was loaded";
    EXPECT_FALSE(t.m_bMinimized);
    EXPECT_TRUE(IsWindowVisible(t.m_hWnd));
    EXPECT_EQ(g_pTutorialDlg, &t);
}
