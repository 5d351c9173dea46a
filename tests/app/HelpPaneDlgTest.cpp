// The Quick Help pane: which file a topic shows, object help from the template,
// and what each kind of link does, from our own help pages and from others.

#include "app/HelpPaneDlg.h"

#include "platform/files/Programs.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"

#include "PageDlgSupport.h"
#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using pagetest::Command;
using pagetest::Commands;

namespace
{
class HelpPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        // RegisterHtmlClass must succeed before any pane is created, because the pane's child
        // control is a window of that class.
        ASSERT_NE(gf::html::RegisterHtmlClass(), nullptr);
        gf::testing::ResetInput();
        folder.Write("help/index.htm");
        folder.Write("help/blur.htm");
        folder.Write("help/blur.html");
        folder.Write("help/empty.htm", "<html><body>");
        folder.Write("Plugins/Sharpen/info.htm");
        // The pane is created as a child of this visible 300 x 500 popup, so the frame must exist
        // before Open is called.
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 500}, nullptr, 0));
    }
    void TearDown() override
    {
        // The pane is destroyed while its parent frame still exists, and the idle run then drains
        // the messages that both destructions posted.
        pane.reset();
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    // The pane, created; the recorder hears what the control is told after the first page.
    CHelpPaneDlg& Open()
    {
        pane = std::make_unique<CHelpPaneDlg>();
        EXPECT_TRUE(pane->Create(&frame));
        pane->ShowWindow(SW_SHOW); // as the docking pane shows it
        // The idle run lets the first page, the index, load before the recorder is attached, so
        // log.files starts empty and holds only the loads that come later.
        gf::testing::RunUntilIdle();
        pagetest::Record(pane->m_wndHtml.m_hWnd, log);
        return *pane;
    }
    // Link returns the result the pane leaves for the link notification; in the cases below that
    // result is 1 for http, https and mailto links and 0 for every other link.
    LRESULT Link(const char16_t* link) { return pagetest::ClickLink(pane->m_hWnd, pane->m_wndHtml.m_hWnd, link); }

    pagetest::PageFolders folder;
    pagetest::FakeHost host{folder};
    CWnd frame;
    std::unique_ptr<CHelpPaneDlg> pane;
    pagetest::ControlLog log;
};

TEST_F(HelpPaneTest, FirstPageIsTheIndexInAControlFillingThePane)
{
    CHelpPaneDlg& p = Open();
    EXPECT_EQ(p.m_strCurrentPage, folder.Path("help/index.htm"));
    ASSERT_TRUE(IsWindow(p.m_wndHtml.m_hWnd));
    EXPECT_EQ(GetDlgCtrlID(p.m_wndHtml.m_hWnd), 102);
    WCHAR cls[64] = {};
    GetClassName(p.m_wndHtml.m_hWnd, cls, 64);
    EXPECT_EQ(CString(cls), gf::html::kHtmlClassName);
    EXPECT_TRUE(GetWindowLong(p.m_wndHtml.m_hWnd, GWL_STYLE) & WS_BORDER);

    // Resizing the pane to 240 x 333 must resize the control with it, so the control's rectangle
    // in pane coordinates becomes exactly 0, 0, 240, 333.
    p.MoveWindow(0, 0, 240, 333);
    gf::testing::RunUntilIdle();
    RECT r;
    GetWindowRect(p.m_wndHtml.m_hWnd, &r);
    MapWindowPoints(nullptr, p.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 333);
}

