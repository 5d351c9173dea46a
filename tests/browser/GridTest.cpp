// The browser window: layout, scrolling and its spring-back, keys, mouse, the
// favourites bar's animations and the notifications to the parent.
#include "BrowserFixture.h"

#include "FileContents.h"
#include "platform/base/Time.h"
#include "platform/ui/Controls.h"

#include <chrono>
#include <filesystem>

using browsertest::Touch;

namespace
{
class BrowserGrid : public browsertest::BrowserWindow
{
protected:
    void AddEntries(int n)
    {
        for (int i = 0; i < n; ++i)
            B().AddEntry(CString::FromUtf8("/nowhere/f" + std::to_string(i) + ".png"), FALSE);
        Paint();
    }
    // Types a key over the browser; returns whether the browser took it.
    BOOL Type(UINT vk)
    {
        MSG msg{};
        msg.hwnd = B().m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        return B().PreTranslateMessage(&msg);
    }
    void ListWork(int files)
    {
        for (int i = 0; i < files; ++i)
            browsertest::WritePicture(WorkPath("p" + std::to_string(i) + ".png"), 8, 6, RGB(200, 30, 30));
        std::filesystem::create_directories(Work() + "/sub");
        B().OpenFolder(CString::FromUtf8(Work()), FALSE);
        Paint();
    }
};
} // namespace

TEST_F(BrowserGrid, ColumnsCellsAndThumbnailBoxFollowTheWidth)
{
    struct Case
    {
        int width, columns, cell, thumbW, thumbH, row;
    };
    for (const Case& c : {Case{1600, 8, 198, 188, 128, 148}, Case{150, 1, 140, 130, 85, 105},
                          Case{310, 2, 150, 140, 92, 112}, Case{620, 4, 152, 142, 94, 114}})
    {
        SCOPED_TRACE(c.width);
        Resize(c.width, 300);
        EXPECT_EQ(B().m_nColumns, c.columns);
        EXPECT_EQ(B().CellWidth(), c.cell);
        EXPECT_EQ(B().Pool().m_nThumbW.load(), c.thumbW);
        EXPECT_EQ(B().Pool().m_nThumbH.load(), c.thumbH);
        EXPECT_EQ(B().RowHeight(), c.row);
    }
}

TEST_F(BrowserGrid, NineEntriesInFourColumnsMakeThreeRows)
{
    AddEntries(9);
    EXPECT_EQ(B().m_nMinScroll, 400 - 3 * 114);
    B().m_arrFavorites.Add(CString(u"/fav"));
    Paint();
    EXPECT_EQ(B().m_nMinScroll, 400 - 3 * 114 - 16);
    // An empty list still counts one row.
    B().ClearEntries();
    B().m_arrFavorites.RemoveAll();
    Paint();
    EXPECT_EQ(B().m_nMinScroll, 400 - 114);
}

TEST_F(BrowserGrid, HomeOvershootsOneRowAndSpringsBack)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    AddEntries(40);
    B().ScrollHome();
    EXPECT_EQ(B().m_nScroll, 114);
    std::vector<int> seen;
    for (int i = 0; i < 10; ++i)
    {
        gf::testing::AdvanceClock(clock, 15);
        seen.push_back(B().m_nScroll);
    }
    EXPECT_EQ(seen, (std::vector<int>{81, 57, 40, 28, 20, 14, 10, 7, 5, 0}));
    gf::testing::AdvanceClock(clock, 100);
    EXPECT_EQ(B().m_nScroll, 0);
}

TEST_F(BrowserGrid, AGridThatFitsKeepsNoTimerRunning)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    AddEntries(3);
    EXPECT_GT(B().m_nMinScroll, 0);
    EXPECT_EQ(B().m_nTimerPeriod, 0u);
    // Home overshoots and springs back, then the timer stops.
    B().ScrollHome();
    gf::testing::AdvanceClock(clock, 15 * 12);
    EXPECT_EQ(B().m_nScroll, 0);
    EXPECT_EQ(B().m_nTimerPeriod, 0u);
}

