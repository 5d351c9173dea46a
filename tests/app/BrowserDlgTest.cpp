// The folder browser dialog: its first opening, the Quick Access hand-over and the
// saved place after a listing, a double-clicked file, "Load Manually", the layout
// when narrowed, the keys it swallows and the wheel's routing.

#include "app/BrowserDlg.h"

#include "platform/files/Profile.h"
#include "platform/ui/Testing.h"
#include "platform/ui/View.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "imaging/ISImageEx.h"

#include "EnvVar.h"
#include "TempDir.h"

#include "tests/support/TabStops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
// The main frame as the dialog reaches it: records the Quick Access hand-overs.
class FrameHost : public CWnd, public IPreviewFrame
{
public:
    // Each hand-over is kept in call order as its file paths and its folder, all in UTF-8.
    std::vector<std::pair<std::vector<std::string>, std::string>> handed;

    // The frame calls that the tests do not check are accepted and ignored.
    void SetNavigatorRect(CView*, double, double, double, double) override {}
    void HideWorkspaceView() override {}
    void ShowAllViews() override {}
    void InvalidateQuickAccess() override {}
    void RefreshQuickAccess() override {}
    void SetQuickAccessFiles(const CStringArray& files, const CString& folder) override
    {
        std::vector<std::string> list;
        for (int i = 0; i < files.GetSize(); ++i)
            list.push_back(files[i].ToUtf8());
        handed.emplace_back(list, folder.ToUtf8());
    }
};

// The dialog with its owner's calls and the file-open dialog recorded.
class TestBrowserDlg : public CBrowserDlg
{
public:
    // Entries are "close", "open <path>" and "ask <folder>", in the order the dialog made the
    // calls.
    std::vector<std::string> owner;
    // An empty value acts as a cancelled file dialog: AskForImageFile returns FALSE and leaves
    // path empty.
    CString chosen;

protected:
    void CloseInOwner() override { owner.push_back("close"); }
    void OpenInOwner(const CString& path) override { owner.push_back("open " + path.ToUtf8()); }
    BOOL AskForImageFile(const CString& folder, CString& path) override
    {
        owner.push_back("ask " + folder.ToUtf8());
        path = chosen;
        return !chosen.IsEmpty();
    }
};

void WritePng(const std::string& path)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(20, 15, 24), 0);
    ASSERT_EQ(image.Save(CString::FromUtf8(path), IMAGEFILE_PNG), 0);
}

class BrowserDlgTest : public ::testing::Test
{
protected:
    // Builds a home of its own under the temp folder. user-dirs.dirs in XDG_CONFIG_HOME names Desk
    // and Pics through $HOME, which points at dir/home. Pics gets two PNGs and an empty "trip"
    // subfolder.
    void SetUp() override
    {
        gf::ResetProfileStore();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        gf::testing::ResetInput();
        std::filesystem::create_directories(Home() + "/Desk");
        std::filesystem::create_directories(Home() + "/Pics/trip");
        std::filesystem::create_directories(dir.Path() + "/config");
        std::ofstream(dir.Path() + "/config/user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n";
        // An empty mount table means the top level lists no mounts, which leaves the four rows the
        // first test counts.
        std::ofstream(dir.Path() + "/mounts") << "";
        WritePng(Home() + "/Pics/a.png");
        WritePng(Home() + "/Pics/b.png");
        // The frame is 1000 by 500 and the view inside it is 960 by 460. The dialog is laid over
        // the view, so it must come out 960 by 460.
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 500}, nullptr, 0));
        ASSERT_TRUE(view.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 960, 460}, &frame, 1));
    }
    void TearDown() override
    {
        // The dialog goes first, while the view it lies over still exists.
        dlg.reset();
        view.DestroyWindow();
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
        gf::ResetProfileStore();
    }
    std::string Home() const { return dir.Path() + "/home"; }
    // m_strMountTable is set before CreateOverView so that the dialog reads the test's empty mount
    // file. The idle run lets the work the dialog posts at creation finish.
    TestBrowserDlg& Open()
    {
        dlg = std::make_unique<TestBrowserDlg>();
        dlg->m_strMountTable = CString::FromUtf8(dir.Path() + "/mounts");
        EXPECT_TRUE(dlg->CreateOverView(&view));
        gf::testing::RunUntilIdle();
        return *dlg;
    }
    // The defaults "-" and 12345 tell a setting that was never written apart from any value the
    // dialog stores; the Load Manually test relies on 12345 to show "selected" stayed unwritten.
    static std::string Setting(const char16_t* key) { return GetProfileString(u"browser", key, u"-").ToUtf8(); }
    static int IntSetting(const char16_t* key) { return static_cast<int>(GetProfileInt(u"browser", key, 12345)); }

    TempDir dir;
    EnvVar home{"HOME", dir.Path() + "/home"};
    EnvVar config{"XDG_CONFIG_HOME", dir.Path() + "/config"};
    EnvVar data{"XDG_DATA_HOME", dir.Path() + "/data"};
    FrameHost frame;
    CView view;
    std::unique_ptr<TestBrowserDlg> dlg;
};
} // namespace