TEST_F(HelpPaneTest, TopicsNameTheirFiles)
{
    struct Case
    {
        const char16_t* topic;
        const char* shown;
    };
    // The cases show how a topic is resolved. A bare name gains .html, so "blur" shows blur.html
    // even though blur.htm exists. A path beginning with Plugins/ is resolved from the program
    // folder rather than from help/. A missing file falls back to the index, and ".." steps are
    // resolved before the file is looked up.
    const Case cases[] = {
        {u"blur.htm", "help/blur.htm"},
        {u"blur", "help/blur.html"},
        {u"Plugins/Sharpen/info.htm", "Plugins/Sharpen/info.htm"},
        {u"nothing-here", "help/index.htm"},       // missing: the index
        {u"Manual", "help/index.htm"},             // only the word "manual" is the manual
        {u"sub/../blur.htm", "help/blur.htm"},    // resolved within the folder
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.topic).ToUtf8());
        CHelpPaneDlg& p = Open();
        // FALSE makes the first argument a topic file, and the two empty strings are not used in
        // that case.
        p.Show(c.topic, CString(), CString(), FALSE);
        EXPECT_EQ(p.m_strCurrentPage, folder.Path(c.shown));
        // The index is already shown at first: it is not loaded again.
        const std::vector<CString> loaded =
            std::string(c.shown) == "help/index.htm" ? std::vector<CString>{} : std::vector<CString>{folder.Path(c.shown)};
        EXPECT_EQ(log.files, loaded);
        // The log outlives each Open, so it is cleared so that the next case compares only its own
        // loads.
        log = {};
    }
}

TEST_F(HelpPaneTest, ThePageShownIsNotLoadedAgainUnlessObjectHelpCameBetween)
{
    CHelpPaneDlg& p = Open();
    p.Show(u"blur.htm", CString(), CString(), FALSE);
    p.Show(u"blur.htm", CString(), CString(), FALSE);
    EXPECT_EQ(log.files.size(), 1u);
    // Object help sets the current page to the name "Blur", so the next blur.htm no longer matches
    // the current page and is loaded again; that gives three loads in all, the template being the
    // second.
    p.Show(u"Blur description", u"Blur", CString(), TRUE);
    p.Show(u"blur.htm", CString(), CString(), FALSE);
    ASSERT_EQ(log.files.size(), 3u);
    EXPECT_EQ(log.files[2], folder.Path("help/blur.htm"));
}

TEST_F(HelpPaneTest, ObjectHelpFillsTheTemplateMarkersInOrder)
{
    CHelpPaneDlg& p = Open();
    // ##INFO## is replaced by the third argument. The result is a centred bold name, then the text
    // in a paragraph, then the third argument again before </body>, all added after the template
    // empty.htm has been loaded.
    p.Show(u"Softens <i>edges</i> ##INFO##", u"Blur", u"<p>more</p>", TRUE);
    const CString templ = folder.Root() + u"/help/empty.htm";
    EXPECT_EQ(log.files, std::vector<CString>{templ});
    ASSERT_EQ(log.added.size(), 1u);
    EXPECT_EQ(log.added[0], CString(u"<p align=\"center\"><strong>Blur</strong></p><p>Softens <i>edges</i> <p>more</p>"
                                    u"</p><p>more</p></body>"));
    EXPECT_EQ(p.m_strCurrentPage, CString(u"Blur"));

    // Without the template nothing new is shown, and the next page loads all the same.
    std::filesystem::remove(folder.Utf8() + "/help/empty.htm");
    log = {};
    p.Show(u"text", u"Sharpen", CString(), TRUE);
    EXPECT_TRUE(log.files.empty());
    EXPECT_TRUE(log.added.empty());
    EXPECT_EQ(p.m_strCurrentPage, CString(u"Sharpen"));
}

TEST_F(HelpPaneTest, ObjectHelpShowsADoubledAmpersandOfTheNameOnce)
{
    CHelpPaneDlg& p = Open();
    // The doubled ampersand is collapsed to one and then escaped for HTML, which gives "&amp;" in
    // the title.
    p.Show(u"text", u"Brightness && Contrast", CString(), TRUE);
    ASSERT_EQ(log.added.size(), 1u);
    EXPECT_EQ(log.added[0], CString(u"<p align=\"center\"><strong>Brightness &amp; Contrast</strong></p><p>text</p>"
                                    u"</body>"));
}

