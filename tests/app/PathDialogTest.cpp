/*
 * Tests the folder dialog's static helpers and its modal browse window. The helpers return 0 for a
 * usable path, 1 for an invalid one and 2 for one that cannot be created, and the ask-and-create
 * calls add message boxes on top of those codes. The window tests queue a one-shot timer before
 * DoModal, and the timer's callback runs inside the modal loop, where it reads the controls and
 * then presses OK or Cancel. Message boxes are answered through a hook, and file-system effects
 * land in temporary folders.
 */
#include "app/PathDialog.h"

#include "platform/files/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Answers every message box with `answer` and keeps the texts it was asked.
struct MessageBoxes
{
    explicit MessageBoxes(int answer = IDOK)
    {
        // The constructor swaps in its own hook and keeps the previous one, which the destructor
        // puts back, so instances must nest by scope; the tests open each one in its own block.
        old = SetMessageBoxHook([this, answer](const CString& text, UINT type) {
            texts.push_back(text);
            types.push_back(type);
            return answer;
        });
    }
    ~MessageBoxes() { SetMessageBoxHook(old); }
    MessageBoxHook old;
    std::vector<CString> texts;
    std::vector<UINT> types;
};

CString Repeat(char c, int n)
{
    return CString::FromUtf8(std::string(static_cast<size_t>(n), c));
}
} // namespace

TEST(PathDialog, FolderNames)
{
    // A name must not be empty or start or end with a space, tab or dot, and must not contain any
    // of the reserved characters listed.
    const struct
    {
        const char16_t* name;
        BOOL valid;
    } cases[] = {
        {u"photos", TRUE},  {u"my photos", TRUE}, {u"a.b", TRUE},   {u"", FALSE},     {u" x", FALSE},
        {u"x ", FALSE},     {u"\tx", FALSE},      {u"x\t", FALSE},  {u".x", FALSE},   {u"x.", FALSE},
        {u"a\"b", FALSE},   {u"a*b", FALSE},      {u"a/b", FALSE},  {u"a:b", FALSE},  {u"a<b", FALSE},
        {u"a>b", FALSE},    {u"a?b", FALSE},      {u"a\\b", FALSE}, {u"a|b", FALSE},
    };
    // The failure message prints the case's name, because the table alone does not say which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(CPathDialog::IsValidFolderName(c.name), c.valid) << gf::Utf16ToUtf8(c.name);
    EXPECT_FALSE(CPathDialog::IsValidFolderName(nullptr));
}

TEST(PathDialog, CheckingPaths)
{
    // Passing TRUE only checks the path, so "/new/sub" gives 0 without being made. The length
    // limit: "/" plus 258 letters is 259 characters and passes, and one letter more is rejected.
    const struct
    {
        CString path;
        int result;
    } cases[] = {
        {_T("/"), 0},        {_T(""), 1},         {_T("relative/x"), 1},   {_T("/ x"), 1},
        {_T("/a."), 1},      {_T("/a?b"), 1},     {_T("/x/"), 1},          {_T("//x"), 1},
        {_T("/new/sub"), 0}, {_T("/") + Repeat('a', 258), 0}, {_T("/") + Repeat('a', 259), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPathDialog::CreateFolderPath(c.path, TRUE), c.result) << c.path.ToUtf8().substr(0, 20);
    EXPECT_EQ(CPathDialog::CreateFolderPath(nullptr, TRUE), 1);
}

TEST(PathDialog, CreatingPaths)
{
    TempDir dir;
    EXPECT_EQ(CPathDialog::CreateFolderPath(dir / "new/sub", FALSE), 0);
    EXPECT_TRUE(gf::FolderExists(dir / "new/sub"));
    // The root is accepted and nothing is made for it.
    EXPECT_EQ(CPathDialog::CreateFolderPath(_T("/"), FALSE), 0) << "the root exists";

    // A file where a folder level belongs.
    WriteFileBytes(dir.Utf8("file"), "x");
    EXPECT_EQ(CPathDialog::CreateFolderPath(dir / "file/sub", FALSE), 2);
    // An invalid level after a valid one: the levels before it may be made.
    EXPECT_EQ(CPathDialog::CreateFolderPath(dir / "made/a?b", FALSE), 1);
}

TEST(PathDialog, EnsuringDropsOneTrailingSeparatorAndCreatesWithoutAsking)
{
    TempDir dir;
    // If any question were asked, the answer No would stop the creation, so a successful creation
    // here shows that nothing was asked.
    MessageBoxes boxes(IDNO);
    EXPECT_EQ(CPathDialog::EnsurePathExists(dir / "x/"), 0);
    EXPECT_TRUE(gf::FolderExists(dir / "x"));
    EXPECT_EQ(CPathDialog::EnsurePathExists(_T("/")), 0);
    EXPECT_EQ(CPathDialog::EnsurePathExists(CString()), 0) << "an empty path is the root";
    EXPECT_TRUE(boxes.texts.empty());

    // "y//" loses one separator and becomes "y/", whose last level is empty, so it is reported as
    // invalid.
    EXPECT_EQ(CPathDialog::EnsurePathExists(dir / "y//"), 1) << "only one separator is dropped";
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], _T("The folder:\n\n") + (dir / "y/") + _T("\n\nis invalid. Please reenter."));
}

