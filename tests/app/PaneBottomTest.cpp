// The Quick Access pane: lists handed over before and after its window exists,
// a changed folder, the wheel while hidden, and a click that loads the main image.

#include "app/PaneBottom.h"

#include "document/GlowFurnaceDoc.h"
#include "imaging/ISImageEx.h"
#include "platform/files/Profile.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"

#include "EnvVar.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The pane object exists from the start, but its window only after Open, so a test can hand it
// lists before the window is created.
class PaneBottomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile store is reset on both sides of every test so settings written by one test
        // do not reach the next.
        gf::ResetProfileStore();
        gf::res::InstallResources();
        gf::testing::ResetInput();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 200}, nullptr, 0));
    }
    void TearDown() override
    {
        // The pane is destroyed before its parent frame.
        pane.reset();
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
        gf::ResetProfileStore();
    }
    void Open()
    {
        ASSERT_TRUE(pane->Create(&frame));
        // 600 by 75 is the size the strip's width and click positions are checked against.
        pane->MoveWindow(0, 0, 600, 75, TRUE);
        pane->ShowWindow(SW_SHOW);
        gf::testing::RunUntilIdle();
    }
    static CStringArray List(std::initializer_list<const char16_t*> paths)
    {
        CStringArray out;
        for (const char16_t* p : paths)
            out.Add(CString(p));
        return out;
    }
    // The strip's files as UTF-8 strings, for direct comparison with literals.
    std::vector<std::string> StripFiles() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < pane->m_wndStrip.GetFileCount(); ++i)
            out.push_back(pane->m_wndStrip.m_arrFiles[i].ToUtf8());
        return out;
    }

    TempDir dir;
    // Members are initialised in declaration order, so dir exists before its path is used for
    // XDG_CONFIG_HOME.
    EnvVar config{"XDG_CONFIG_HOME", dir.Path() + "/config"};
    CWnd frame;
    std::unique_ptr<CPaneBottom> pane = std::make_unique<CPaneBottom>();
};
} // namespace

// Of two lists handed over before the window exists only the second appears; the strip allows
// dragging out and fills the pane's 600-pixel client width.
TEST_F(PaneBottomTest, OnlyTheLatestListHandedOverEarlyIsShown)
{
    pane->SetFileList(List({u"/a/1.png", u"/a/2.png"}), TRUE);
    pane->SetFileList(List({u"/b/3.png"}), TRUE);
    Open();
    EXPECT_EQ(StripFiles(), (std::vector<std::string>{"/b/3.png"}));
    EXPECT_EQ(pane->m_wndStrip.m_bDragOut, 1);
    RECT strip;
    pane->m_wndStrip.GetClientRect(&strip);
    EXPECT_EQ(strip.right, 600) << "the strip covers the pane's client area";
}

// A list marked as a changed folder resets selection to -1 and scroll to 0; one marked unchanged
// keeps them, here 12 and -700.
TEST_F(PaneBottomTest, AChangedFolderClearsSelectionAndScrollAndAnUnchangedOneKeepsThem)
{
    Open();
    CStringArray many;
    for (int i = 0; i < 20; ++i)
        many.Add(CString::FromUtf8("/a/" + std::to_string(i) + ".png"));
    pane->SetFileList(many, TRUE);
    pane->m_wndStrip.m_nSelected = 12;
    pane->m_wndStrip.m_nScroll = -700;
    pane->SetFileList(many, FALSE);
    EXPECT_EQ(pane->m_wndStrip.m_nSelected, 12);
    EXPECT_EQ(pane->m_wndStrip.m_nScroll, -700);
    pane->SetFileList(many, TRUE);
    EXPECT_EQ(pane->m_wndStrip.m_nSelected, -1);
    EXPECT_EQ(pane->m_wndStrip.m_nScroll, 0);
}

// The pane takes the wheel only when its window exists and is visible, and a downward notch of
// -120 scrolls the strip backward; a new list ends the busy state.
TEST_F(PaneBottomTest, TheWheelIsTakenOnlyWhileThePaneIsShownAndBusyEndsOnRefresh)
{
    // At first these are only coordinates; after Open they are converted from strip client
    // coordinates to screen coordinates.
    POINT screen{100, 30};
    EXPECT_EQ(pane->HandleMouseWheel(0, -120, screen), 0) << "no window";
    Open();
    CStringArray many;
    for (int i = 0; i < 20; ++i)
        many.Add(CString::FromUtf8("/a/" + std::to_string(i) + ".png"));
    pane->SetFileList(many, TRUE);
    ::ClientToScreen(pane->m_wndStrip.m_hWnd, &screen);
    pane->ShowWindow(SW_HIDE);
    EXPECT_EQ(pane->HandleMouseWheel(0, -120, screen), 0);
    EXPECT_EQ(pane->m_wndStrip.m_nScroll, 0);
    pane->ShowWindow(SW_SHOW);
    EXPECT_EQ(pane->HandleMouseWheel(0, -120, screen), 1);
    EXPECT_LT(pane->m_wndStrip.m_nScroll, 0);

    // The frame's route: the wheel as a message to the pane.
    const int before = pane->m_wndStrip.m_nScroll;
    // WM_MOUSEWHEEL carries the wheel delta in the high word of wParam and the screen position in
    // lParam.
    pane->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(screen.x, screen.y));
    EXPECT_LT(pane->m_wndStrip.m_nScroll, before);

    pane->SetBusy(TRUE);
    EXPECT_EQ(pane->m_wndStrip.m_bBusy, 1);
    // A list marked unchanged still clears the busy state.
    pane->SetFileList(many, FALSE);
    EXPECT_EQ(pane->m_wndStrip.m_bBusy, 0);
}

// A thumbnail click loads its file as the document's main image; a name given in different letter
// case still selects the matching entry.
TEST_F(PaneBottomTest, AClickOnAThumbnailLoadsItAsTheMainImage)
{
    const CString photo = CString::FromUtf8(dir.Path() + "/photo.png");
    CISImageEx image;
    // A real 40 by 30 PNG is written so loading it can succeed.
    ASSERT_EQ(image.Create(40, 30, 24), 0);
    ASSERT_EQ(image.Save(photo, IMAGEFILE_PNG), 0);
    CGlowFurnaceDoc doc;
    doc.OnNewDocument();
    pane->SetDocument(&doc);
    Open();
    CStringArray files;
    files.Add(CString(u"/nowhere/other.png"));
    files.Add(photo);
    pane->SetFileList(files, TRUE);
    pane->SelectByName(CString(u"/NOWHERE/other.png"));
    EXPECT_EQ(pane->m_wndStrip.m_nSelected, 0);
    // The point (150, 30) falls on the second thumbnail, the real photo, not the selected missing
    // file.
    gf::testing::Click(pane->m_wndStrip.m_hWnd, POINT{150, 30});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(doc.m_strMainImagePath, photo);
    // The pane goes before the local document it was given.
    pane.reset();
}