TEST_F(HelpPaneTest, NothingHappensWithoutThePaneWindow)
{
    // This pane is never created and has no window, so neither kind of Show may change
    // m_strCurrentPage.
    CHelpPaneDlg p;
    p.Show(u"blur.htm", CString(), CString(), FALSE);
    p.Show(u"x", u"y", u"z", TRUE);
    EXPECT_TRUE(p.m_strCurrentPage.IsEmpty());
}

TEST_F(HelpPaneTest, LinksOnOurOwnPages)
{
    Open();
    struct Case
    {
        const char16_t* link;
        LRESULT result;
        std::vector<Command> commands; // as received, the posted ones after the loop ran
        int manuals;
        std::vector<std::string> loaded;
    };
    // The pane's own window handle is the lParam of the posted browser and save commands, whereas
    // quicktutorial posts 0.
    const LPARAM self = reinterpret_cast<LPARAM>(pane->m_hWnd);
    const Case cases[] = {
        {u"http://example.org/", 1, {}, 0, {}},
        {u"https://example.org/", 1, {}, 0, {}},
        {u"mailto:someone@example.org", 1, {}, 0, {}},
        {u"command:12", 0, {}, 0, {}},
        {u"manual", 0, {}, 1, {}},
        {u"browser", 0, {{cmd::kOpenMainImage, self}}, 0, {}},
        {u"save", 0, {{cmd::kFileSaveAs, self}}, 0, {}},
        {u"print", 0, {}, 0, {}},
        {u"quicktutorial", 0, {{cmd::kShowTutorial, 0}}, 0, {}},
        {u"blur", 0, {}, 0, {"help/blur.html"}},
        {u"../../etc/passwd", 0, {}, 0, {}},
        {u"/etc/passwd", 0, {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.link).ToUtf8());
        // Each case starts from the index, a page of the help folder, because browser and save
        // work only from such pages.
        pane->Show(u"index.htm", CString(), CString(), FALSE);
        Commands().clear();
        host.manuals = 0;
        log = {};
        const CString before = pane->m_strCurrentPage;
        EXPECT_EQ(Link(c.link), c.result);
        // Posted commands arrive only when the loop runs, so the queue is drained before
        // Commands() is compared.
        gf::testing::RunUntilIdle();
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(host.manuals, c.manuals);
        std::vector<CString> loaded;
        for (const std::string& f : c.loaded)
            loaded.push_back(folder.Path(f));
        EXPECT_EQ(log.files, loaded);
        // A link that loads nothing, whether refused, external or a command, must leave the
        // current page as it was.
        if (c.loaded.empty())
        {
            EXPECT_EQ(pane->m_strCurrentPage, before);
        }
    }
}

TEST_F(HelpPaneTest, BrowserAndSaveComeOnlyFromPagesOfTheHelpFolder)
{
    Open();
    const LPARAM self = reinterpret_cast<LPARAM>(pane->m_hWnd);
    // A plug-in's page, and an object help (whose texts may come from a plug-in).
    pane->Show(u"Plugins/Sharpen/info.htm", CString(), CString(), FALSE);
    EXPECT_EQ(Link(u"save"), 0);
    EXPECT_EQ(Link(u"browser"), 0);
    // Object help counts as a foreign page even when its text carries a save link, so the click is
    // refused and posts nothing.
    pane->Show(u"<a href=\"save\">save</a>", u"Sharpen", CString(), TRUE);
    EXPECT_EQ(Link(u"save"), 0);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
    // Back on a page of our own they work again.
    pane->Show(u"blur.htm", CString(), CString(), FALSE);
    Link(u"save");
    EXPECT_EQ(Commands(), (std::vector<Command>{{cmd::kFileSaveAs, self}}));
}

