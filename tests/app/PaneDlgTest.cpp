// The Objects pane: the kind lists and their order, help and double-click adding,
// the user library with import, export and removal, the Quick Access hand-over,
// the layout and a drag from a list onto another window.

#include "app/PaneDlg.h"
#include "platform/base/Time.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "imaging/ISImageEx.h"
#include "objects/common/UserData.h"

#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/Profile.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"

#include "tests/support/EnvVar.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One ShowHelp call as the pane made it.
struct HelpCall
{
    std::u16string text, title;
    BOOL objectHelp;
};

// Stands in for the pane's host: it records help requests and added objects, answers the
// double-click setting from a field, and reports data version 1.
class FakePaneHost : public CObjectsPaneHost
{
public:
    // Returns the window set by the test, null unless a test sets one.
    HWND GetMainWindow() override { return main; }
    void ShowHelp(const CString& text, const CString& title, const CString&, BOOL objectHelp) override
    {
        help.push_back({text.str(), title.str(), objectHelp});
    }
    void AddObject(int type, const CString&, const CString& name) override
    {
        added.emplace_back(type, name.str());
    }
    BOOL IsDoubleClickAdd() override { return doubleClickAdd; }
    int GetDataVersion() override { return 1; }

    HWND main = nullptr;
    BOOL doubleClickAdd = FALSE;
    std::vector<HelpCall> help;
    std::vector<std::pair<int, std::u16string>> added;
};

// A window that records the drops it receives.
class DropTarget : public CWnd
{
public:
    std::vector<std::pair<int, std::u16string>> drops;

protected:
    // wParam carries the kind's ID and lParam a CString holding its description; the text is
    // copied because the pointer is only used during the message.
    LRESULT OnDrop(WPARAM w, LPARAM l)
    {
        drops.emplace_back(static_cast<int>(w), reinterpret_cast<const CString*>(l)->str());
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DropTarget, CWnd)
ON_MESSAGE(WM_DROP_OBJECT, OnDrop)
END_MESSAGE_MAP()

// A main window that records the commands sent to it.
class MainRecorder : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> commands;

protected:
    // WM_COMMAND is recorded and answered here without reaching CWnd; every other message goes on
    // as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
        {
            commands.emplace_back(wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Stand-ins whose names show the order of capitals and small letters.
class SmallNameKind : public CGraphNode
{
public:
    // A lowercase name; registered under ID 3 by the sort test.
    SmallNameKind() : CGraphNode(u"blur", u"small", u"") { SetCategory(0); }
};
class CapitalNameKind : public CGraphNode
{
public:
    // A capitalised name; registered under ID 4 by the sort test.
    CapitalNameKind() : CGraphNode(u"Levels", u"capital", u"") { SetCategory(0); }
};

// A component file: magic, stored name, image record.
void WriteComponent(const std::string& path, int magic, const CString& stored, bool withPicture)
{
    CFile file;
    ASSERT_TRUE(file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    CArchive ar(&file, CArchive::store);
    ar << magic;
    if (magic == CPaneDlg::kComponentMagic)
    {
        ar << stored;
        CISImageEx picture;
        if (withPicture)
        {
            // The 16-pixel width is what the library test reads back as the stored thumbnail.
            picture.Create(16, 10, 24);
            picture.FillColor(RGB(10, 200, 30));
        }
        CISImageEx::Serialize(picture, ar);
    }
    ar.Close();
    file.Close();
}

// Writes raw bytes for files no archive would produce.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets its own documents and program folders, a fresh profile, and message boxes that
// are recorded and answered with answer instead of shown.
class PaneDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::ResetProfileStore();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        gf::testing::ResetInput();
        CUserData::SetDocumentsFolderOverride(CString::FromUtf8(docs.Path()));
        CUserData::SetProgramFolderOverride(CString::FromUtf8(program.Path()));
        // A Library folder inside the program folder is created before any pane exists.
        std::filesystem::create_directories(program.Utf8("Library"));
        // The hook captures this, so it is put back in TearDown while the fixture is still alive.
        m_oldHook = SetMessageBoxHook(
            [this](const CString& text, UINT)
            {
                boxes.push_back(text.str());
                return answer;
            });
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 260, 800}, nullptr, 0));
    }
    void TearDown() override
    {
        pane.reset();
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        SetMessageBoxHook(m_oldHook);
        CUserData::SetDocumentsFolderOverride(u"");
        CUserData::SetProgramFolderOverride(u"");
        gf::ResetProfileStore();
    }
    // Builds a new pane on each call, hands it the fake host before creating the window, and gives
    // it a tall 250 by 780 size.
    CPaneDlg& Open()
    {
        pane = std::make_unique<CPaneDlg>();
        pane->SetHost(&host);
        EXPECT_TRUE(pane->Create(&frame));
        pane->MoveWindow(0, 0, 250, 780);
        pane->ShowWindow(SW_SHOW);
        gf::testing::RunUntilIdle();
        return *pane;
    }
    // Path of a file in the user library under the documents folder.
    std::string LibraryFile(const char* name) const { return docs.Utf8("GlowFurnace/Library/") + name; }
    // Index of the first item with this exact name, or -1 when there is none.
    static int Find(const CMultipleSelector& list, const char16_t* name)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemName(i) == name)
                return i;
        return -1;
    }

    TempDir config;
    // Declared after config, so the directory exists when the variable is set.
    EnvVar xdg{"XDG_CONFIG_HOME", config.Path()};
    TempDir docs, program, outside;
    FakePaneHost host;
    CWnd frame;
    std::unique_ptr<CPaneDlg> pane;
    std::vector<std::u16string> boxes;
    // IDYES until a test changes it, so every question is answered yes by default.
    int answer = IDYES;
    MessageBoxHook m_oldHook;
};

