/*
 * Exercises the folder browser through SHBrowseForFolderW, driven from inside its own modal loop.
 * RecordCallback moves the selection to the start folder on BFFM_INITIALIZED and records the path
 * of every BFFM_SELCHANGED. A thread timer with no window runs DriveBrowse once. DriveBrowse
 * snapshots the list, selects "b" with a single click, enters "a" with a double click and presses
 * OK. The timer callback gets no data of its own, so g_browse shares the record with it and must
 * be set before the dialog starts.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FolderBrowse.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The start folder, each selection path in order, and the list's contents after each step.
struct BrowseRecord
{
    std::u16string start;
    std::vector<std::u16string> selections;
    std::vector<std::vector<std::u16string>> listings;
    bool statusHidden = false;
};
BrowseRecord* g_browse = nullptr;

// Always returns 0.
int RecordCallback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data)
{
    auto* r = reinterpret_cast<BrowseRecord*>(data);
    if (message == BFFM_INITIALIZED)
        SendMessage(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(r->start.c_str()));
    if (message == BFFM_SELCHANGED)
    {
        TCHAR path[MAX_PATH];
        EXPECT_TRUE(SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path));
        r->selections.push_back(path);
    }
    return 0;
}

std::vector<std::u16string> Listing(HWND list)
{
    std::vector<std::u16string> out;
    const LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
    {
        TCHAR text[MAX_PATH] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// LB_SETCURSEL notifies nobody, so the WM_COMMAND a user's click would bring is sent by hand.
void Pick(HWND dlg, HWND list, int index, WORD code)
{
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(GF_BROWSE_TREE, code), reinterpret_cast<LPARAM>(list));
}

// The list holds ".." first and then the folders sorted, so index 1 is "a" and index 2 is "b".
void DriveBrowse(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    BrowseRecord& r = *g_browse;
    HWND dlg = GetActiveWindow();
    HWND list = GetDlgItem(dlg, GF_BROWSE_TREE);
    r.statusHidden = !IsWindowVisible(GetDlgItem(dlg, GF_BROWSE_STATUS));
    r.listings.push_back(Listing(list));
    Pick(dlg, list, 2, LBN_SELCHANGE); // selects b, stays in the folder
    r.listings.push_back(Listing(list));
    Pick(dlg, list, 1, LBN_DBLCLK); // enters a
    r.listings.push_back(Listing(list));
    // OK answers with the folder the dialog has entered, "a".
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}
} // namespace

TEST(FolderBrowse, SelectingEnteringAndAnswering)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Utf8("b"));
    std::filesystem::create_directories(dir.Utf8("a/inner"));
    BrowseRecord record;
    record.start = gf::Utf8ToUtf16(dir.Path());
    g_browse = &record;
    TCHAR display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.pszDisplayName = display;
    info.lpszTitle = u"Pick";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = RecordCallback;
    info.lParam = reinterpret_cast<LPARAM>(&record);
    SetTimer(nullptr, 0, 10, DriveBrowse);
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    g_browse = nullptr;
    ASSERT_NE(item, nullptr);
    TCHAR path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListW(item, path));
    EXPECT_EQ(std::u16string(path), record.start + u"/a");
    EXPECT_EQ(std::u16string(display), u"a");
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    // The returned item list belongs to the caller and is freed with the shell's allocator.
    allocator->Free(item);

    EXPECT_TRUE(record.statusHidden) << "no status line without BIF_STATUSTEXT";
    const std::vector<std::u16string> top = {u"..", u"a", u"b"};
    ASSERT_EQ(record.listings.size(), 3u);
    EXPECT_EQ(record.listings[0], top);
    EXPECT_EQ(record.listings[1], top);
    EXPECT_EQ(record.listings[2], (std::vector<std::u16string>{u"..", u"inner"}));
    EXPECT_EQ(record.selections,
              (std::vector<std::u16string>{record.start, record.start + u"/b", record.start + u"/a"}));
}

// A null item gives FALSE and also empties the buffer.
TEST(FolderBrowse, ItemsThatNameNoFolderGiveNoPath)
{
    TCHAR path[MAX_PATH] = u"old";
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    EXPECT_EQ(path[0], 0);
}