TEST(PathDialog, MakingSureAsksAndReports)
{
    TempDir dir;
    {
        MessageBoxes no(IDNO);
        // Answering No gives -1 and leaves even the first level uncreated.
        EXPECT_EQ(CPathDialog::MakeSurePathExists(dir / "new/sub", TRUE), -1);
        EXPECT_FALSE(gf::FolderExists(dir / "new"));
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0], _T("The folder:\n\n") + (dir / "new/sub") +
                                   _T("\n\ndoes not exist. Do you want the folder to be created?"));
        EXPECT_EQ(no.types[0], MB_YESNO | MB_ICONQUESTION);
    }
    {
        MessageBoxes yes(IDYES);
        EXPECT_EQ(CPathDialog::MakeSurePathExists(dir / "new/sub", TRUE), 0);
        EXPECT_TRUE(gf::FolderExists(dir / "new/sub"));
        EXPECT_EQ(yes.texts.size(), 1u) << "asked once for both levels";
        EXPECT_EQ(CPathDialog::MakeSurePathExists(dir / "new/sub", TRUE), 0);
        EXPECT_EQ(yes.texts.size(), 1u) << "an existing folder is not asked about";
    }
    {
        MessageBoxes boxes(IDYES);
        WriteFileBytes(dir.Utf8("file"), "x");
        // Even with FALSE as the second argument, the failure is still reported in a box, so two
        // texts are expected after the two calls below.
        EXPECT_EQ(CPathDialog::MakeSurePathExists(dir / "file/sub", FALSE), 2);
        EXPECT_EQ(CPathDialog::MakeSurePathExists(_T("/a?b"), TRUE), 1);
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[0], _T("The folder:\n\n") + (dir / "file/sub") +
                                      _T("\n\ncan not be created. Please double check."));
        EXPECT_EQ(boxes.texts[1], CString(_T("The folder:\n\n/a?b\n\nis invalid. Please reenter.")));
        // Only the icon bits are compared, so other style flags on the warning box do not matter.
        EXPECT_EQ(boxes.types[1] & MB_ICONMASK, MB_ICONWARNING);
    }
}

namespace
{
// What the browse window showed, read inside its modal loop.
struct Seen
{
    CString caption;
    CString initialText;
    bool statusHidden = false;
    bool clientEdge = false;
    int editTopGap = 0, editBottomGap = 0;
    bool sameWidth = false;
    // okAfterClearing starts true so that, if the callback never runs, the EXPECT_FALSE on it
    // fails rather than passing silently.
    bool okAfterTyping = false, okAfterClearing = true;
    bool openAfterInvalid = false, focusInEdit = false;
    CString typed;
};
Seen* g_seen = nullptr;
CString* g_typed = nullptr;

void DriveBrowser(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer is killed first so the callback runs only once, even though it pumps messages
    // while it works.
    KillTimer(nullptr, id);
    Seen& s = *g_seen;
    HWND dlg = GetActiveWindow();
    HWND edit = GetDlgItem(dlg, GF_PATH_EDIT);
    HWND ok = GetDlgItem(dlg, IDOK);
    // If the expected controls are missing, the dialog is cancelled so the test fails instead of
    // waiting forever in DoModal.
    if (!edit || !ok)
    {
        EndDialog(dlg, IDCANCEL);
        return;
    }
    TCHAR text[MAX_PATH] = {};
    GetWindowText(dlg, text, MAX_PATH);
    s.caption = text;
    GetWindowText(edit, text, MAX_PATH);
    s.initialText = text;
    s.statusHidden = !IsWindowVisible(GetDlgItem(dlg, GF_BROWSE_STATUS));
    s.clientEdge = (GetWindowLong(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
    RECT er{}, tr{};
    GetWindowRect(edit, &er);
    GetWindowRect(GetDlgItem(dlg, GF_BROWSE_TREE), &tr);
    // The test expects 27 and 4, which means the edit box is 23 pixels tall and ends 4 pixels
    // above the tree.
    s.editTopGap = tr.top - er.top;
    s.editBottomGap = tr.top - er.bottom;
    s.sameWidth = er.left == tr.left && er.right == tr.right;

    SetWindowText(edit, u"/tmp");
    s.okAfterTyping = IsWindowEnabled(ok);
    SetWindowText(edit, u"");
    s.okAfterClearing = IsWindowEnabled(ok);

    SetWindowText(edit, u"/a?b");
    SetFocus(ok);
    // This simulates an OK click. An invalid path must leave the dialog open and put focus back in
    // the edit box.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    s.openAfterInvalid = IsWindow(dlg) && IsWindowVisible(dlg);
    s.focusInEdit = GetFocus() == edit;

    // A missing folder, created after the question is answered Yes.
    SetWindowText(edit, *g_typed);
    // The typed folder does not exist yet, so the hook answers Yes to the question, the folder is
    // made, and DoModal returns IDOK after this callback returns.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
}

void CancelBrowser(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND dlg = GetActiveWindow();
    SetWindowText(GetDlgItem(dlg, GF_PATH_EDIT), u"/tmp");
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
} // namespace

TEST(PathDialog, TheBrowserTakesTheTypedPath)
{
    TempDir dir;
    Seen seen;
    CString typed = dir / "made/here";
    // Timer callbacks take no user data, so the test reaches them through these globals, which are
    // cleared at the end of the test.
    g_seen = &seen;
    g_typed = &typed;
    MessageBoxes boxes(IDYES);
    CString start = CString::FromUtf8(dir.Path());
    CPathDialog dlg(_T("Select Directory"), _T("Input Images"), start);
    SetTimer(nullptr, 0, 10, DriveBrowser);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), typed);
    EXPECT_TRUE(gf::FolderExists(typed));

    EXPECT_EQ(seen.caption, CString(_T("Select Directory")));
    EXPECT_EQ(seen.initialText, start);
    EXPECT_TRUE(seen.statusHidden);
    EXPECT_TRUE(seen.clientEdge);
    EXPECT_EQ(seen.editTopGap, 27);
    EXPECT_EQ(seen.editBottomGap, 4);
    EXPECT_TRUE(seen.sameWidth);
    EXPECT_TRUE(seen.okAfterTyping);
    EXPECT_FALSE(seen.okAfterClearing);
    EXPECT_TRUE(seen.openAfterInvalid);
    EXPECT_TRUE(seen.focusInEdit);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], CString(_T("The folder:\n\n/a?b\n\nis invalid. Please reenter.")));
    // The second text is the "does not exist" question about the typed folder.
    EXPECT_EQ(boxes.texts[1].Find(_T("does not exist")) > 0, true);
    g_seen = nullptr;
    g_typed = nullptr;
}