TEST_F(BrowserDlgTest, TheFirstOpeningShowsTheTopLevelOverTheView)
{
    TestBrowserDlg& d = Open();
    EXPECT_TRUE(d.m_wndGrid.IsTopLevel());
    EXPECT_EQ(d.m_wndGrid.m_nScroll, 0);
    EXPECT_EQ(d.m_wndGrid.m_nHot, -1);
    EXPECT_EQ(d.m_wndPath.GetRowCount(), 4); // Desktop, My Pictures, home, "/"
    EXPECT_EQ(d.m_wndPath.m_nSelected, -1);
    EXPECT_EQ(d.m_wndGrid.m_pPathPane, &d.m_wndPath);
    RECT r;
    d.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 960);
    EXPECT_EQ(r.bottom - r.top, 460);
    EXPECT_TRUE(frame.handed.empty()) << "the top level is no listing";
}

TEST_F(BrowserDlgTest, EveryTabStopTheSmallCloseButtonTooShowsTheFocus)
{
    TestBrowserDlg& d = Open();
    ASSERT_TRUE(IsWindowVisible(d.GetItem(IDC_BROWSER_CLOSE)));
    EXPECT_EQ(gf::testing::ExpectEveryTabStopShowsTheFocus(d.m_hWnd), 3) << "Folder Up, Load Manually, close";
}

// The TRUE passed to OpenFolder is taken from the program's own calls. After the idle run the
// listing is finished: the frame is handed the two PNGs in name order and the folder with a
// trailing slash, and that folder becomes the "init" setting.
TEST_F(BrowserDlgTest, AFinishedListingHandsTheFilesOverAndSavesThePlace)
{
    TestBrowserDlg& d = Open();
    d.m_wndGrid.OpenFolder(CString::FromUtf8(Home() + "/Pics"), TRUE);
    gf::testing::RunUntilIdle();
    ASSERT_EQ(frame.handed.size(), 1u);
    EXPECT_EQ(frame.handed[0].first, (std::vector<std::string>{Home() + "/Pics/a.png", Home() + "/Pics/b.png"}));
    EXPECT_EQ(frame.handed[0].second, Home() + "/Pics/");
    EXPECT_EQ(Setting(u"init"), Home() + "/Pics/");
    EXPECT_EQ(IntSetting(u"offset"), 0);
    EXPECT_EQ(IntSetting(u"selected"), d.m_wndGrid.m_nHot);
    // The pane followed the browser.
    EXPECT_EQ(d.m_wndPath.GetRowText(d.m_wndPath.m_nSelected).ToUtf8(), Home() + "/Pics/");
    EXPECT_TRUE(d.owner.empty());

    // The next dialog opens there.
    dlg.reset();
    TestBrowserDlg& again = Open();
    EXPECT_EQ(again.m_wndGrid.m_strFolder.ToUtf8(), Home() + "/Pics/");
}

TEST_F(BrowserDlgTest, ADoubleClickedFileSavesThePlaceAndOpensIt)
{
    TestBrowserDlg& d = Open();
    d.m_wndGrid.OpenFolder(CString::FromUtf8(Home() + "/Pics"), TRUE);
    gf::testing::RunUntilIdle();
    int file = -1;
    for (int i = 0; i < d.m_wndGrid.GetEntryCount(); ++i)
        if (d.m_wndGrid.GetEntry(i).m_strPath.ToUtf8() == Home() + "/Pics/b.png")
            file = i;
    ASSERT_GE(file, 0);
    // Selected and hot are set by hand to the file, as a press before the double click would leave
    // them, so the click point does not have to land on the file's tile.
    d.m_wndGrid.m_nSelected = file;
    d.m_wndGrid.m_nHot = file;
    d.m_wndGrid.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
    gf::testing::RunUntilIdle();
    // The owner is asked to open with an empty path. The file itself is then read back through
    // GetSelectedFiles.
    EXPECT_EQ(d.owner, (std::vector<std::string>{"open "}));
    CStringArray selected;
    d.GetSelectedFiles(selected);
    ASSERT_EQ(selected.GetSize(), 1);
    EXPECT_EQ(selected[0].ToUtf8(), Home() + "/Pics/b.png");
    EXPECT_EQ(IntSetting(u"selected"), file);
    EXPECT_EQ(Setting(u"init"), Home() + "/Pics/");
}