// The lists are sorted by code units, so "Levels" with capital L comes before "blur"; both lists
// are also checked for dragging out, 30-pixel rows, one column, and IDs only from 2 up to below
// 118.
TEST_F(PaneDlgTest, KindsAreSortedByCodeUnitsAndSplitByCategory)
{
    NodeMaker small = SetNodeClass(3, [] { return static_cast<CGraphNode*>(new SmallNameKind); });
    NodeMaker capital = SetNodeClass(4, [] { return static_cast<CGraphNode*>(new CapitalNameKind); });
    CPaneDlg& p = Open();
    SetNodeClass(3, small);
    SetNodeClass(4, capital);
    const int levels = Find(p.m_wndProcessing, u"Levels"), blur = Find(p.m_wndProcessing, u"blur");
    ASSERT_GE(levels, 0);
    ASSERT_GE(blur, 0);
    EXPECT_LT(levels, blur) << "every capital before every small letter";
    EXPECT_EQ(p.m_wndProcessing.GetItemId(levels), 4);
    EXPECT_EQ(p.m_wndProcessing.GetItemDescription(levels), u"capital");
    for (const CMultipleSelector* list : {&p.m_wndProcessing, &p.m_wndBlocks})
    {
        ASSERT_GT(list->GetItemCount(), 1);
        EXPECT_TRUE(list->m_bDragOut);
        EXPECT_EQ(list->m_nFixedHeight, 30);
        EXPECT_EQ(list->m_nColumns, 1);
        for (int i = 1; i < list->GetItemCount(); ++i)
            EXPECT_LE(list->GetItemName(i - 1).str(), list->GetItemName(i).str()) << i;
        for (int i = 0; i < list->GetItemCount(); ++i)
        {
            const int id = list->GetItemId(i);
            EXPECT_TRUE(id >= 2 && id < 118) << "never the main image nor the output: " << id;
        }
    }
    EXPECT_GE(Find(p.m_wndProcessing, u"Invert"), 0);
    // The library list uses menu 292.
    EXPECT_EQ(p.m_wndLibrary.m_nMenuId, 292u);
}