TEST_F(BrowserGrid, EndOvershootsOneRowAndSpringsBackToTheLowestOffset)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    AddEntries(40);
    const int lowest = 400 - 10 * 114;
    EXPECT_EQ(B().m_nMinScroll, lowest);
    B().ScrollEnd();
    EXPECT_EQ(B().m_nScroll, lowest - 114);
    gf::testing::AdvanceClock(clock, 15);
    EXPECT_EQ(B().m_nScroll, static_cast<int>((lowest - 114) + 114 * 0.2));
    gf::testing::AdvanceClock(clock, 15 * 40);
    EXPECT_EQ(B().m_nScroll, lowest);
}

TEST_F(BrowserGrid, PagesMoveByWholeScreensOfRows)
{
    AddEntries(80);
    B().PageDown();
    EXPECT_EQ(B().m_nScroll, -3 * 114);
    B().PageDown();
    EXPECT_EQ(B().m_nScroll, -6 * 114);
    B().PageUp();
    EXPECT_EQ(B().m_nScroll, -3 * 114);
}

TEST_F(BrowserGrid, TheWheelMovesFortyPixelsWhateverTheDelta)
{
    AddEntries(40);
    B().m_nScroll = -200;
    struct Step
    {
        short delta;
        int scroll;
    };
    for (const Step& s : {Step{360, -160}, Step{120, -120}, Step{-360, -160}, Step{-1, -200}})
    {
        EXPECT_TRUE(B().ScrollByWheel(s.delta));
        EXPECT_EQ(B().m_nScroll, s.scroll);
    }
    B().m_nScroll = -20;
    B().ScrollByWheel(120);
    EXPECT_EQ(B().m_nScroll, 0);
    B().m_nScroll = B().m_nMinScroll + 10;
    B().ScrollByWheel(-120);
    EXPECT_EQ(B().m_nScroll, B().m_nMinScroll);
    CMultipleSelectorBrowser windowless;
    EXPECT_FALSE(windowless.ScrollByWheel(120));
}

TEST_F(BrowserGrid, DraggingPastTheTopShrinksBackByFiveSevenths)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    AddEntries(40);
    gf::testing::MouseDown(B(), POINT{50, 100});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(B(), POINT{50, 102});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_nScroll, 0); // within 4 pixels: still a click
    gf::testing::MouseMove(B(), POINT{50, 160});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_nScroll, 60);
    EXPECT_EQ(B().m_nSelected, -1);
    // No spring-back while the button is held.
    gf::testing::AdvanceClock(clock, 45);
    EXPECT_EQ(B().m_nScroll, 60);
    gf::testing::MouseUp(B(), POINT{50, 160});
    gf::testing::RunUntilIdle();
    gf::testing::AdvanceClock(clock, 15);
    EXPECT_EQ(B().m_nScroll, 42);
}

TEST_F(BrowserGrid, TheScrollBarJumpsAndDragsItsThumb)
{
    AddEntries(40); // 10 rows of 114 in 400 pixels: the lowest offset is -740
    ASSERT_EQ(B().m_nMinScroll, -740);
    gf::testing::MouseMove(B(), POINT{615, 300});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(B().m_bBarHot);
    EXPECT_EQ(B().m_nHot, -1);
    // A press on the track below the thumb brings the thumb's centre there.
    gf::testing::Click(B(), POINT{615, 390});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_nScroll, -740);
    EXPECT_EQ(B().m_rcThumb.top, 381);
    EXPECT_EQ(B().m_rcThumb.bottom, 400);
    // Dragged by the thumb, 5 pixels above its centre.
    gf::testing::ResetInput();
    gf::testing::MouseDown(B(), POINT{615, 385});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_nThumbGrab, 5);
    gf::testing::MouseMove(B(), POINT{615, 200});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_nScroll, static_cast<int>(195.0 / 380 * -740));
    gf::testing::MouseUp(B(), POINT{615, 200});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(B().m_bThumbDrag);
}