TEST(PathDialog, CancelAnswersMinusOne)
{
    // The caption and initial path are both null, and Cancel makes DoModal return -1.
    CPathDialog dlg(nullptr, _T("Output Folder"), nullptr);
    SetTimer(nullptr, 0, 10, CancelBrowser);
    EXPECT_EQ(dlg.DoModal(), -1);
}

namespace
{
struct Placed
{
    HWND owner = nullptr;
    RECT rect{};
    CString text;
};
Placed* g_placed = nullptr;

void ReadPlacement(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND dlg = GetActiveWindow();
    g_placed->owner = GetWindow(dlg, GW_OWNER);
    GetWindowRect(dlg, &g_placed->rect);
    TCHAR text[MAX_PATH] = {};
    GetWindowText(GetDlgItem(dlg, GF_PATH_EDIT), text, MAX_PATH);
    g_placed->text = text;
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
} // namespace

// Opened from a dialog over the main window without a folder of its own: above that dialog,
// centred over it, at the user's pictures.
TEST(PathDialog, OpensOverTheDialogInUseAtThePicturesFolder)
{
    TempDir home;
    const std::string pictures = home.Path() + "/Bilder";
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(home.Path() + "/.config");
    // This points the user's pictures folder at HOME/Bilder, so that the empty initial path below
    // makes the dialog open there.
    std::ofstream(home.Path() + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EnvVar homeVar("HOME", home.Path());
    EnvVar config("XDG_CONFIG_HOME", home.Path() + "/.config");

    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, u"Static", u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0));
    HWND batch = CreateWindowEx(0, u"Static", u"batch", WS_POPUP | WS_VISIBLE, 500, 300, 300, 200, main.m_hWnd,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(batch, nullptr);
    // Making the child window active lets the test check that the dialog is owned by the active
    // window rather than by the window passed in.
    SetActiveWindow(batch);

    Placed placed;
    g_placed = &placed;
    CPathDialog dlg(_T("Select Directory"), _T("Output Folder"), _T(""), &main);
    SetTimer(nullptr, 0, 10, ReadPlacement);
    EXPECT_EQ(dlg.DoModal(), -1);
    g_placed = nullptr;
    EXPECT_EQ(placed.owner, batch);
    // The child window is placed at (500,300) with size 300×200, so its centre is (650,400), and
    // the dialog should be centred on that point.
    EXPECT_NEAR((placed.rect.left + placed.rect.right) / 2, 650, 1);
    EXPECT_NEAR((placed.rect.top + placed.rect.bottom) / 2, 400, 1);
    EXPECT_EQ(placed.text, CString::FromUtf8(pictures));
    DestroyWindow(batch);
    main.DestroyWindow();
}
