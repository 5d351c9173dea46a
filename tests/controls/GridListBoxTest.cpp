/*
 * Checks the owner-drawn grid list of file rows inside a dialog built from a template. Rows are 18
 * pixels high, green when their file was found and red when it is missing, with darker shades when
 * selected. Long paths are shortened, and only rows with a new path are reported as replacements.
 * Clicking a row's status or browse cell opens a modal file dialog. A thread timer armed just
 * before the click runs AnswerFileDialog inside that dialog's loop, where it records what the
 * dialog showed in g_fileAnswer and cancels it or answers it with a path.
 */
#include "ThemedDialog.h"

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/FileDialog.h"
#include "resources/Menus.h"
#include "tests/support/TempDir.h"
#include "ui/controls/GridListBox.h"
#include "ui/controls/Palette.h"

#include <fstream>
#include <string>

namespace
{
constexpr COLORREF kGridGood = RGB(228, 255, 224), kGridGoodSelected = RGB(182, 231, 175);
constexpr COLORREF kGridBad = RGB(255, 224, 224), kGridBadSelected = RGB(231, 175, 187);
constexpr COLORREF kGridLine = RGB(128, 128, 128);
// X positions follow the column widths: an 18-pixel mark column, a 400-pixel path column and a
// 200-pixel status column, so the status point is 608 and the browse point 620, two pixels into
// the browse cell.
constexpr int kGridStatusX = 18 + 400 + 190; // right in the status column, clear of its text
constexpr int kGridBrowseX = 18 + 400 + 200 + 2;
// The list control's ID in the template, used to find the window to subclass.
constexpr int kGridList = 60;

// What the file dialog looked like when it opened, and the path the test answers with.
struct FileAnswer
{
    int opened = 0;
    std::u16string title;
    std::u16string firstType;
    int types = 0;
    std::u16string choose; // empty: cancel
};
// Global because a timer callback receives no context from the test.
FileAnswer g_fileAnswer;

// Runs inside the file dialog's modal loop: records it and answers.
void AnswerFileDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer keeps firing every 5 ms until the active window carries the file dialog's title.
    HWND dlg = GetActiveWindow();
    const std::u16string title = gf::ui::detail::TextOf(dlg);
    if (title != u"Open Replacement File")
        return; // not open yet
    // Killing the timer here answers the dialog once only.
    KillTimer(nullptr, id);
    ++g_fileAnswer.opened;
    g_fileAnswer.title = title;
    HWND types = GetDlgItem(dlg, GF_FILE_TYPE);
    // The type combo's entry count and its first entry are recorded for the test.
    g_fileAnswer.types = static_cast<int>(SendMessage(types, CB_GETCOUNT, 0, 0));
    char16_t first[128] = {};
    SendMessage(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    g_fileAnswer.firstType = first;
    // An empty chosen path means cancel, done with Escape.
    if (g_fileAnswer.choose.empty())
    {
        gf::testing::PressKey(VK_ESCAPE);
        return;
    }
    // The path goes into the name field, and that field gets the focus so Return confirms it.
    SetDlgItemText(dlg, GF_FILE_NAME, g_fileAnswer.choose.c_str());
    SetFocus(GetDlgItem(dlg, GF_FILE_NAME));
    gf::testing::PressKey(VK_RETURN);
}

class GridListBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        gf::res::InstallResources();
        // Cleared for each test, so one test's answers never leak into the next.
        g_fileAnswer = FileAnswer{};
        ASSERT_TRUE(m_dlg.CreateIndirect(&m_template));
        ASSERT_TRUE(m_list.SubclassWindow(GetDlgItem(m_dlg, kGridList)));
        // Row 0 is found and row 1 is missing, with no replacement path for either.
        m_list.AddItem(1, u"/images/found.png", u"");
        m_list.AddItem(0, u"/images/missing.png", u"");
        Paint();
    }
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    gf::Pixels Paint()
    {
        // Invalidating and pumping messages makes the paint run before the window's pixels are
        // captured.
        m_list.Invalidate();
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(m_list);
    }
    // Clicks a row's cell with the file dialog answered from its own loop.
    void ClickCell(int row, int x)
    {
        // The timer must exist before the click, because the click enters the file dialog's modal
        // loop and returns only after the dialog closes.
        SetTimer(nullptr, 0, 5, &AnswerFileDialog);
        gf::testing::ResetInput();
        // Clicks land at the middle of the row: row × 18 + 9.
        gf::testing::Click(m_list, POINT{x, row * 18 + 9});
        gf::testing::RunUntilIdle();
    }

    DialogTemplate m_template{
        WS_POPUP | WS_VISIBLE, 0, 0, 0, 460, 120, u"", u"MS Sans Serif", 8,
        {{u"ListBox", kGridList, u"", themed::kChild | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0, 0, 0, 450, 100}}};
    themed::RecordingDlg m_dlg{&m_template};
    CGridListBox m_list;
};