TEST_F(BrowserGrid, HitTestFollowsTheScrolledGrid)
{
    AddEntries(20);
    EXPECT_EQ(B().HitTest(POINT{10, 10}), 0);
    EXPECT_EQ(B().HitTest(POINT{160, 120}), 5);
    EXPECT_EQ(B().HitTest(POINT{615, 10}), 3); // the scroll bar strip belongs to the last column
    B().m_nScroll = -114;
    EXPECT_EQ(B().HitTest(POINT{10, 10}), 4);
}

TEST_F(BrowserGrid, TypingOverTheBrowserSearches)
{
    ListWork(3);
    Touch(Work() + "/late.png"); // not listed until a search re-lists the folder
    gf::testing::MouseMove(B(), POINT{100, 100});
    gf::testing::RunUntilIdle();
    const int listed = B().GetEntryCount();
    // Keys that do not type the search go on, and nothing is re-listed.
    for (UINT vk : {UINT(VK_DOWN), UINT(VK_RETURN), UINT(VK_TAB), UINT(VK_BACK), UINT(VK_ESCAPE)})
        EXPECT_FALSE(Type(vk)) << vk;
    EXPECT_EQ(B().GetEntryCount(), listed);

    EXPECT_TRUE(Type('P'));
    EXPECT_TRUE(Type('1'));
    EXPECT_EQ(B().m_strSearch, CString(u"p1"));
    EXPECT_EQ(browsertest::EntryPaths(B()), (std::vector<std::string>{Work() + "/p1.png"}));
    const gf::Pixels px = Paint();
    EXPECT_EQ(px.At(2, 3), COLORREF(0x645550)); // the search bar's strip
    EXPECT_TRUE(Type(VK_BACK));
    EXPECT_EQ(B().m_strSearch, CString(u"p"));
    EXPECT_TRUE(Type(VK_ESCAPE));
    EXPECT_TRUE(B().m_strSearch.IsEmpty());
    EXPECT_EQ(B().GetEntryCount(), listed + 1);

    for (UINT vk : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'})
        Type(vk);
    EXPECT_EQ(B().m_strSearch, CString(u"abcdefghijk"));

    // A click selects the text: the next key replaces it.
    gf::testing::Click(B(), POINT{100, 200});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(Type('X'));
    EXPECT_EQ(B().m_strSearch, CString(u"x"));

    // With the cursor elsewhere the browser takes no key.
    gf::testing::MouseMove(m_host, POINT{680, 460});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(Type('Q'));
    EXPECT_EQ(B().m_strSearch, CString(u"x"));
}

TEST_F(BrowserGrid, ADoubleClickOnAFileNotifiesTheParentWithItsIndex)
{
    // The two clicks are one double-click however long the machine takes between them.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    ListWork(2); // .., sub, p0.png, p1.png
    m_host.scrolls.clear();
    const POINT onFile{2 * 152 + 40, 40};
    gf::testing::Click(B(), onFile);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(m_host.scrolls.empty());
    EXPECT_EQ(B().GetSelectedIndex(), 2);
    gf::testing::Click(B(), onFile);
    gf::testing::RunUntilIdle();
    ASSERT_EQ(m_host.scrolls.size(), 1u);
    EXPECT_EQ(LOWORD(m_host.scrolls[0].first), SB_ENDSCROLL);
    EXPECT_EQ(HIWORD(m_host.scrolls[0].first), 2);
    EXPECT_EQ(m_host.scrolls[0].second, reinterpret_cast<LPARAM>(B().m_hWnd));
    EXPECT_TRUE(B().m_bOpenedByDblClk);
    EXPECT_EQ(B().m_strFolder, CString::FromUtf8(Work() + "/"));
    // The next press clears the flag.
    gf::testing::AdvanceClock(clock, GetDoubleClickTime() + 1);
    gf::testing::Click(B(), POINT{40, 300});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(B().m_bOpenedByDblClk);
}

TEST_F(BrowserGrid, ADoubleClickOnAFolderOpensIt)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    ListWork(1);
    const POINT onSub{152 + 40, 40};
    gf::testing::Click(B(), onSub);
    gf::testing::Click(B(), onSub);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_strFolder, CString::FromUtf8(Work() + "/sub/"));
    EXPECT_EQ(B().GetSelectedIndex(), -1);
}

