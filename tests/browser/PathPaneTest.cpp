// The folder pane: its rows for a folder, folding, clicks that open folders in
// the coupled browser, favourites, the wheel and the spring-back.
#include "BrowserFixture.h"
#include "platform/base/Time.h"

#include "browser/MultipleSelBrowserPath.h"

using namespace browsertest;

namespace
{
class PathPane : public BrowserEnvironment
{
protected:
    // The pane's animations move on the clock the tests advance, never by the machine's
    // speed (declared first: in force until every window is gone).
    gf::ManualClock m_clock;
    // m_useClock takes m_clock by reference in its initialiser, so m_clock must be declared before
    // it: members are initialised in declaration order.
    gf::ScopedClock m_useClock{m_clock};

    void SetUp() override
    {
        gf::testing::ResetInput();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        // The dot and "$" folders and the file a/file.txt are left out of the expected rows in the
        // first test: under "a" only b and C appear, and under b only c1.
        for (const char* folder : {"a/b/c1", "a/C", "a/.x", "a/$x", "a/b/.hidden"})
            std::filesystem::create_directories(Home() + "/" + folder);
        Touch(Home() + "/a/file.txt");
        // Each mount line gives a device, a mount point and a type. Both mount points are expected
        // as rows, "/media/u/USB/" and "/net/x/", after "/".
        Touch(Root() + "/mounts", "/dev/sdb1 /media/u/USB vfat rw 0 0\nsrv:/x /net/x nfs rw 0 0\n");
        m_pane.m_strMountTable = MountTable();
        // The label is looked up by the root's path with its trailing separator. Every other root
        // gets an empty label, which the first test expects to show as the bare path "/net/x".
        m_pane.m_volumeLabel = [](const BrowserDriveRoot& root)
        { return root.path == u"/media/u/USB/" ? CString(u"Stick") : CString(); };
    }
    void TearDown() override
    {
        // The pane goes first, then the browser it points to through m_pBrowser, then the host
        // that parents the pane. RunUntilIdle drains messages posted during the teardown before
        // input is reset for the next test.
        m_pane.DestroyWindow();
        m_browser.reset();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    void CreateWindow(int height = 400)
    {
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 480}, nullptr, 0));
        CWnd placeholder;
        // The pane is created where the placeholder is and takes its height. The wheel test relies
        // on this: with a height of 100, m_nMinScroll is 100 - 16 × 12.
        ASSERT_TRUE(placeholder.CreateEx(0, u"Static", u"", WS_CHILD, RECT{0, 0, 200, height}, &m_host, 77));
        ASSERT_TRUE(m_pane.CreateAtPlaceholder(&m_host, &placeholder, 0));
        placeholder.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    void Couple()
    {
        // The link runs both ways: clicks in the pane open folders in the browser, and the
        // browser's own navigation moves the pane.
        m_browser = MakeBrowser();
        m_pane.m_pBrowser = m_browser.get();
        m_browser->m_pPathPane = &m_pane;
    }
    CString H(const std::string& rest = "") const { return CString::FromUtf8(Home() + "/" + rest); }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_pane.GetRowCount(); ++i)
            out.push_back(m_pane.GetRowText(i).ToUtf8());
        return out;
    }
    // Matching is on the exact row text, trailing separator included. The -1 for "not found" is
    // what the tests use to assert that a folder's row has gone.
    int RowOf(const CString& text) const
    {
        for (int i = 0; i < m_pane.GetRowCount(); ++i)
            if (m_pane.GetRowText(i) == text)
                return i;
        return -1;
    }
    // Rows are 16 pixels tall and move with m_nScroll, which is zero or negative once scrolled.
    // The +8 hits the middle of a row. For example, row 4 at scroll -20 gives y = 64 - 20 + 8 =
    // 52.
    POINT RowPoint(int row) const { return POINT{60, 16 * row + m_pane.m_nScroll + 8}; }
    void ClickAt(POINT pt, UINT button = VK_LBUTTON)
    {
        gf::testing::Click(m_pane.m_hWnd, pt, button);
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    void Mouse(void (*send)(HWND, POINT, UINT), POINT pt)
    {
        send(m_pane.m_hWnd, pt, VK_LBUTTON);
        gf::testing::RunUntilIdle();
    }
    void MoveTo(POINT pt)
    {
        gf::testing::MouseMove(m_pane.m_hWnd, pt);
        gf::testing::RunUntilIdle();
    }
    void Paint()
    {
        // Painting without erase is what lets the tests read m_nMinScroll and leaves the pane's
        // timer running.
        m_pane.Invalidate(FALSE);
        gf::testing::RunUntilIdle();
    }

    NotifyHost m_host;
    CMultipleSelBrowserPath m_pane;
    std::unique_ptr<CMultipleSelectorBrowser> m_browser;
};
} // namespace