TEST_F(BrowserDlgTest, LoadManuallyRemembersTheFolderAndOpensTheFile)
{
    // Path2 seeds the folder in which the file dialog opens.
    WriteProfileString(u"Document", u"Path2", u"/earlier");
    TestBrowserDlg& d = Open();
    // chosen is still empty here, so the dialog asks and opens nothing.
    d.SendMessage(WM_COMMAND, IDC_BROWSER_LOAD_MANUALLY, 0);
    EXPECT_EQ(d.owner, (std::vector<std::string>{"ask /earlier"}));
    d.owner.clear();
    d.chosen = CString::FromUtf8(Home() + "/Pics/a.png");
    // A hot entry is set only to show that Load Manually does not save it as "selected".
    d.m_wndGrid.m_nHot = 3;
    d.SendMessage(WM_COMMAND, IDC_BROWSER_LOAD_MANUALLY, 0);
    EXPECT_EQ(d.owner, (std::vector<std::string>{"ask /earlier", "open " + Home() + "/Pics/a.png"}));
    // Path2 now holds the chosen file's folder with no trailing slash. "init" is emptied and
    // "offset" reset to 0.
    EXPECT_EQ(GetProfileString(u"Document", u"Path2", u"").ToUtf8(), Home() + "/Pics");
    EXPECT_EQ(Setting(u"init"), "");
    EXPECT_EQ(IntSetting(u"offset"), 0);
    EXPECT_EQ(IntSetting(u"selected"), 12345) << "the highlight is not saved here";
    d.SendMessage(WM_COMMAND, IDC_BROWSER_CLOSE, 0);
    EXPECT_EQ(d.owner.back(), "close");
}

// The pane hides when the dialog is 2 pixels narrower than twice the pane's width, and comes back
// when it is 2 pixels wider. While the pane is hidden, the grid spans the client width, with 100
// as its least width.
TEST_F(BrowserDlgTest, NarrowedBelowTwiceThePaneWidthThePaneHides)
{
    TestBrowserDlg& d = Open();
    RECT pane;
    d.m_wndPath.GetWindowRect(&pane);
    const int width = pane.right - pane.left;
    ASSERT_GT(width, 0);
    EXPECT_TRUE(d.m_wndPath.IsWindowVisible());
    d.MoveWindow(0, 0, 2 * width - 2, 300, TRUE);
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(d.m_wndPath.IsWindowVisible());
    RECT grid;
    d.m_wndGrid.GetWindowRect(&grid);
    RECT client;
    d.GetClientRect(&client);
    EXPECT_EQ(grid.right - grid.left, std::max<int>(client.right, 100));
    d.MoveWindow(0, 0, 2 * width + 2, 300, TRUE);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(d.m_wndPath.IsWindowVisible());
}

// PreTranslateMessage returning TRUE means the dialog swallows each key. The dialog must still
// exist afterwards, with no call made to its owner.
TEST_F(BrowserDlgTest, EscAndEnterDoNothing)
{
    TestBrowserDlg& d = Open();
    for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)})
    {
        MSG msg{};
        msg.hwnd = d.m_wndGrid.m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        EXPECT_TRUE(d.PreTranslateMessage(&msg));
    }
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(::IsWindow(d.m_hWnd));
    EXPECT_TRUE(d.owner.empty());
}

TEST_F(BrowserDlgTest, TheWheelGoesToThePaneOrTheGridByThePanesTemplateWidth)
{
    TestBrowserDlg& d = Open();
    d.m_wndGrid.OpenFolder(CString::FromUtf8(Home() + "/Pics/trip"), TRUE);
    d.m_wndPath.SelectPath(CString::FromUtf8(Home() + "/Pics/trip"));
    // A 40-pixel-high pane is shorter than its rows, so m_nMinScroll becomes negative and the pane
    // has room to scroll.
    d.m_wndPath.MoveWindow(0, 26, 100, 40, TRUE); // shorter than its rows
    gf::testing::RunUntilIdle();
    d.m_wndPath.Invalidate(FALSE);
    gf::testing::RunUntilIdle();
    ASSERT_LT(d.m_wndPath.m_nMinScroll, 0);
    // Starts from the top, so one wheel notch down (-120) over the pane at x 20 moves it to -20.
    d.m_wndPath.m_nScroll = 0;
    POINT overPane{20, 40};
    ::ClientToScreen(d.m_hWnd, &overPane);
    d.HandleMouseWheel(0, -120, overPane);
    EXPECT_EQ(d.m_wndPath.m_nScroll, -20);
    POINT left{0, 40};
    ::ClientToScreen(d.m_hWnd, &left);
    // A notch up at client x 0 would otherwise move the pane back toward 0.
    d.HandleMouseWheel(0, 120, left);
    EXPECT_EQ(d.m_wndPath.m_nScroll, -20) << "x of 0 or less: nothing";
}