// Every click notification shows the item's help; the second click at the same point also adds the
// kind, but only with the double-click setting on, and the pane clears the list's double-click
// flag either way.
TEST_F(PaneDlgTest, AClickShowsHelpAndADoubleClickAddsOnlyWithTheSetting)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    CPaneDlg& p = Open();
    CMultipleSelector& list = p.m_wndProcessing;
    const int invert = Find(list, u"Invert");
    ASSERT_GE(invert, 0);
    list.m_nSelected = invert;
    list.EnsureVisible();
    gf::testing::RunUntilIdle();
    const RECT cell = list.CellRect(invert);
    // x 40 falls inside the cell; y is the cell's middle row.
    const POINT at{40, (cell.top + cell.bottom) / 2};
    for (BOOL setting : {FALSE, TRUE})
    {
        host.doubleClickAdd = setting;
        host.help.clear();
        host.added.clear();
        // Input is reset at the start of each round so its first click does not pair with the
        // previous round's clicks.
        gf::testing::ResetInput();
        gf::testing::Click(list, at);
        gf::testing::Click(list, at);
        gf::testing::RunUntilIdle();
        ASSERT_EQ(host.help.size(), 2u) << "each notification shows the help";
        EXPECT_EQ(host.help[0].title, u"Invert");
        EXPECT_EQ(host.help[0].objectHelp, 1);
        EXPECT_EQ(host.help[0].text, list.GetItemDescription(invert).str());
        EXPECT_FALSE(list.m_bDoubleClicked) << "cleared by the pane";
        if (setting)
        {
            ASSERT_EQ(host.added.size(), 1u);
            EXPECT_EQ(host.added[0].first, list.GetItemId(invert));
            EXPECT_EQ(host.added[0].second, u"Invert");
        }
        else
            EXPECT_TRUE(host.added.empty());
    }
}

// An item with kPluginId is added on double-click without any help being shown, and reaches the
// host with the ID 0xFFFFFF.
TEST_F(PaneDlgTest, ThePluginIdShowsNoHelp)
{
    CPaneDlg& p = Open();
    CMultipleSelector& list = p.m_wndProcessing;
    CISImageEx icon;
    list.AddItem(nullptr, u"Plug", u"plugin", u"/plugins/plug.so", CPaneDlg::kPluginId, FALSE);
    list.m_nSelected = list.GetItemCount() - 1;
    list.m_bDoubleClicked = TRUE;
    host.doubleClickAdd = TRUE;
    // The same notification the list sends: SB_ENDSCROLL with the selected index in the high word.
    p.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, list.m_nSelected),
                  reinterpret_cast<LPARAM>(list.m_hWnd));
    EXPECT_TRUE(host.help.empty());
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_EQ(host.added[0].first, 0xFFFFFF);
}

// Every .fcp file is listed, readable or not, by its title with a capital; the readable component
// keeps its 16-pixel thumbnail, every other file gets the black 160 by 100 empty icon, and listing
// never shows a message.
TEST_F(PaneDlgTest, TheLibraryListsEveryFcpFileWithItsThumbnailOrAnEmptyIcon)
{
    std::filesystem::create_directories(docs.Utf8("GlowFurnace/Library"));
    WriteComponent(LibraryFile("good one.fcp"), CPaneDlg::kComponentMagic, u"Good", true);
    WriteComponent(LibraryFile("wrong.fcp"), 12345, u"", false);
    // A file of only two bytes.
    WriteBytes(LibraryFile("short.fcp"), std::string("\x84\x16", 2));
    // The magic, then a string length of 0xFFFFFFFE code units that the file does not hold.
    WriteBytes(LibraryFile("absurd.fcp"), std::string("\x84\x16\x05\x00\xff\xff\xff\xfe\xff\xff\xff", 11));
    // A sound name, then a picture record claiming 100000 x 100000 pixels in 2 GB of JPEG.
    WriteBytes(LibraryFile("huge.fcp"), std::string("\x84\x16\x05\x00\x01H"
                                                    "\x01\x00\x00\x00\xa0\x86\x01\x00\xa0\x86\x01\x00"
                                                    "\x03\x00\x00\x00\xff\xff\xff\x7f",
                                                    26));
    CPaneDlg& p = Open();
    const CMultipleSelector& lib = p.m_wndLibrary;
    ASSERT_EQ(lib.GetItemCount(), 5);
    EXPECT_EQ(lib.GetItemName(0), u"Absurd");
    EXPECT_EQ(lib.GetItemName(1), u"Good one");
    EXPECT_EQ(lib.GetItemName(2), u"Huge");
    EXPECT_EQ(lib.GetItemName(3), u"Short");
    EXPECT_EQ(lib.GetItemName(4), u"Wrong");
    // A library item carries ID 0 and keeps its full path as its description.
    EXPECT_EQ(lib.GetItemId(1), 0);
    EXPECT_EQ(lib.GetItemDescription(1), CString::FromUtf8(LibraryFile("good one.fcp")));
    EXPECT_EQ(lib.m_items[1]->m_imgIcon.m_nWidth, 16) << "the stored thumbnail";
    for (int i : {0, 2, 3, 4})
    {
        const CISImageEx& icon = lib.m_items[static_cast<size_t>(i)]->m_imgIcon;
        EXPECT_EQ(icon.m_nWidth, 160) << i;
        EXPECT_EQ(icon.GetBits()[0], 0) << "the empty icon, black";
        // The last byte of a 160 by 100 picture at 3 bytes per pixel.
        EXPECT_EQ(icon.GetBits()[160 * 100 * 3 - 1], 0);
    }
    EXPECT_TRUE(boxes.empty()) << "listing says nothing";
    EXPECT_TRUE(lib.m_bDragOut);
}