TEST_F(PathPane, RebuildListsSpecialRowsDrivesAndTheOpenedChain)
{
    m_pane.Rebuild(H("a/b"));
    const std::string h = Home() + "/";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Desktop", "My Pictures", h, h + "a/", h + "a/b/", h + "a/b/c1/",
                                                h + "a/C/", h + "Desk/", h + "Pics/", "/", "/media/u/USB/",
                                                "/net/x/"}));
    EXPECT_EQ(m_pane.m_nSelected, RowOf(H("a/b/")));
    // Each child in the opened chain sits one level below its parent, so c1 under b is at depth 3
    // and b's sibling C goes back to 2. Desk/ and Pics/ are at depth 1 under home.
    const std::vector<int> depths{0, 0, 0, 1, 2, 3, 2, 1, 1, 0, 0, 0};
    for (int i = 0; i < m_pane.GetRowCount(); ++i)
        EXPECT_EQ(m_pane.GetRowDepth(i), depths[static_cast<size_t>(i)]) << Rows()[static_cast<size_t>(i)];
    EXPECT_EQ(m_pane.GetRowName(10).ToUtf8(), "Stick (/media/u/USB)");
    EXPECT_EQ(m_pane.GetRowName(11).ToUtf8(), "/net/x");
    EXPECT_EQ(m_pane.GetRowName(9).ToUtf8(), "/");
    EXPECT_EQ(m_pane.GetRowName(RowOf(H("a/C/"))).ToUtf8(), "C");
    // These icon numbers are the values the pane reports: 3 for a special row, 0 for home and 1
    // for an ordinary folder. The favourites test adds 2.
    EXPECT_EQ(m_pane.GetRowIcon(0), 3);
    EXPECT_EQ(m_pane.GetRowIcon(2), 0);
    EXPECT_EQ(m_pane.GetRowIcon(RowOf(H("a/"))), 1);
}

TEST_F(PathPane, FolderRowsKeepTheirCaseAndAWrongCaseEndsTheChain)
{
    m_pane.Rebuild(H("a/C"));
    EXPECT_EQ(m_pane.m_nSelected, RowOf(H("a/C/")));
    // The selection is moved off on purpose, so the second Rebuild has to set it anew rather than
    // keep the old value.
    m_pane.m_nSelected = 1;
    m_pane.Rebuild(H("A/C"));
    // Home is opened, "A" is not one of its folders: the chain stops at home.
    EXPECT_EQ(m_pane.m_nSelected, RowOf(H()));
    // Because "a" is not opened, its children b and C get no rows.
    EXPECT_EQ(RowOf(H("a/b/")), -1);
}

TEST_F(PathPane, EmptyAndRootPaths)
{
    // A preset value shows that an empty path leaves the selection alone. The 6 rows are the two
    // special rows, home, "/" and the two mounts; with nothing opened, home's folders do not show.
    m_pane.m_nSelected = 7;
    m_pane.Rebuild(CString());
    EXPECT_EQ(m_pane.GetRowCount(), 6);
    EXPECT_EQ(m_pane.m_nSelected, 7);
    m_pane.Rebuild(H());
    // Row 2 is home, after the two special rows.
    EXPECT_EQ(m_pane.m_nSelected, 2);
    EXPECT_EQ(m_pane.GetRowText(3).ToUtf8(), Home() + "/a/");
    // Without the trailing separator, and with the selected folder folded.
    m_pane.m_bExpanded = 0;
    m_pane.Rebuild(CString::FromUtf8(Home()));
    EXPECT_EQ(m_pane.m_nSelected, 2);
    EXPECT_EQ(m_pane.GetRowCount(), 6);
}

