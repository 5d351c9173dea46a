// The main frame's client splitter: its height from the "splitter" setting, written back on close
// only while both rows are shown.
#include "app/MainFrame.h"
#include "platform/files/Profile.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// The cases expect a stored value of zero or below to become 312, and any other value to be held
// between 100 and the client height less 80. For example, 50 rises to 100 and 900 falls to 800 −
// 80 = 720. With a 300 client, even the default 312 falls to 220.
TEST(MainFrameSplitter, StoredHeightIsMendedAndKeptInsideTheClient)
{
    const struct
    {
        int stored, client, height;
    } cases[] = {{0, 800, 312}, {-20, 800, 312}, {50, 800, 100}, {99, 800, 100}, {100, 800, 100},
                 {400, 800, 400}, {700, 800, 700}, {721, 800, 720}, {900, 800, 720}, {312, 300, 220}};
    for (const auto& c : cases)
        EXPECT_EQ(CMainFrame::SplitterHeight(c.stored, c.client), c.height) << c.stored << " " << c.client;
}

TEST(MainFrameSplitter, TheSettingIsReadAtStartAndNotWrittenWhileARowIsHidden)
{
    TempDir dir;
    // Points XDG_CONFIG_HOME at the temporary directory before the store is reset, so the settings
    // written below start from an empty profile.
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
    gf::ResetProfileStore();
    gf::res::InstallResources();
    WriteProfileInt(u"Frame", u"Status", SW_SHOWNORMAL);
    WriteProfileInt(u"Frame", u"Top", 0);
    WriteProfileInt(u"Frame", u"Left", 0);
    WriteProfileInt(u"Frame", u"Bottom", 700);
    WriteProfileInt(u"Frame", u"Right", 1000);
    // Lets the close finish, then removes the WM_QUIT it leaves queued, so that message cannot end
    // the next pass's loop.
    auto drain = [] {
        gf::testing::RunUntilIdle();
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    };
    for (const bool hide : {true, false})
    {
        WriteProfileInt(u"Settings", u"splitter", 50);
        CMainFrame frame;
        ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
        gf::testing::RunUntilIdle();
        int height = 0, minimum = 0;
        frame.GetSplitter().GetRowInfo(0, height, minimum);
        EXPECT_EQ(height, 100) << "a stored 50 gives 100";
        if (hide)
            frame.GetSplitter().HideRow(1);
        frame.SendMessage(WM_CLOSE);
        drain();
        // With row 1 hidden, the stored 50 is left as it was. With both rows shown, the mended 100
        // is written back.
        EXPECT_EQ(GetProfileInt(u"Settings", u"splitter", -1), hide ? 50u : 100u) << hide;
    }
    gf::ResetProfileStore();
}