TEST_F(HelpPaneTest, PagesLinkedOutOfTheProgramFoldersAreRefused)
{
    // A link inside the help folder that leads elsewhere on the disk.
    TempDir outside;
    std::ofstream(outside.Utf8("secret.htm")) << "<body>secret</body>";
    // The symlink's name lies inside help/ but its target is in an outside folder, and the link is
    // refused. So the check goes by where the file really is, not by its path as written.
    std::filesystem::create_symlink(outside.Utf8("secret.htm"), folder.Utf8() + "/help/away.htm");
    Open();
    pane->Show(u"blur.htm", CString(), CString(), FALSE);
    log = {};
    // "PluginsX/a.htm" shows that only the folder named exactly Plugins is accepted, not any name
    // that merely begins with those letters.
    for (const char16_t* link : {u"away.htm", u"../../secret.htm", u"Plugins/../../secret.htm", u"PluginsX/a.htm"})
    {
        SCOPED_TRACE(CString(link).ToUtf8());
        EXPECT_EQ(Link(link), 0);
        EXPECT_EQ(pane->m_strCurrentPage, folder.Path("help/blur.htm"));
    }
    EXPECT_TRUE(log.files.empty());
    // Other page folders of the program may be linked.
    folder.Write("tutorial/about.htm");
    // The link is resolved relative to help/, so it reaches the tutorial folder, which is another
    // program folder that may be shown.
    Link(u"../tutorial/about.htm");
    EXPECT_EQ(log.files, std::vector<CString>{folder.Path("tutorial/about.htm")});
}