// The item name is the file title without folder or extension, with an ASCII first letter raised:
// "ä" stays as it is, only the last extension is removed, a backslash also separates folders, and
// ".fcp" gives an empty name.
TEST_F(PaneDlgTest, LibraryItemNamesAreTitlesWithACapital)
{
    struct
    {
        const char16_t* path;
        const char16_t* name;
    } const cases[] = {
        {u"/a/b/my comp.fcp", u"My comp"}, {u"/a/Zeta.fcp", u"Zeta"}, {u"/a/ä.fcp", u"ä"},
        {u"/a/1st.v2.fcp", u"1st.v2"},     {u"C:\\x\\y.fcp", u"Y"},   {u"/a/.fcp", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPaneDlg::LibraryItemName(c.path), c.name) << CString(c.path).ToUtf8();
}

// Import copies the file into the library as .fcp under the source file's title, remembers the
// source folder in the profile and lists the item; a second import of the same name asks first.
TEST_F(PaneDlgTest, ImportCopiesAComponentIntoTheLibrary)
{
    CPaneDlg& p = Open();
    std::filesystem::create_directories(outside.Utf8("x"));
    const std::string source = outside.Utf8("x/my comp.box");
    WriteComponent(source, CPaneDlg::kComponentMagic, u"Stored", true);
    p.ImportComponent(CString::FromUtf8(source));
    EXPECT_TRUE(std::filesystem::exists(LibraryFile("my comp.fcp")));
    EXPECT_EQ(GetProfileString(u"Document", u"outLibGroup", u""), CString::FromUtf8(outside.Utf8("x")));
    ASSERT_EQ(p.m_wndLibrary.GetItemCount(), 1);
    EXPECT_EQ(p.m_wndLibrary.GetItemName(0), u"My comp");
    EXPECT_TRUE(boxes.empty());

    // Again: asked before replacing; No keeps the file as it was.
    WriteComponent(source, CPaneDlg::kComponentMagic, u"Other", false);
    answer = IDNO;
    p.ImportComponent(CString::FromUtf8(source));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              u"Library Item Exist\nLibrary Item under the name 'my comp' already exists.\nReplace?");
    // The item still shows the first file's 16-pixel thumbnail, since the second version had no
    // picture.
    EXPECT_EQ(p.m_wndLibrary.m_items[0]->m_imgIcon.m_nWidth, 16) << "the old file";
}