TEST_F(PathPane, ClickingTheSelectedRowTwiceFoldsAndUnfoldsItInPlace)
{
    CreateWindow();
    m_pane.SelectPath(H("a/b"));
    const int row = m_pane.m_nSelected;
    const int y = RowPoint(row).y;
    ClickAt(RowPoint(row));
    EXPECT_EQ(m_pane.m_bExpanded, 0);
    EXPECT_EQ(RowOf(H("a/b/c1/")), -1);
    EXPECT_EQ(m_pane.m_nSelected, RowOf(H("a/b/")));
    // Folding keeps the selected row under the mouse: the y from RowPoint, which includes
    // m_nScroll, is the same as before the click.
    EXPECT_EQ(RowPoint(m_pane.m_nSelected).y, y);
    ClickAt(RowPoint(m_pane.m_nSelected));
    EXPECT_EQ(m_pane.m_bExpanded, 1);
    EXPECT_EQ(RowOf(H("a/b/c1/")), m_pane.m_nSelected + 1);
    EXPECT_EQ(RowPoint(m_pane.m_nSelected).y, y);
}

TEST_F(PathPane, ClickingARowOpensItInTheBrowserAndFollows)
{
    CreateWindow();
    Couple();
    m_pane.SelectPath(H("a/b"));
    // The "Desktop" row opens Home/Desk/ in the browser. The old a/b chain then leaves the pane.
    ClickAt(RowPoint(0)); // "Desktop"
    EXPECT_EQ(m_browser->m_strFolder.ToUtf8(), Home() + "/Desk/");
    EXPECT_EQ(m_pane.m_nSelected, RowOf(H("Desk/")));
    EXPECT_EQ(RowOf(H("a/b/")), -1);
    // The browser's own navigation with its synchronising flag moves the pane.
    m_browser->OpenFolder(H("a/b/"), TRUE);
    EXPECT_EQ(m_pane.m_nSelected, RowOf(H("a/b/")));
}

TEST_F(PathPane, TheSelectedRowAddsAFavouriteAndFavouritesGetTheirIcon)
{
    CreateWindow();
    Couple();
    m_pane.SelectPath(H("a/b"));
    const int row = m_pane.m_nSelected;
    // A right click on a row other than the selected one adds no favourite.
    ClickAt(RowPoint(row - 1), VK_RBUTTON); // not the selected row
    EXPECT_EQ(m_browser->m_arrFavorites.GetSize(), 0);
    ClickAt(RowPoint(row), VK_RBUTTON);
    ASSERT_EQ(m_browser->m_arrFavorites.GetSize(), 1);
    EXPECT_EQ(m_browser->m_arrFavorites[0], H("a/b/"));
    m_browser->AddFavorite(H("a/C/"), POINT{0, 0});
    EXPECT_EQ(m_pane.GetRowIcon(RowOf(H("a/C/"))), 2);
    // The selected row asks only when the star pictures are there.
    EXPECT_EQ(m_pane.GetRowIcon(row), m_pane.m_imgStar1.IsEmpty() ? 1 : 2);
}