TEST_F(BrowserGrid, AListingWithAnOutputPostsThePositionCodeEvenForAMissingFolder)
{
    CStringArray files;
    B().m_pFilesOut = &files;
    m_host.scrolls.clear();
    B().OpenFolder(CString::FromUtf8(Work() + "/missing"), FALSE);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(browsertest::EntryPaths(B()), (std::vector<std::string>{Work() + "/missing/.."}));
    ASSERT_EQ(m_host.scrolls.size(), 1u);
    EXPECT_EQ(m_host.scrolls[0].first, WPARAM(SB_THUMBPOSITION));
}

TEST_F(BrowserGrid, ARightClickOnAFileOpensThePreviewAndAnyClickClosesIt)
{
    browsertest::WritePicture(WorkPath("big.png"), 400, 300, RGB(10, 200, 10));
    B().OpenFolder(CString::FromUtf8(Work()), FALSE); // .., big.png
    Paint();
    gf::testing::Click(B(), POINT{40, 40}, VK_RBUTTON); // the up entry: a folder
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(B().m_imgPreview.IsEmpty());
    gf::testing::Click(B(), POINT{152 + 40, 40}, VK_RBUTTON);
    gf::testing::RunUntilIdle();
    ASSERT_FALSE(B().m_imgPreview.IsEmpty());
    // Fitted into the client area less 60 pixels each side (500 x 280).
    EXPECT_EQ(B().m_imgPreview.m_nWidth, 373);
    EXPECT_EQ(B().m_imgPreview.m_nHeight, 280);
    EXPECT_EQ(B().m_strPreviewStatus, CString::FromUtf8(Work() + "/big.png (400x300)"));
    const gf::Pixels px = Paint();
    EXPECT_EQ(px.At(305, 200), RGB(10, 200, 10));
    gf::testing::Click(B(), POINT{5, 5});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(B().m_imgPreview.IsEmpty());
    gf::testing::Click(B(), POINT{152 + 40, 40}, VK_RBUTTON);
    gf::testing::Click(B(), POINT{5, 300}, VK_RBUTTON);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(B().m_imgPreview.IsEmpty());

    // A window narrower than 300 pixels leaves no room for a preview.
    Resize(299, 400);
    B().TogglePreview(1);
    EXPECT_TRUE(B().m_imgPreview.IsEmpty());
    Resize(300, 400);
    B().TogglePreview(1);
    EXPECT_FALSE(B().m_imgPreview.IsEmpty());
}

TEST_F(BrowserGrid, AReducedJpegPreviewNamesTheFileSize)
{
    browsertest::WritePicture(WorkPath("photo.jpg"), 2400, 1600, RGB(30, 60, 200), IMAGEFILE_JPG);
    B().OpenFolder(CString::FromUtf8(Work()), FALSE); // .., photo.jpg
    B().TogglePreview(1);
    ASSERT_FALSE(B().m_imgPreview.IsEmpty());
    // Decoded at a reduced scale, then fitted into 500 x 280.
    EXPECT_EQ(B().m_imgPreview.m_nWidth, 420);
    EXPECT_EQ(B().m_imgPreview.m_nHeight, 280);
    EXPECT_EQ(B().m_strPreviewStatus, CString::FromUtf8(Work() + "/photo.jpg (2400x1600)"));
}

