// Every Tab stop of the program's dialogs shows that it has the focus: its pixels
// with the focus differ from its pixels without it.
#include "ThemedDialog.h"

#include "platform/ui/FileDialog.h"
#include "tests/support/DrivenDialog.h"
#include "tests/support/TempDir.h"

TEST(TabStopFocus, EveryTabStopOfTheProgramsDialogsShowsTheFocus)
{
    gf::testing::ResetInput();
    // The program's own templates on the themed base.
    const themed::Walked walked = themed::WalkTabStops(
        themed::kProgramDialogs,
        [](themed::PressRecorder& dlg, HWND h)
        {
            EXPECT_TRUE(gf::testing::ShowsTheFocus(dlg, h, [&] { gf::testing::TabOnto(dlg, h); }));
            return true;
        });
    EXPECT_EQ(walked.dialogs, static_cast<int>(themed::kProgramDialogs.size()));
    EXPECT_GT(walked.stops, 15);

    // The file dialogs, opening and saving, walked from inside their modal loop.
    TempDir dir;
    const std::u16string folder = gf::Utf8ToUtf16(dir.Path());
    for (const BOOL open : {TRUE, FALSE})
    {
        SCOPED_TRACE(open ? "open" : "save");
        gf::testing::DrivenDialog<CFileDialog> dlg(open, u"*.flow", u"*.flow", 0,
                                                   u"Flow (*.flow)|*.flow|All (*.*)|*.*||");
        dlg.m_ofn.lpstrInitialDir = folder.c_str();
        int stops = 0;
        dlg.steps = {[&](HWND d) { stops = gf::testing::ExpectEveryTabStopShowsTheFocus(d); },
                     [](HWND d) { ::EndDialog(d, IDCANCEL); }};
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(stops, 6) << "name, type, the two buttons, the list and Up";
    }
}