TEST_F(PathPane, WheelMovesTwentyPixelsWithinTheEnds)
{
    CreateWindow(100);
    m_pane.SelectPath(H("a/b"));
    m_pane.m_nScroll = 0;
    Paint();
    // Twelve rows of 16 pixels in a 100-pixel pane give a far end of 100 - 192 = -92.
    EXPECT_EQ(m_pane.m_nMinScroll, 100 - 16 * 12);
    POINT screen{10, 10};
    ::ClientToScreen(m_pane.m_hWnd, &screen);
    // Even a delta of -1 moves the full 20 pixels. The hot row is worked out from the scrolled
    // position: client y 10 at scroll -20 is y 30 in the list, which is row 30 / 16 = 1.
    EXPECT_TRUE(m_pane.ScrollByWheel(0, -1, screen));
    EXPECT_EQ(m_pane.m_nScroll, -20);
    EXPECT_EQ(m_pane.m_nHotRow, (10 + 20) / 16);
    // A zero delta is still reported as handled, but nothing moves.
    EXPECT_TRUE(m_pane.ScrollByWheel(0, 0, screen));
    EXPECT_EQ(m_pane.m_nScroll, -20);
    for (int i = 0; i < 10; ++i)
        m_pane.ScrollByWheel(0, -240, screen);
    EXPECT_EQ(m_pane.m_nScroll, m_pane.m_nMinScroll);
    for (int i = 0; i < 10; ++i)
        m_pane.ScrollByWheel(0, 120, screen);
    EXPECT_EQ(m_pane.m_nScroll, 0);
    CMultipleSelBrowserPath windowless;
    // With no window, the call returns FALSE.
    EXPECT_FALSE(windowless.ScrollByWheel(0, 120, screen));
}

TEST_F(PathPane, ADragPastEitherEndSpringsBack)
{
    gf::ManualClock& clock = m_clock;
    CreateWindow(100);
    m_pane.SelectPath(H("a/b"));
    m_pane.m_nScroll = 0;
    Paint();
    Mouse(gf::testing::MouseDown, POINT{60, 10});
    // This is a move of 3 pixels from the press at y 10.
    MoveTo(POINT{60, 13}); // within 4 pixels: nothing
    EXPECT_EQ(m_pane.m_nScroll, 0);
    MoveTo(POINT{60, 50});
    MoveTo(POINT{60, 110});
    // The scroll follows the mouse: 110 - 10 = 100. Once dragging, the pressed row is cleared, so
    // the release selects nothing.
    EXPECT_EQ(m_pane.m_nScroll, 100);
    EXPECT_EQ(m_pane.m_nPressedRow, -1);
    const int selected = m_pane.m_nSelected;
    Mouse(gf::testing::MouseUp, POINT{60, 110});
    EXPECT_EQ(m_pane.m_nSelected, selected);
    std::vector<int> seen;
    for (int i = 0; i < 9; ++i)
    {
        gf::testing::AdvanceClock(clock, 15);
        seen.push_back(m_pane.m_nScroll);
    }
    // There is one value for each 15 ms tick, read off the pane's timer.
    EXPECT_EQ(seen, (std::vector<int>{71, 50, 35, 25, 17, 12, 8, 5, 0}));

    // Past the far end each tick closes a fifth of the gap, then snaps.
    const int end = m_pane.m_nMinScroll;
    m_pane.m_nScroll = end - 50;
    Paint();
    seen.clear();
    for (int i = 0; i < 11; ++i)
    {
        gf::testing::AdvanceClock(clock, 15);
        seen.push_back(m_pane.m_nScroll - end);
    }
    ASSERT_EQ(end, -92);
    // The values fit a gap cut to four fifths with truncation toward zero: -32 × 4/5 = -25.6 gives
    // -25, and -5 × 4/5 = -4. From -4 it snaps to 0.
    EXPECT_EQ(seen, (std::vector<int>{-40, -32, -25, -20, -16, -12, -9, -7, -5, -4, 0}));
}

TEST_F(PathPane, AListShorterThanThePaneRestsWithNoTimer)
{
    gf::ManualClock& clock = m_clock;
    CreateWindow(400);
    m_pane.SelectPath(H("a"));
    Paint();
    // A positive far end means all the rows fit within the 400 pixels. The streamed text is only
    // printed if the assertion fails.
    ASSERT_GT(m_pane.m_nMinScroll, 0) << "the rows fill the pane";
    // Settled at the top: nothing left to animate, so no timer wakes the pane.
    EXPECT_FALSE(::KillTimer(m_pane.m_hWnd, 1));

    // Pulled down past the top, it springs back to 0 and rests there.
    m_pane.m_nScroll = 40;
    Paint();
    // That is twelve ticks of 15 ms each.
    gf::testing::AdvanceClock(clock, 15 * 12);
    EXPECT_EQ(m_pane.m_nScroll, 0);
    EXPECT_FALSE(::KillTimer(m_pane.m_hWnd, 1));
}