TEST_F(GridListBox, RowsAreEighteenPixelsWithTheMarksOfTheirState)
{
    EXPECT_EQ(SendMessage(m_list, LB_GETITEMHEIGHT, 0, 0), 18);
    EXPECT_EQ(m_list.m_bImagesReady, 1);
    EXPECT_EQ(m_list.m_images.GetImageCount(), 3);
    const gf::Pixels px = Paint();
    // Needs more than 640 pixels so the browse cell at 620 is on screen.
    ASSERT_GT(px.width, 640);
    EXPECT_EQ(px.At(kGridStatusX, 9), kGridGood);
    EXPECT_EQ(m_list.CellText(0, 1), u"/images/found.png");
    EXPECT_EQ(m_list.CellText(0, 2), u"File OK");
    EXPECT_EQ(px.At(kGridStatusX, 18 + 9), kGridBad);
    EXPECT_EQ(m_list.CellText(1, 2), u"File Missing...");
    EXPECT_EQ(px.At(3, 9), RGB(0x20, 0xA0, 0x40)) << "the found mark, image 0";
    EXPECT_EQ(px.At(4, 18 + 5), RGB(0xD0, 0x28, 0x28)) << "the missing mark, image 1";
    EXPECT_EQ(px.At(18, 5), kGridLine) << "a column's right edge";
    // Row 17 is each row's last pixel row, drawn as a grid line.
    EXPECT_EQ(px.At(300, 17), kGridLine) << "the row's last pixel row";
    EXPECT_EQ(px.At(kGridBrowseX, 2), RGB(177, 179, 187)) << "the browse cell";
    EXPECT_EQ(px.At(px.width - 2, 9), gf::theme::kField) << "right of the browse cell";
    EXPECT_EQ(px.At(300, 18 * 3), gf::theme::kField) << "below the rows";
    EXPECT_EQ(px.At(18, 18 * 3), kGridLine) << "the grid runs on below the rows";
}

TEST_F(GridListBox, SelectedRowsTakeTheirDarkerColours)
{
    m_list.SetCurSel(0);
    gf::Pixels px = Paint();
    EXPECT_EQ(px.At(kGridStatusX, 9), kGridGoodSelected);
    EXPECT_EQ(px.At(kGridBrowseX, 2), RGB(155, 187, 158));
    m_list.SetCurSel(1);
    px = Paint();
    EXPECT_EQ(px.At(kGridStatusX, 18 + 9), kGridBadSelected);
    EXPECT_EQ(px.At(kGridBrowseX, 18 + 2), RGB(187, 163, 171));
    // Selecting row 1 returns row 0 to its normal green.
    EXPECT_EQ(px.At(kGridStatusX, 9), kGridGood);
}