// A component with an empty stored name is skipped silently, a wrong magic gives an error box, and
// a file that cannot be opened gives nothing; none of them reaches the library.
TEST_F(PaneDlgTest, ImportRefusesWrongFilesAndIgnoresAnEmptyStoredName)
{
    CPaneDlg& p = Open();
    const std::string empty = outside.Utf8("empty.box"), wrong = outside.Utf8("wrong.box");
    WriteComponent(empty, CPaneDlg::kComponentMagic, u"", false);
    WriteComponent(wrong, 4711, u"", false);
    p.ImportComponent(CString::FromUtf8(empty));
    EXPECT_TRUE(boxes.empty()) << "says nothing";
    p.ImportComponent(CString::FromUtf8(wrong));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"Error\nThis is not correct Glow-Furnace Component file");
    p.ImportComponent(CString::FromUtf8(outside.Utf8("missing.box")));
    EXPECT_EQ(boxes.size(), 1u) << "a file that does not open: silent";
    EXPECT_FALSE(std::filesystem::exists(LibraryFile("empty.fcp")));
    EXPECT_FALSE(std::filesystem::exists(LibraryFile("wrong.fcp")));
    EXPECT_EQ(p.m_wndLibrary.GetItemCount(), 0);
}

// Export needs a selected item; it asks for a target under the title "Export Component", does
// nothing when the answer is empty, and otherwise copies the file and remembers the target folder.
TEST_F(PaneDlgTest, ExportCopiesTheSelectedItemWhereTheUserSays)
{
    std::filesystem::create_directories(docs.Utf8("GlowFurnace/Library"));
    WriteComponent(LibraryFile("sharp look.fcp"), CPaneDlg::kComponentMagic, u"Sharp", true);
    CPaneDlg& p = Open();
    p.m_wndLibrary.m_nSelected = -1;
    {
        // Each answer lives in its own block, so it is gone before the next export asks.
        FileDialogAnswer never(u"");
        p.ExportComponent();
        EXPECT_TRUE(never.m_title.empty()) << "no selection: no dialog";
        gf::testing::RunUntilIdle();
    }
    p.m_wndLibrary.m_nSelected = 0;
    {
        FileDialogAnswer cancel(u"");
        p.ExportComponent();
        EXPECT_EQ(cancel.m_title, u"Export Component");
    }
    std::filesystem::create_directories(outside.Utf8("out"));
    const std::string target = outside.Utf8("out/copy.box");
    {
        FileDialogAnswer pick(gf::Utf8ToUtf16(target));
        p.ExportComponent();
    }
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), std::filesystem::file_size(LibraryFile("sharp look.fcp")));
    EXPECT_EQ(GetProfileString(u"Document", u"outLibGroup", u""), CString::FromUtf8(outside.Utf8("out")));
}

// Removing needs a selected item; the pane asks by the item's name and deletes the file and the
// entry only on Yes, whether called directly or through the kLibraryRemoveItem command.
TEST_F(PaneDlgTest, RemoveAsksAndDeletesOnlyOnYes)
{
    std::filesystem::create_directories(docs.Utf8("GlowFurnace/Library"));
    WriteComponent(LibraryFile("keep.fcp"), CPaneDlg::kComponentMagic, u"K", false);
    CPaneDlg& p = Open();
    p.m_wndLibrary.m_nSelected = -1;
    p.RemoveLibraryItem();
    EXPECT_TRUE(boxes.empty()) << "no selection: nothing";
    p.m_wndLibrary.m_nSelected = 0;
    answer = IDNO;
    p.SendMessage(WM_COMMAND, cmd::kLibraryRemoveItem, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"Remove Library Item\nDo you want to delete the item 'Keep' ?");
    EXPECT_TRUE(std::filesystem::exists(LibraryFile("keep.fcp")));
    answer = IDYES;
    p.RemoveLibraryItem();
    EXPECT_FALSE(std::filesystem::exists(LibraryFile("keep.fcp")));
    EXPECT_EQ(p.m_wndLibrary.GetItemCount(), 0);
}

// The changed flag compares the new folder with the previous one, letter case included: the same
// folder with other files gives 0.
TEST_F(PaneDlgTest, QuickAccessFilesAreKeptWithAChangedFlag)
{
    CPaneDlg& p = Open();
    EXPECT_EQ(p.IsQuickAccessChanged(), 0);
    CStringArray files;
    files.Add(u"/p/a.jpg");
    files.Add(u"/p/b.jpg");
    p.SetQuickAccessFiles(files, u"/p");
    EXPECT_EQ(p.IsQuickAccessChanged(), 1);
    ASSERT_EQ(p.GetQuickAccessFiles().GetSize(), 2);
    EXPECT_EQ(p.GetQuickAccessFiles()[1], u"/p/b.jpg");
    files.RemoveAll();
    files.Add(u"/p/c.jpg");
    p.SetQuickAccessFiles(files, u"/p");
    EXPECT_EQ(p.IsQuickAccessChanged(), 0);
    EXPECT_EQ(p.GetQuickAccessFiles().GetSize(), 1);
    p.SetQuickAccessFiles(files, u"/P");
    EXPECT_EQ(p.IsQuickAccessChanged(), 1) << "letter case counts";
}