TEST_F(BrowserGrid, AnExistingFavouriteBlinksItsStar)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    B().LoadIcons();
    B().AddFavorite(CString(u"/photos"), POINT{0, 0});
    // The fly-in (its own test follows it frame by frame) is over at once.
    B().m_nFlyIn = 0;
    gf::testing::AdvanceClock(clock, 35);
    EXPECT_EQ(B().m_nTimerPeriod, 0u) << "nothing moves any more";
    B().AddFavorite(CString(u"/photos"), POINT{0, 0});
    EXPECT_EQ(B().m_nBlinkCountdown, 10);
    gf::testing::AdvanceClock(clock, 100);
    EXPECT_EQ(B().m_nBlinkCountdown, 9);
    gf::testing::AdvanceClock(clock, 200);
    EXPECT_EQ(B().m_nBlinkCountdown, 8);
    gf::testing::AdvanceClock(clock, 200 * 8);
    EXPECT_EQ(B().m_nBlinkCountdown, 0);
    EXPECT_EQ(B().m_nBlinkIndex, -1);
    B().StopLoader();
}

TEST_F(BrowserGrid, ANewFavouriteFliesInFromThePointGiven)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    B().AddFavorite(CString(u"/photos"), POINT{200, 100});
    EXPECT_EQ(B().m_nFlyIn, 400);
    EXPECT_EQ(B().m_ptFlyFrom.x, 200);
    Paint();
    gf::testing::AdvanceClock(clock, 35);
    EXPECT_EQ(B().m_nFlyIn, static_cast<int>(400 * 0.8695652173913044));
}

TEST_F(BrowserGrid, ARightClickOnALabelSlidesItDownAndRemovesIt)
{
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    B().AddFavorite(CString(u"/one"), POINT{0, 0});
    B().AddFavorite(CString(u"/two"), POINT{0, 0});
    // The fly-in (its own test follows it frame by frame) is over at once.
    B().m_nFlyIn = 0;
    gf::testing::AdvanceClock(clock, 35);
    gf::testing::Click(B(), POINT{85, 395}, VK_RBUTTON); // the second label
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_nRemoveIndex, 1);
    EXPECT_EQ(B().m_nRemoveCountdown, 16);
    gf::testing::AdvanceClock(clock, 200);
    EXPECT_EQ(B().m_nRemoveCountdown, 15);
    gf::testing::AdvanceClock(clock, 35 * 15);
    ASSERT_EQ(B().m_arrFavorites.GetSize(), 1);
    EXPECT_EQ(B().m_arrFavorites[0], CString(u"/one"));
    auto reread = MakeBrowser();
    EXPECT_EQ(reread->m_arrFavorites.GetSize(), 1);
}

TEST_F(BrowserGrid, AClickOnAFavouriteOpensIt)
{
    // The fly-in stands still: the click needs no frame of it.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    std::filesystem::create_directories(Work() + "/fav");
    B().AddFavorite(CString::FromUtf8(Work() + "/fav"), POINT{0, 0});
    Paint();
    gf::testing::Click(B(), POINT{20, 395});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(B().m_strFolder, CString::FromUtf8(Work() + "/fav/"));
}

TEST_F(BrowserGrid, CellsShowFolderPicturesAndTheBusyPictureUntilLoaded)
{
    B().LoadIcons();
    B().StopLoader(); // nothing is decoded: the cells keep the busy picture
    ListWork(1);      // .., sub, p0.png
    const gf::Pixels px = Paint();
    // A file cell without its thumbnail yet: the dark inset with the busy ring.
    EXPECT_EQ(px.At(2 * 152 + 8, 10), COLORREF(0x101010));
    // The folder picture of "sub" stands in the middle of its cell.
    EXPECT_NE(px.At(152 + 76, 57), px.At(152 + 3, 57));
    EXPECT_EQ(B().Pool().Find(CString::FromUtf8(Work() + "/p0.png")), 0);
    EXPECT_TRUE(B().Pool().GetAt(0).m_bWanted.load());
}

TEST_F(BrowserGrid, DestroyingTheWindowEndsTheLoaderInTime)
{
    ListWork(3);
    B().LoadIcons();
    ASSERT_NE(B().m_hThread.load(), nullptr);
    gf::testing::ClearBeeps();
    B().DestroyWindow();
    EXPECT_EQ(B().m_hThread.load(), nullptr);
    // A loader that missed the 3 s limit would have been abandoned with three beeps.
    EXPECT_TRUE(gf::testing::Beeps().empty());
}