TEST_F(GridListBox, LongPathsShowTheirLast50CharactersAfterAnEllipsis)
{
    const std::u16string tail50(50, u'b');
    struct Case
    {
        size_t length;
        bool shortened;
    };
    // Lengths up to 80 stay whole; from 81 on, "..." and the last 50 characters are shown.
    for (const Case& c : {Case{0, false}, Case{80, false}, Case{81, true}, Case{300, true}})
    {
        SCOPED_TRACE(c.length);
        std::u16string text(c.length, u'a');
        // Making the last 50 characters differ from the rest proves the kept part is the end of
        // the path.
        if (c.length >= 50)
            text.replace(c.length - 50, 50, tail50);
        const CString shown = CGridListBox::Shortened(text.c_str());
        EXPECT_EQ(shown, c.shortened ? CString((u"..." + tail50).c_str()) : CString(text.c_str()));
    }
    // Path cells apply the same shortening as Shortened.
    m_list.AddItem(0, CString(std::u16string(81, u'x').c_str()), u"");
    EXPECT_EQ(m_list.CellText(2, 1), CString((u"..." + std::u16string(50, u'x')).c_str()));
}

TEST_F(GridListBox, ReplacementsLeaveOutRowsWithoutOne)
{
    m_list.AddItem(1, u"/old/kept.png", u"/new/kept.png");
    m_list.AddItem(0, u"/old/none.png", u"");
    CStringArray olds, news;
    m_list.GetReplacements(olds, news);
    ASSERT_EQ(olds.GetSize(), 1);
    EXPECT_EQ(olds[0], u"/old/kept.png");
    EXPECT_EQ(news[0], u"/new/kept.png");
    // With a replacement, the status cell shows only the file name of the new path.
    EXPECT_EQ(m_list.CellText(2, 2), u"kept.png") << "the bare file name";

    m_list.RemoveAll();
    EXPECT_EQ(m_list.GetCount(), 0);
    CStringArray none1, none2;
    m_list.GetReplacements(none1, none2);
    EXPECT_EQ(none1.GetSize(), 0);
}

TEST_F(GridListBox, TheStatusAndBrowseCellsOpenTheFileDialog)
{
    TempDir dir;
    // The chosen file really exists on disk before the dialog is answered with it.
    std::ofstream(dir.Path() + "/chosen.png") << "x";
    const CString chosen = dir / "chosen.png";

    // The path column of a missing row only selects it.
    ClickCell(1, 100);
    KillTimer(nullptr, 0);
    EXPECT_EQ(m_list.GetCurSel(), 1);
    EXPECT_EQ(g_fileAnswer.opened, 0);

    // The status cell: cancelled, nothing changes.
    ClickCell(1, kGridStatusX);
    EXPECT_EQ(g_fileAnswer.opened, 1);
    EXPECT_EQ(g_fileAnswer.title, u"Open Replacement File");
    EXPECT_EQ(g_fileAnswer.firstType, u"All Supported Image Files");
    // The dialog offers nine file types, with the combined image type first.
    EXPECT_EQ(g_fileAnswer.types, 9);
    EXPECT_EQ(m_list.GetRow(1)->found, 0);

    // The browse cell: the chosen file becomes the row's replacement.
    g_fileAnswer.choose = chosen.GetString();
    ClickCell(1, kGridBrowseX + 5);
    EXPECT_EQ(g_fileAnswer.opened, 2);
    EXPECT_EQ(m_list.GetRow(1)->newPath, chosen);
    EXPECT_EQ(m_list.GetRow(1)->found, 1);
    EXPECT_EQ(m_list.CellText(1, 2), u"chosen.png");
    // Clearing the selection lets the row's unselected colour be read.
    m_list.SetCurSel(-1);
    EXPECT_EQ(Paint().At(kGridStatusX, 18 + 9), kGridGood) << "the row turns green";
    CStringArray olds, news;
    m_list.GetReplacements(olds, news);
    ASSERT_EQ(olds.GetSize(), 1);
    EXPECT_EQ(olds[0], u"/images/missing.png");
    EXPECT_EQ(news[0], chosen);
}
} // namespace