// Below the processing list's top T the pane height, at least 100, is split into three equal parts
// S; each later list starts one caption height plus 5 below its part. With height 600 and T 100, S
// is 166 and the library caption starts at 432.
TEST_F(PaneDlgTest, TheListsShareTheHeightBelowTheFirstCaption)
{
    CPaneDlg& p = Open();
    auto rectOf = [&](HWND h)
    {
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, p.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const int T = rectOf(p.m_wndProcessing.m_hWnd).top;
    const RECT cap = rectOf(p.m_wndCaptionLibrary.m_hWnd);
    const int C = cap.bottom - cap.top + 5;
    for (const int height : {600, 60})
    {
        p.MoveWindow(0, 0, 250, height);
        gf::testing::RunUntilIdle();
        // For height 60, H is 100 and S can come out 0 or negative, which the checks below clamp
        // to an empty window.
        const int H = std::max(height, 100), S = (H - T) / 3;
        const RECT proc = rectOf(p.m_wndProcessing.m_hWnd), blocks = rectOf(p.m_wndBlocks.m_hWnd),
                   lib = rectOf(p.m_wndLibrary.m_hWnd), libCap = rectOf(p.m_wndCaptionLibrary.m_hWnd);
        EXPECT_EQ(proc.top, T) << height;
        EXPECT_EQ(proc.bottom - proc.top, std::max(S, 0)) << height << ": a window is never less than empty";
        EXPECT_EQ(blocks.top, T + S + C) << height;
        EXPECT_EQ(libCap.top, T + 2 * S) << height;
        EXPECT_EQ(lib.top, T + 2 * S + C) << height;
        EXPECT_EQ(lib.bottom - lib.top, std::max(S - C, 0)) << height;
        // Left and right edges adding up to the 250-pixel pane width means equal margins.
        EXPECT_EQ(proc.left + proc.right, 250) << "equal margins";
    }
}

// The Open Main Image button sends cmd::kOpenMainImage to the host's main window with the pane's
// window in lParam, and search text goes lowercased to all three lists.
TEST_F(PaneDlgTest, OpenMainImageGoesToTheMainWindowAndTheFindTextToEveryList)
{
    MainRecorder main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    host.main = main.m_hWnd;
    CPaneDlg& p = Open();
    p.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OBJECTS_OPEN_MAIN_IMAGE, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(p.m_hWnd, IDC_OBJECTS_OPEN_MAIN_IMAGE)));
    ASSERT_EQ(main.commands.size(), 1u);
    EXPECT_EQ(main.commands[0].first, cmd::kOpenMainImage);
    EXPECT_EQ(main.commands[0].second, reinterpret_cast<LPARAM>(p.m_hWnd));
    main.DestroyWindow();

    p.m_wndLibrary.AddItem(nullptr, u"Invert stack", u"", u"/l/i.fcp", 0, FALSE);
    p.SetSearchText(u"Invert", FALSE);
    for (const CMultipleSelector* list : {&p.m_wndProcessing, &p.m_wndBlocks, &p.m_wndLibrary})
        EXPECT_EQ(list->m_strFind, u"invert");
    EXPECT_EQ(p.m_wndProcessing.GetItemName(p.m_wndProcessing.GetSelectedIndex()), u"Invert");
    // The library's only item, whose name contains the search text, becomes selected.
    EXPECT_EQ(p.m_wndLibrary.GetSelectedIndex(), 0);
}