TEST_F(HelpPaneTest, WithoutAMainWindowCommandsGoNowhere)
{
    Open();
    // Without a main window the three command links still return 0, but nothing is posted.
    host.SetHasMain(false);
    for (const char16_t* link : {u"browser", u"save", u"quicktutorial"})
        EXPECT_EQ(Link(link), 0);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(HelpPaneTest, ALinkNotificationWithoutTextIsIgnored)
{
    Open();
    // The notification is value-initialised, so it carries no link text; the preset result 7 stays
    // unchanged because the pane leaves such a notification alone.
    HtmlLinkNotify notify{};
    notify.hdr.hwndFrom = pane->m_wndHtml.m_hWnd;
    notify.hdr.idFrom = 102;
    notify.hdr.code = gf::html::kHtmlLinkClicked;
    notify.result = 7;
    SendMessage(pane->m_hWnd, WM_NOTIFY, 102, reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ(notify.result, 7);
    EXPECT_TRUE(log.files.empty());
}

TEST_F(HelpPaneTest, OpenExternalHandsThePathToTheDesktopOpener)
{
    std::vector<std::vector<CString>> started;
    // SetProgramStarter returns the starter it replaces, which is restored right after the call so
    // that later tests start programs the usual way.
    auto previous = gf::SetProgramStarter(
        [&](const CString& program, const std::vector<CString>& args)
        {
            std::vector<CString> all{program};
            all.insert(all.end(), args.begin(), args.end());
            started.push_back(all);
            return 0;
        });
    CHelpPaneDlg notCreated;
    notCreated.OpenExternal(u"https://example.org/forum");
    gf::SetProgramStarter(previous);
    ASSERT_EQ(started.size(), 1u);
    // The desktop opener receives the address as its single argument, even though the pane was
    // never created.
    EXPECT_EQ(started[0], (std::vector<CString>{u"xdg-open", u"https://example.org/forum"}));
}

// Through the control: a click on a link's pixels reaches the pane, and only web
// addresses go on to the desktop's opener.
TEST_F(HelpPaneTest, ClicksOnThePageLinksReachThePane)
{
    for (const char* link : {"blur", "https://example.org/"})
    {
        SCOPED_TRACE(link);
        // With zero margins and a 40-pixel font, the point (30, 20) falls on the link text. The
        // index is rewritten before Open so that this page is the first one shown.
        folder.Write("help/index.htm", std::string("<body style=\"margin:0\"><p style=\"margin:0\"><a href=\"") + link +
                                           "\" style=\"font-size:40px\">LINKLINK</a></p></body>");
        std::vector<CString> opened;
        auto previous = gf::SetProgramStarter(
            [&](const CString&, const std::vector<CString>& args)
            {
                opened.insert(opened.end(), args.begin(), args.end());
                return 0;
            });
        Open();
        gf::testing::Click(pane->m_wndHtml.m_hWnd, POINT{30, 20});
        gf::testing::RunUntilIdle();
        // The opener is called while the loop runs, so the fake starter is put back only after
        // RunUntilIdle.
        gf::SetProgramStarter(previous);
        if (std::string(link) == "blur")
        {
            EXPECT_EQ(pane->m_strCurrentPage, folder.Path("help/blur.html"));
            EXPECT_TRUE(opened.empty());
        }
        else
        {
            EXPECT_EQ(pane->m_strCurrentPage, folder.Path("help/index.htm"));
            EXPECT_EQ(opened, std::vector<CString>{u"https://example.org/"});
        }
    }
}

TEST_F(HelpPaneTest, APageLongerThanThePaneScrollsByTheWheelAndByPageDown)
{
    std::string page = "<body>";
    // Sixty paragraphs make the page taller than the 300-pixel pane, so it can scroll.
    for (int i = 0; i < 60; ++i)
        page += "<p>Help line " + std::to_string(i) + "</p>";
    folder.Write("help/long.htm", page + "</body>");
    CHelpPaneDlg& p = Open();
    p.MoveWindow(0, 0, 240, 300);
    p.Show(u"long.htm", CString(), CString(), FALSE);
    gf::testing::RunUntilIdle();
    const HWND html = p.m_wndHtml.m_hWnd;
    // The focus is elsewhere in the main window: the wheel over the page turns it.
    ::SetFocus(frame.m_hWnd);
    // This picture of the top of the page is taken without the focus, which is why the final
    // comparison also moves the focus away.
    const gf::Pixels top = gf::testing::WindowPixels(html);
    gf::testing::Wheel(html, POINT{100, 100}, -WHEEL_DELTA);
    gf::testing::RunUntilIdle();
    const gf::Pixels wheeled = gf::testing::WindowPixels(html);
    EXPECT_NE(wheeled.bgra, top.bgra) << "the wheel moved the page";
    // A click gives the page the keyboard; Page Down passes the pane's dialog keys.
    gf::testing::Click(html, POINT{100, 290});
    gf::testing::RunUntilIdle();
    ASSERT_EQ(::GetFocus(), html);
    for (UINT message : {WM_KEYDOWN, WM_KEYUP})
    {
        MSG key{html, message, VK_NEXT, 0, 0, {}};
        // PreTranslateMessage returns false when the pane does not take the key as a dialog key;
        // the key is then dispatched to the control, as the message loop would do.
        if (!p.PreTranslateMessage(&key))
            ::DispatchMessage(&key);
    }
    gf::testing::RunUntilIdle();
    const gf::Pixels paged = gf::testing::WindowPixels(html);
    EXPECT_NE(paged.bgra, wheeled.bgra) << "Page Down moved the page";
    // Home goes back to the start.
    for (UINT message : {WM_KEYDOWN, WM_KEYUP})
    {
        MSG key{html, message, VK_HOME, 0, 0, {}};
        if (!p.PreTranslateMessage(&key))
            ::DispatchMessage(&key);
    }
    gf::testing::RunUntilIdle();
    // Compared without the focus, which the page frames.
    ::SetFocus(frame.m_hWnd);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(gf::testing::WindowPixels(html).bgra, top.bgra);
}

TEST(HelpPaneFiles, FileExistsWhenItsStatusCanBeRead)
{
    pagetest::PageFolders folder;
    folder.Write("help/a.htm");
    // A directory counts as existing as well, so FileExists tests only that a status can be read.
    // The empty string is reported as not existing.
    EXPECT_TRUE(CHelpPaneDlg::FileExists(folder.Root() + u"/help/a.htm"));
    EXPECT_TRUE(CHelpPaneDlg::FileExists(folder.Root() + u"/help"));
    EXPECT_FALSE(CHelpPaneDlg::FileExists(folder.Root() + u"/help/b.htm"));
    EXPECT_FALSE(CHelpPaneDlg::FileExists(CString()));
}
} // namespace
