/*
 * Tests the file dialog by running it for real and driving it from inside its own modal loop.
 * SetUp fills a temporary folder with known files and a subfolder, and hooks the message box so
 * each question is recorded and answered with m_answer. Each test builds a DrivenFileDialog,
 * points it at that folder and gives it steps: read the list, pick a type, type a name, click,
 * press a key. After DoModal returns, the test checks the result, the path, the filter index and
 * the questions asked. Other tests call the static NearestFolder, ParseFilter and Matches
 * directly, or compare the pixels drawn by the type list.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"

#include "tests/support/TempDir.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A file dialog that, once shown, runs each step of `steps` from inside its modal loop.
using DrivenFileDialog = gf::testing::DrivenDialog<CFileDialog>;

// Reads every row of the file list box in display order into a vector. The tests expect folders
// ("../", "sub/") before the files.
std::vector<std::u16string> Listed(HWND dlg)
{
    HWND list = GetDlgItem(dlg, GF_FILE_LIST);
    std::vector<std::u16string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
    {
        char16_t text[256] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// Types a name into the name field and presses Enter.
DrivenFileDialog::Step Choose(std::u16string name)
{
    // The step captures name by value because it runs later, inside DoModal, after Choose has
    // returned. Focus goes to the name field before Enter, so the key arrives where a user would
    // have typed.
    return [name](DrivenFileDialog& driven) {
        HWND dlg = driven.m_hWnd;
        SetDlgItemText(dlg, GF_FILE_NAME, name.c_str());
        SetFocus(GetDlgItem(dlg, GF_FILE_NAME));
        gf::testing::PressKey(VK_RETURN);
    };
}

// A step that ignores the dialog and only presses a key. The tests mostly use it for VK_ESCAPE, to
// close a dialog that an earlier step left open.
DrivenFileDialog::Step Press(UINT vk)
{
    return [vk](DrivenFileDialog&) { gf::testing::PressKey(vk); };
}

class FileDialog : public ::testing::Test
{
protected:
    // The files are chosen to exercise filtering. "b.PNG" checks case-insensitive matching, and
    // ".hidden.png" never appears in any expected list. "comp.box" gives Save something to
    // replace, and "sub" is a folder holding d.png. The hook records each question's text and
    // answers with m_answer.
    void SetUp() override
    {
        gf::testing::ResetInput();
        for (const char* name : {"a.png", "b.PNG", "c.jpg", "comp.box", ".hidden.png"})
            std::ofstream(m_dir.Path() + "/" + name) << "x";
        std::filesystem::create_directory(m_dir.Path() + "/sub");
        std::ofstream(m_dir.Path() + "/sub/d.png") << "x";
        m_previous = SetMessageBoxHook([this](const CString& text, UINT) {
            m_asked.push_back(text);
            return m_answer;
        });
    }
    // Puts the earlier hook back, then drains pending messages and input state so the next test
    // starts without leftovers.
    void TearDown() override
    {
        SetMessageBoxHook(m_previous);
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    std::u16string Dir() const { return gf::Utf8ToUtf16(m_dir.Path()); }
    TempDir m_dir;
    MessageBoxHook m_previous;
    std::vector<CString> m_asked;
    // IDNO by default, so any question is declined unless a case sets IDYES.
    int m_answer = IDNO;
};

// Two types: row 0 matches *.PNG and row 1 matches everything. The "||" ends the list.
const char16_t kImages[] = u"PNG Files (*.PNG)|*.PNG|All files (*.*)|*.*||";

// The first step reads the list under type 1, the second switches to type 2 and reads again, and
// the third chooses c.jpg.
TEST_F(FileDialog, ListsTheFolderFiltersByExtensionAndReturnsTheChosenPath)
{
    DrivenFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, kImages);
    const std::u16string dir = Dir();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    std::vector<std::u16string> first, all;
    dlg.steps = {
        [&](DrivenFileDialog& driven) { first = Listed(driven.m_hWnd); },
        [&](DrivenFileDialog& driven) {
            HWND d = driven.m_hWnd;
            // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the step sends the dialog the
            // WM_COMMAND the combo box would send after a user's pick.
            SendMessage(GetDlgItem(d, GF_FILE_TYPE), CB_SETCURSEL, 1, 0);
            SendMessage(d, WM_COMMAND, MAKEWPARAM(GF_FILE_TYPE, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(GetDlgItem(d, GF_FILE_TYPE)));
            all = Listed(d);
        },
        Choose(u"c.jpg"),
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // *.PNG matches "a.png" and "b.PNG" regardless of case. "c.jpg" and "comp.box" only appear
    // under *.*.
    EXPECT_EQ(first, (std::vector<std::u16string>{u"../", u"sub/", u"a.png", u"b.PNG"}));
    EXPECT_EQ(all, (std::vector<std::u16string>{u"../", u"sub/", u"a.png", u"b.PNG", u"c.jpg", u"comp.box"}));
    EXPECT_EQ(dlg.GetPathName(), (Dir() + u"/c.jpg").c_str());
    EXPECT_EQ(dlg.GetFileName(), u"c.jpg");
    EXPECT_EQ(dlg.GetFileExt(), u"jpg");
    // nFilterIndex counts from 1, so combo row 1 reads back as 2.
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
}

TEST_F(FileDialog, ADoubleClickedFolderOpensAndTheListPicksAFile)
{
    DrivenFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, kImages);
    const std::u16string dir = Dir();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    dlg.steps = {
        [](DrivenFileDialog& driven) {
            HWND d = driven.m_hWnd;
            HWND list = GetDlgItem(d, GF_FILE_LIST);
            SendMessage(list, LB_SETCURSEL, 1, 0); // "sub/"
            // The double-click is sent by hand so the dialog opens "sub/". The next step then runs
            // in that folder.
            SendMessage(d, WM_COMMAND, MAKEWPARAM(GF_FILE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
        },
        [](DrivenFileDialog& driven) {
            HWND d = driven.m_hWnd;
            HWND list = GetDlgItem(d, GF_FILE_LIST);
            SetFocus(list);
            SendMessage(list, LB_SETCURSEL, 1, 0); // "d.png" after "../"
            gf::testing::PressKey(VK_RETURN);
        },
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), (Dir() + u"/sub/d.png").c_str());
}

// By mouse alone: a click on a file's row puts its name in the name box, and a
// click on Open takes it.
TEST_F(FileDialog, AClickedRowAndOpenTakeTheFile)
{
    DrivenFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, kImages);
    const std::u16string dir = Dir();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    std::u16string named;
    dlg.steps = {
        [&](DrivenFileDialog& driven) {
            HWND list = GetDlgItem(driven.m_hWnd, GF_FILE_LIST);
            const int row = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
            // The y coordinate is the middle of row index 3. With rows 16 pixels high, 16*3 + 8 =
            // 56, which falls inside 48..63.
            gf::testing::Click(list, POINT{20, row * 3 + row / 2}); // "b.PNG" after "../", "sub/", "a.png"
        },
        [&](DrivenFileDialog& driven) {
            // The name box is read before Open is clicked, which shows that the click on the row
            // alone filled it.
            named = gf::ui::detail::TextOf(GetDlgItem(driven.m_hWnd, GF_FILE_NAME));
            RECT open{};
            GetClientRect(GetDlgItem(driven.m_hWnd, IDOK), &open);
            // Clicks the centre of the Open button's client area.
            gf::testing::Click(GetDlgItem(driven.m_hWnd, IDOK), POINT{open.right / 2, open.bottom / 2});
        },
    };
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(named, u"b.PNG");
    EXPECT_EQ(dlg.GetPathName(), (Dir() + u"/b.PNG").c_str());
}

TEST_F(FileDialog, AMissingFolderOpensTheNearestExistingOne)
{
    // NearestFolder walks up to the closest existing folder. A path that names a file gives that
    // file's folder.
    EXPECT_EQ(CFileDialog::NearestFolder(Dir() + u"/missing/deeper"), Dir());
    EXPECT_EQ(CFileDialog::NearestFolder(Dir() + u"/sub"), Dir() + u"/sub");
    EXPECT_EQ(CFileDialog::NearestFolder(Dir() + u"/a.png"), Dir()) << "a file's folder";
    DrivenFileDialog dlg(TRUE, nullptr, nullptr, 0, kImages);
    const std::u16string missing = Dir() + u"/missing/deeper";
    // The initial folder does not exist, so the dialog should show Dir() instead.
    dlg.m_ofn.lpstrInitialDir = missing.c_str();
    std::u16string shown;
    dlg.steps = {[&](DrivenFileDialog& driven) {
                     shown = gf::ui::detail::TextOf(GetDlgItem(driven.m_hWnd, GF_FILE_FOLDER));
                 }, Press(VK_ESCAPE)};
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, Dir());
    // Cancelling leaves the path empty.
    EXPECT_EQ(dlg.GetPathName(), u"");
}

TEST_F(FileDialog, OpenRefusesAMissingFileWhenItMustExist)
{
    DrivenFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, kImages);
    const std::u16string dir = Dir();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    // With OFN_FILEMUSTEXIST, the missing name produces exactly one question whose text starts
    // with the name and a newline. The dialog stays open, so Escape ends it.
    dlg.steps = {Choose(u"nothere.png"), Press(VK_ESCAPE)};
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Left(12), u"nothere.png\n");
}

TEST_F(FileDialog, AProgramChooserListsAndTakesOnlyFilesWithTheRunBit)
{
    // All three files are created, but only "convert" and "run.sh" get the owner's execute bit.
    for (const char* name : {"convert", "run.sh", "tool.exe"})
        std::ofstream(m_dir.Path() + "/" + name) << "#!/bin/sh\n";
    for (const char* name : {"convert", "run.sh"})
        std::filesystem::permissions(m_dir.Path() + "/" + name, std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    DrivenFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | GF_OFN_PROGRAMS, u"Application|*||");
    const std::u16string dir = Dir();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    std::vector<std::u16string> listed;
    // "tool.exe" is refused with a question and the dialog stays open, so the third step chooses
    // "run.sh".
    dlg.steps = {[&](HWND d) { listed = Listed(d); }, Choose(u"tool.exe"), Choose(u"run.sh")};
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The name decides nothing: "tool.exe" cannot be run, "convert" can.
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"../", u"sub/", u"convert", u"run.sh"}));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].Left(9), u"tool.exe\n");
    EXPECT_EQ(dlg.GetPathName(), (Dir() + u"/run.sh").c_str());
}

TEST_F(FileDialog, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing)
{
    struct Case
    {
        const char16_t* typed;
        int answer;
        INT_PTR result;
        const char16_t* path; // relative to the folder
        size_t asked;
    };
    // "new" gets the default ".box" added and asks nothing. "comp" becomes comp.box, which exists,
    // so OFN_OVERWRITEPROMPT asks once. "sub/../other.box" already has an extension and resolves
    // to other.box in the folder.
    const Case cases[] = {
        {u"new", IDNO, IDOK, u"/new.box", 0},
        {u"comp", IDNO, IDCANCEL, u"", 1}, // exists: No keeps the dialog open, then Esc
        {u"comp", IDYES, IDOK, u"/comp.box", 1},
        {u"sub/../other.box", IDNO, IDOK, u"/other.box", 0},
    };
    for (const Case& c : cases)
    {
        m_asked.clear();
        m_answer = c.answer;
        DrivenFileDialog dlg(FALSE, u"*.box", u"start", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                             u"Glow-Furnace Component File (*.box)|*.box||");
        const std::u16string dir = Dir();
        dlg.m_ofn.lpstrInitialDir = dir.c_str();
        dlg.steps = {Choose(c.typed), Press(VK_ESCAPE)};
        EXPECT_EQ(dlg.DoModal(), c.result);
        // A cancelled dialog must give an empty path.
        EXPECT_EQ(dlg.GetPathName(), c.result == IDOK ? (Dir() + c.path).c_str() : u"");
        EXPECT_EQ(m_asked.size(), c.asked);
    }
}

TEST_F(FileDialog, SaveGivesANameWithoutExtensionThatOfTheChosenType)
{
    // The export's types, a catch-all after them; "c.jpg" exists in the folder.
    const char16_t* filter = u"JPG File (*.jpg)|*.jpg|Portable Graphics (*.png)|*.png|Portable Graphics 32-bit "
                             u"with Alpha (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp|Tif File (*.tif)|*.tif|"
                             u"Targa File (*.tga)|*.tga|All files (*.*)|*.*||";
    struct Case
    {
        DWORD type;
        const char16_t* typed; // null: the proposed name is kept
        int answer;
        const char16_t* path;  // relative to the folder; null when cancelled
        size_t asked;
    };
    // Types 2 and 3 share *.png, so both give ".png". Type 7 is *.*, which has no usable
    // extension, so the default "*.jpg" applies. In the last two cases "c" becomes "c.jpg", which
    // exists, so the question names the full file.
    const Case cases[] = {
        {1, nullptr, IDNO, u"/photo_Final.jpg", 0},
        {2, nullptr, IDNO, u"/photo_Final.png", 0},
        {3, nullptr, IDNO, u"/photo_Final.png", 0},
        {4, nullptr, IDNO, u"/photo_Final.bmp", 0},
        {5, nullptr, IDNO, u"/photo_Final.tif", 0},
        {6, nullptr, IDNO, u"/photo_Final.tga", 0},
        {4, u"typed.jpeg", IDNO, u"/typed.jpeg", 0}, // a typed extension stays
        {7, nullptr, IDNO, u"/photo_Final.jpg", 0},  // a type without one: the default extension
        {1, u"c", IDNO, nullptr, 1},                 // replacing is asked for the full name
        {1, u"c", IDYES, u"/c.jpg", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        m_asked.clear();
        m_answer = c.answer;
        DrivenFileDialog dlg(FALSE, u"*.jpg", u"photo_Final", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
        const std::u16string dir = Dir();
        dlg.m_ofn.lpstrInitialDir = dir.c_str();
        // The type picked in its list, as the list tells the dialog.
        auto pick = [&c](DrivenFileDialog& driven) {
            HWND types = GetDlgItem(driven.m_hWnd, GF_FILE_TYPE);
            // c.type counts from 1 like nFilterIndex, while combo rows count from 0.
            SendMessage(types, CB_SETCURSEL, c.type - 1, 0);
            SendMessage(driven.m_hWnd, WM_COMMAND, MAKEWPARAM(GF_FILE_TYPE, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(types));
        };
        // With nothing typed, Enter accepts the proposed "photo_Final". The last Escape closes the
        // dialog in the case where No keeps it open.
        dlg.steps = {pick, c.typed ? Choose(c.typed) : Press(VK_RETURN), Press(VK_ESCAPE)};
        EXPECT_EQ(dlg.DoModal(), c.path ? IDOK : IDCANCEL);
        EXPECT_EQ(dlg.GetPathName(), c.path ? (Dir() + c.path).c_str() : u"");
        if (c.path)
        {
            EXPECT_EQ(dlg.m_ofn.nFilterIndex, c.type);
        }
        ASSERT_EQ(m_asked.size(), c.asked);
        if (c.asked)
        {
            EXPECT_EQ(m_asked[0].Left(6), u"c.jpg ");
        }
    }
}

TEST_F(FileDialog, AnInitialNameWithWildcardsFiltersTheList)
{
    // The wildcards in the initial name filter the list instead of the *.* type, and case is
    // ignored. "comp.box" is dropped, as are ".hidden.png" and "sub/d.png".
    DrivenFileDialog dlg(TRUE, u"*.Png;*.Jpg", (Dir() + u"/*.Png;*.Jpg").c_str(), OFN_FILEMUSTEXIST,
                         u"All files (*.*)|*.*||");
    std::vector<std::u16string> listed;
    dlg.steps = {[&](DrivenFileDialog& driven) { listed = Listed(driven.m_hWnd); }, Press(VK_ESCAPE)};
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"../", u"sub/", u"a.png", u"b.PNG", u"c.jpg"}));
}

TEST_F(FileDialog, OpensWithTheFocusInTheNameBoxAndItsTextSelected)
{
    DrivenFileDialog dlg(FALSE, u"*.box", u"untitled", OFN_HIDEREADONLY, u"Glow-Furnace Component File (*.box)|*.box||");
    const std::u16string dir = Dir();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    int focused = 0;
    // These start values cannot pass the checks, so the test fails if EM_GETSEL never writes them.
    DWORD from = 1, to = 0;
    dlg.steps = {[&](HWND d) {
                     focused = GetDlgCtrlID(GetFocus());
                     SendMessage(GetDlgItem(d, GF_FILE_NAME), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                                 reinterpret_cast<LPARAM>(&to));
                 },
                 Press(VK_ESCAPE)};
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(focused, GF_FILE_NAME);
    EXPECT_EQ(from, 0u);
    // 8 is the length of "untitled", so the whole proposed name is selected.
    EXPECT_EQ(to, 8u);
}

TEST(FileDialogFilters, ParsedAsTheFrameworkWritesThem)
{
    // The string splits on '|' into description and pattern pairs and ends at "||". The first type
    // holds 8 patterns separated by ';'.
    const auto filters = CFileDialog::ParseFilter(
        u"All Supported Image Files|*.BMP;*.JPG;*.PCX;*.PNG;*.TGA;*.TIF;*.PSD;*.PCD|PNG Files (*.PNG)|*.PNG|"
        u"\tJPEG Files (*.JPG)|*.JPG|\tAll files (*.*)|*.*||");
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].patterns.size(), 8u);
    EXPECT_EQ(filters[2].description, u"\tJPEG Files (*.JPG)") << "the tab stays part of the text";
    struct Case
    {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    };
    // The pattern must cover the whole name, so "a.png.bak" fails. '?' needs exactly one
    // character, so "x.jpg" fails "*.jp?g".
    const Case cases[] = {
        {u"a.png", u"*.png", true},   {u"A.PNG", u"*.png", true},  {u"a.png.bak", u"*.png", false},
        {u"readme", u"*.*", true},    {u"x.jpeg", u"*.jp?g", true}, {u"x.jpg", u"*.jp?g", false},
        {u"photo1.tif", u"photo?.tif", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileDialog::Matches(c.name, c.pattern), c.match) << gf::Utf16ToUtf8(c.name);
}

// A type's text that begins with a tab shows it as a space, in the field and in the
// dropped list, and keeps the tab itself; a type without the blank shows it was drawn.
TEST_F(FileDialog, TheTypeListDrawsATabAsASpace)
{
    // The three types differ only in their first character: a tab, a space, or none.
    DrivenFileDialog dlg(TRUE, nullptr, nullptr, 0,
                         u"\tJPEG Files (*.JPG)|*.JPG| JPEG Files (*.JPG)|*.JPG|JPEG Files (*.JPG)|*.JPG||");
    const std::u16string dir = Dir();
    dlg.m_ofn.lpstrInitialDir = dir.c_str();
    enum Type
    {
        kTab,
        kSpace,
        kNone
    };
    // Holds the closed combo box's pixel bytes once for each selected type.
    std::vector<std::vector<uint8_t>> fields;
    gf::Pixels dropped;
    size_t rowHeight = 0;
    std::u16string kept;
    dlg.steps = {[&](DrivenFileDialog& driven) {
                     HWND types = GetDlgItem(driven.m_hWnd, GF_FILE_TYPE);
                     for (int i : {kTab, kSpace, kNone})
                     {
                         SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                         UpdateWindow(types);
                         fields.push_back(gf::testing::WindowPixels(types).bgra);
                     }
                     char16_t text[64] = {};
                     SendMessage(types, CB_GETLBTEXT, kTab, reinterpret_cast<LPARAM>(text));
                     kept = text;
                     // The dropped list from its top, nothing chosen: rows differ by their text alone.
                     SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                     SendMessage(types, CB_SHOWDROPDOWN, TRUE, 0);
                     // The dropped list is found as a top-level window owned by the combo box,
                     // then scrolled to its first row before it is captured.
                     for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
                         if (GetWindow(h, GW_OWNER) == types)
                         {
                             SendMessage(h, LB_SETTOPINDEX, 0, 0);
                             UpdateWindow(h);
                             dropped = gf::testing::WindowPixels(h);
                             rowHeight = static_cast<size_t>(SendMessage(h, LB_GETITEMHEIGHT, 0, 0));
                         }
                     SendMessage(types, CB_SHOWDROPDOWN, FALSE, 0);
                 },
                 Press(VK_ESCAPE)};
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Each pixel takes 4 BGRA bytes, so a 200-pixel-wide list with 16-pixel rows gives 200*4*16 =
    // 12800 bytes per row. The rows are sliced from the top in the order kTab, kSpace, kNone.
    const size_t rowBytes = size_t(dropped.width) * 4 * rowHeight;
    ASSERT_GT(rowBytes, 0u) << "the list did not drop";
    ASSERT_GE(dropped.bgra.size(), 3 * rowBytes);
    std::vector<std::vector<uint8_t>> rows;
    for (size_t i = 0; i < 3; ++i)
        rows.emplace_back(dropped.bgra.begin() + i * rowBytes, dropped.bgra.begin() + (i + 1) * rowBytes);
    EXPECT_EQ(kept, u"\tJPEG Files (*.JPG)");
    for (const auto* shown : {&fields, &rows})
    {
        SCOPED_TRACE(shown == &fields ? "the field" : "the dropped list");
        ASSERT_EQ(shown->size(), 3u);
        // Equal pixels for the tab and the space show that the tab was drawn as a blank. Different
        // pixels for kNone show that the blank was drawn at all.
        EXPECT_TRUE((*shown)[kTab] == (*shown)[kSpace]) << "the tab is not drawn as a space";
        EXPECT_FALSE((*shown)[kTab] == (*shown)[kNone]) << "the text was not drawn, or its blank was not";
    }
}

TEST_F(FileDialog, TheFolderPickerAnswersTheFolderItShows)
{
    // The picker runs modally: a timer presses Enter inside its loop.
    CString chosen;
    // The timer kills itself first so it fires only once, then presses Enter inside PickFolder's
    // modal loop.
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        gf::testing::PressKey(VK_RETURN);
    });
    // The start folder does not exist, and the picker is expected to answer its nearest existing
    // parent, "sub".
    const std::u16string start = Dir() + u"/sub/missing";
    ASSERT_TRUE(gf::ui::PickFolder(nullptr, u"Pick", start.c_str(), &chosen));
    EXPECT_EQ(chosen, (Dir() + u"/sub").c_str());
}
} // namespace