// Without a document the preview shows nothing; a 400 by 100 main image, four times as wide as
// high, fills the preview's width and stays lower than its height, and the placeholder frame is
// hidden.
TEST_F(PaneDlgTest, TheMainImageShowsFittedInThePreview)
{
    CGlowFurnaceDoc doc;
    CPaneDlg& p = Open();
    p.RefreshMainImagePreview();
    EXPECT_FALSE(p.m_wndPreview.GetShown().IsValid()) << "no document: nothing";
    p.SetDocument(&doc);
    doc.GetMainImage()->Create(400, 100);
    doc.GetMainImage()->Fill(RGB(200, 10, 10), 255);
    p.RefreshMainImagePreview();
    ASSERT_TRUE(p.m_wndPreview.GetShown().IsValid());
    EXPECT_EQ(p.m_wndPreview.GetShown().GetWidth(), p.m_wndPreview.GetFitWidth()) << "fitted to the width";
    EXPECT_LT(p.m_wndPreview.GetShown().GetHeight(), p.m_wndPreview.GetFitHeight());
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(p.m_hWnd, IDC_OBJECTS_PREVIEW_FRAME)))
        << "the placeholder is hidden";
    // The document is detached before the local document is destroyed.
    p.SetDocument(nullptr);
}

// One notch of -120 scrolls only the list under the pointer, by 30; a hidden pane takes no wheel
// and leaves the scroll as it was.
TEST_F(PaneDlgTest, TheWheelGoesToTheListUnderThePointerWhileThePaneShows)
{
    CPaneDlg& p = Open();
    RECT r;
    p.m_wndProcessing.GetWindowRect(&r);
    const POINT inside{r.left + 20, r.top + 40};
    EXPECT_EQ(p.HandleMouseWheel(0, -120, inside), 1);
    EXPECT_EQ(p.m_wndProcessing.m_nScroll, -30);
    EXPECT_EQ(p.m_wndBlocks.m_nScroll, 0);
    p.ShowWindow(SW_HIDE);
    EXPECT_EQ(p.HandleMouseWheel(0, -120, inside), 0);
    EXPECT_EQ(p.m_wndProcessing.m_nScroll, -30);
}

// The frame's route: the wheel as a message to the pane.
TEST_F(PaneDlgTest, TheWheelMessageTheFramePassesOnScrollsTheListUnderThePointer)
{
    CPaneDlg& p = Open();
    RECT r;
    p.m_wndBlocks.GetWindowRect(&r);
    const POINT inside{r.left + 20, r.top + 40};
    // The same notch as a WM_MOUSEWHEEL message, with screen coordinates in lParam, reaches the
    // list under the pointer.
    p.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(inside.x, inside.y));
    EXPECT_EQ(p.m_wndBlocks.m_nScroll, -30);
    EXPECT_EQ(p.m_wndProcessing.m_nScroll, 0);
}

// Dragging a kind out of its list and releasing over another window sends that window one drop
// with the kind's ID and description.
TEST_F(PaneDlgTest, DraggingAKindOutSendsItsIdToTheWindowUnderThePointer)
{
    CPaneDlg& p = Open();
    CMultipleSelector& list = p.m_wndProcessing;
    const int invert = Find(list, u"Invert");
    ASSERT_GE(invert, 0);
    list.m_nSelected = invert;
    list.EnsureVisible();
    gf::testing::RunUntilIdle();
    DropTarget target;
    // The target lies at screen 600 to 900 by 100 to 400, away from the pane's frame.
    ASSERT_TRUE(
        target.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{600, 100, 900, 400}, nullptr, 0));
    const RECT cell = list.CellRect(invert);
    POINT from{40, (cell.top + cell.bottom) / 2};
    gf::testing::ResetInput();
    gf::testing::MouseDown(list, from);
    gf::testing::RunUntilIdle();
    POINT to{700, 200};
    // The mouse helpers take the list's client coordinates, so the screen point on the target is
    // converted.
    ScreenToClient(list, &to);
    // A short move first, then the jump onto the target, then the release there.
    gf::testing::MouseMove(list, POINT{from.x + 10, from.y});
    gf::testing::MouseMove(list, to);
    gf::testing::MouseUp(list, to);
    gf::testing::RunUntilIdle();
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0].first, list.GetItemId(invert));
    EXPECT_EQ(target.drops[0].second, list.GetItemDescription(invert).str());
    target.DestroyWindow();
}
} // namespace
