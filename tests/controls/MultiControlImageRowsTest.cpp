// The parameter editor's image rows: where a row's file is found, the folder
// listing and its order, the ".tmb" thumbnail names and sizes, the cache's
// life, the greyed thumbnails, the file picker and the list's clicks.
#include "RecordingParent.h"

#include "flow/GraphConstants.h"
#include "imaging/ISImageEx.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDir.h"
#include "tests/support/HalvesPicture.h"
#include "ui/controls/MultiControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Writes a file holding the single byte "x". No image loader reads that as a picture, so the tests
// use it for folder entries that only need to exist and for a file that must fail to load.
void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// An editor whose file picker answers from the test.
class PickingControl : public CMultiControl
{
public:
    // Records every mode it is called with. It then hands over to the real dialog when
    // useFileDialog is set, returns FALSE when answer is empty, and otherwise writes answer into
    // chosen and returns TRUE.
    BOOL AskImageFile(int mode, CString* chosen) override
    {
        modes.push_back(mode);
        if (useFileDialog)
            return CMultiControl::AskImageFile(mode, chosen);
        if (answer.IsEmpty())
            return FALSE;
        *chosen = answer;
        return TRUE;
    }
    // The file this picker returns; empty makes the picker return FALSE, so the row acts as if the
    // choice was cancelled.
    CString answer;
    // Every mode passed to AskImageFile, in call order; the tests expect 0 from a file row's
    // button and 100 from a list row's button.
    std::vector<int> modes;
    bool useFileDialog = false; // the program's own file dialog, driven by the test
};

// A thumbnail name is "TMB_", then the image folder's last component with spaces turned into
// underscores, then "_", the picture's file name and ".tmb", all inside the thumbnail folder. For
// example, "/home/me/My Textures" with "/x/b.png" gives "/u/T/TMB_My_Textures_b.png.tmb". A
// relative folder puts nothing between the two underscores. An empty folder drops the component
// and its underscore. A relative picture path gets its name right beside it. A backslashed folder
// still yields "textures".
TEST(MultiControlImageRows, ThumbnailNamesFollowTheFolderRule)
{
    struct Case
    {
        const char16_t* imageFolder;
        const char16_t* thumbFolder;
        const char16_t* path;
        const char16_t* expected;
    } cases[] = {
        {u"/opt/gf/textures", u"/u/Thumbnails", u"/opt/gf/textures/wood.jpg", u"/u/Thumbnails/TMB_textures_wood.jpg.tmb"},
        {u"/home/me/My Textures", u"/u/T", u"/x/b.png", u"/u/T/TMB_My_Textures_b.png.tmb"},
        {u"textures", u"/u/T", u"/a/b.png", u"/u/T/TMB__b.png.tmb"},
        {u"", u"/u/T", u"/a/b.png", u"/u/T/TMB_b.png.tmb"},
        {u"/opt/gf/textures", u"/u/T", u"b.png", u"b.png.tmb"},
        {u"C:\\data\\textures", u"/u/T", u"C:\\a\\b.png", u"/u/T/TMB_textures_b.png.tmb"},
    };
    // A fresh editor for each case, so no folder setting carries over from the case before.
    for (const Case& c : cases)
    {
        CMultiControl ed;
        ed.m_strImageFolder = c.imageFolder;
        ed.m_strThumbFolder = c.thumbFolder;
        EXPECT_EQ(ed.GetThumbnailPath(c.path).ToUtf8(), CString(c.expected).ToUtf8());
    }
    // Without a folder of the owner's, never beside the user's picture.
    CMultiControl ed;
    ed.m_strImageFolder = u"/opt/gf/textures";
    EXPECT_EQ(ed.GetThumbnailPath(u"/a/b.png").ToUtf8(),
              (CMultiControl::DefaultThumbFolder() + u"/TMB_textures_b.png.tmb").ToUtf8());
    EXPECT_NE(CMultiControl::DefaultThumbFolder().Find(u"/GlowFurnace/Thumbnails"), -1);
}

// Fixture: a "textures" folder with four files that have picture extensions but no image data, a
// text file and a directory named like a picture. There is also an empty "thumbs" folder. The
// editor points at both folders.
class ImageFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // create_directories makes "textures" and a directory "sub.png" inside it; the listing
        // must leave that directory out although its name ends like a picture.
        fs::create_directories(dir.Utf8("textures/sub.png"));
        for (const char* name : {"textures/b.png", "textures/Wood.JPG", "textures/apple.gif", "textures/notes.txt",
                                 "textures/ab.pcx"})
            Touch(dir.Utf8(name));
        fs::create_directories(dir.Utf8("thumbs"));
        ed.m_strImageFolder = dir / "textures";
        ed.m_strThumbFolder = dir / "thumbs";
    }
    // The editor's listing as bare file names in its own order, so expectations do not depend on
    // the temporary path.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < ed.m_arrImageFiles.GetSize(); ++i)
            out.push_back(fs::path(ed.m_arrImageFiles[i].ToUtf8()).filename().string());
        return out;
    }
    TempDir dir;
    PickingControl ed;
};

TEST_F(ImageFolder, ListsPicturesSortedByNameWithoutExtension)
{
    // An empty name still makes the editor list the folder, leaving out notes.txt and the sub.png
    // directory.
    ed.ResolveImageFile(CString());
    // "ab" before "apple" before "b" before "wood": compared in lower case without the extension.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ab.pcx", "apple.gif", "b.png", "Wood.JPG"}));
}

// A row's text is matched against the listing by file name alone, ignoring its folder and letter
// case. So "/other/Wood.jpg" becomes the listed Wood.JPG, index 3 of ab, apple, b, Wood. With no
// match the text becomes "Missing: " plus the name in lower case, and the value is -1. In every
// case the maximum becomes the entry count, 4.
TEST_F(ImageFolder, ARowFindsItsFileByNameInTheFolderOrSaysItIsMissing)
{
    struct Case
    {
        CString text;
        CString shown;
        double value;
    } cases[] = {
        {u"/other/Wood.jpg", dir / "textures/Wood.JPG", 3},
        {dir / "textures/b.png", dir / "textures/b.png", 2},
        {u"/other/wood.jpg.old", u"Missing: wood.jpg.old", -1},
        {u"/gone/Stone.PNG", u"Missing: stone.png", -1},
    };
    for (const Case& c : cases)
    {
        // SetRow takes text, value, minimum, maximum, type and special; the value and maximum
        // passed here are replaced by the lookup.
        ed.SetRow(0, c.text, 1, 0, 0, TYPE_IMGFILEBROWSER, 2);
        EXPECT_EQ(ed.GetRowText(0).ToUtf8(), c.shown.ToUtf8());
        EXPECT_EQ(ed.GetValue(0), c.value) << c.text.ToUtf8();
        EXPECT_EQ(ed.m_dMax[0], 4);
    }
    // A folder that does not exist lists nothing, so a name that exists in the real folder is
    // still reported missing.
    ed.m_strImageFolder = dir / "empty";
    ed.SetRow(0, u"/x/wood.jpg", 0, 0, 0, TYPE_IMGFILEBROWSER, 2);
    EXPECT_EQ(ed.GetRowText(0), CString(u"Missing: wood.jpg"));
    EXPECT_EQ(ed.GetValue(0), -1);
}

// The listing becomes ab, apple, b, Wood, z0..z5 (10 entries), and special 3 is the visible count.
// The expectations follow this rule: an entry below the visible count scrolls to 0 (b at 2).
// Otherwise the first entry is the index less half the visible count (3 / 2 = 1), capped at count
// less visible. So z2 at 6 gives 5, and z5 at 9 gives 8, lowered to 7.
TEST_F(ImageFolder, SelectingScrollsTheEntryIntoView)
{
    for (int i = 0; i < 6; ++i)
        Touch(dir.Utf8(("textures/z" + std::to_string(i) + ".png").c_str()));
    ed.SetRow(0, dir / "textures/z5.png", 0, 0, 0, TYPE_IMGFILEBROWSER, 3); // the last of 10 entries
    EXPECT_EQ(ed.GetValue(0), 9);
    EXPECT_EQ(ed.m_nFirstEntry, 7) << "lowered to the count less the visible ones";
    ed.SetRow(0, dir / "textures/b.png", 0, 0, 0, TYPE_IMGFILEBROWSER, 3);
    EXPECT_EQ(ed.GetValue(0), 2);
    EXPECT_EQ(ed.m_nFirstEntry, 0) << "already in view from the top";
    ed.SetRow(0, dir / "textures/z2.png", 0, 0, 0, TYPE_IMGFILEBROWSER, 3); // entry 6 of 10
    EXPECT_EQ(ed.GetValue(0), 6);
    EXPECT_EQ(ed.m_nFirstEntry, 5) << "six less half the visible count";
}

// A thumbnail is 52 x 35. The picture is scaled to cover that cell and then cut from its top-left
// corner. A 100 x 50 picture scales by the larger of 52/100 and 35/50, which is 0.7, giving 70 x
// 35; its red half ends at x 35, so x 40 is blue. A 50 x 100 picture scales by 52/50 to 52 x 104;
// red runs down to y 52, so all 35 kept rows are red.
TEST_F(ImageFolder, ThumbnailsCoverTheCellFromTheTopLeft)
{
    struct Case
    {
        const char* name;
        int w, h;
        bool vertical;
        POINT red, blue; // in the 52 x 35 thumbnail; blue (-1, -1) when none is left
    } cases[] = {
        {"textures/wide.bmp", 100, 50, false, {30, 10}, {40, 10}}, // 70 x 35, red up to x 35
        {"textures/tall.bmp", 50, 100, true, {10, 30}, {-1, -1}},  // 52 x 104, red down to y 52
    };
    for (const Case& c : cases)
    {
        WriteHalves(dir / c.name, c.w, c.h, c.vertical, IMAGEFILE_BMP);
        CISImageEx thumb;
        ASSERT_TRUE(ed.LoadThumbnail(dir / c.name, &thumb)) << c.name;
        EXPECT_EQ(thumb.m_nWidth, 52) << c.name;
        EXPECT_EQ(thumb.m_nHeight, 35) << c.name;
        EXPECT_EQ(PixelOf(thumb, c.red.x, c.red.y), RGB(255, 0, 0)) << c.name;
        if (c.blue.x >= 0)
        {
            EXPECT_EQ(PixelOf(thumb, c.blue.x, c.blue.y), RGB(0, 0, 255)) << c.name;
        }
        CISImageEx stored;
        // Making a thumbnail also writes it, at 24 bits per pixel, to the path GetThumbnailPath
        // gives for the picture.
        ASSERT_EQ(stored.Load(ed.GetThumbnailPath(dir / c.name), 2, 0), 0) << "a 24-bit BMP in the cache";
        EXPECT_EQ(stored.m_nWidth, 52);
        EXPECT_EQ(stored.m_nHeight, 35);
        EXPECT_EQ(stored.m_nBpp, 24);
    }
}

// A cached thumbnail is used as it is while its modification time is later than its picture's;
// otherwise it is made again and overwritten.
TEST_F(ImageFolder, TheCacheIsReadUntilItsPictureChanges)
{
    const CString picture = dir / "textures/wood.bmp";
    WriteHalves(picture, 100, 50, false, IMAGEFILE_BMP);
    const CString cached = ed.GetThumbnailPath(picture);
    {
        // A 10 x 10 green image written at the cache path: its width tells a read of the cache
        // from a freshly made 52-wide thumbnail.
        CISImageEx marker;
        ASSERT_EQ(marker.Create(10, 10, 24), 0);
        marker.FillColor(RGB(0, 200, 0));
        ASSERT_EQ(marker.Save(cached, 2), 0);
    }
    // Both times are set an hour either side of the picture's own time, keeping the comparison
    // well clear of timestamp granularity.
    const auto now = fs::last_write_time(picture.ToUtf8());
    fs::last_write_time(cached.ToUtf8(), now + std::chrono::hours(1));
    CISImageEx thumb;
    ASSERT_TRUE(ed.LoadThumbnail(picture, &thumb));
    EXPECT_EQ(thumb.m_nWidth, 10) << "a thumbnail newer than its picture is used as it is";
    fs::last_write_time(cached.ToUtf8(), now - std::chrono::hours(1));
    ASSERT_TRUE(ed.LoadThumbnail(picture, &thumb));
    EXPECT_EQ(thumb.m_nWidth, 52) << "an older one is made again";
    CISImageEx stored;
    ASSERT_EQ(stored.Load(cached, 2, 0), 0);
    EXPECT_EQ(stored.m_nWidth, 52);

    CISImageEx none;
    // b.png holds only "x", so loading fails and nothing is written at its cache path.
    EXPECT_FALSE(ed.LoadThumbnail(dir / "textures/b.png", &none)) << "an unreadable picture gives no thumbnail";
    EXPECT_FALSE(CMultiControl::FileExists(ed.GetThumbnailPath(dir / "textures/b.png")));
}

TEST_F(ImageFolder, AListRowDrawsItsEntriesScrollBarNameStripAndButton)
{
    // A list row over apple.gif (entry 1) with two visible cells, and below it a file row; the
    // table samples each drawn part against the layout noted below.
    ed.SetRow(0, dir / "textures/apple.gif", 0, 0, 0, TYPE_IMGFILEBROWSER, 2);
    ed.SetRow(1, u"/x/stone.png", 0, 0, 1, TYPE_IMGFILE, 1);
    ed.SetRowCount(2);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap surface;
    surface.CreateCompatibleBitmap(&dc, 200, 200);
    CBitmap* old = dc.SelectObject(&surface);
    // The surface is filled with the panel colour first, so pixels the row does not draw read as
    // background.
    dc.FillSolidRect(0, 0, 200, 200, ed.m_clrBack);
    ed.DrawRows(&dc, RECT{0, 0, 200, 200});
    const gf::Pixels px = gf::ReadPixels(dc.m_hDC);
    dc.SelectObject(old);
    // Row 0 spans y 2..102 and x 0..185: list 2..82 (two cells), name strip and button 87..102.
    struct Px
    {
        int x, y;
        COLORREF colour;
        const char* what;
    } table[] = {
        {170, 5, 0xDACFCB, "first entry"},
        {170, 41, 0xB7B1AE, "line under an unselected entry"},
        {170, 45, 0xB8916D, "the selected entry"},
        {175, 10, 0x635952, "scroll bar"},
        {180, 10, 0xAFA9A6, "its thumb, half the bar at the top"},
        {180, 60, 0x635952, "below the thumb"},
        {158, 95, 0xD6D0CD, "name strip"},
        {0, 87, 0x404040, "its frame"},
        {165, 87, 0x969696, "button raised: light top-left"},
        {184, 101, 0x202020, "and dark bottom-right"},
        {158, 115, 0x9997D4, "a highlighted file field (row 1 at 112..127)"},
        {165, 112, 0x969696, "its button"},
    };
    for (const Px& p : table)
        EXPECT_EQ(px.At(p.x, p.y), p.colour) << p.what << " at (" << p.x << ", " << p.y << ")";
    // With two cells and apple at index 1 selected, the list starts at entry 0: ab in the first
    // cell, apple highlighted in the second.
    EXPECT_EQ(ed.m_nFirstVisibleEntry, 0);
    EXPECT_EQ(ed.m_rcRow[0].bottom, 102);
}

TEST(MultiControlImageRowsLook, GreyedThumbnailsAreTintedTowardsThePanel)
{
    // A 2 x 1 picture, white then black, drawn greyed at (1, 1). Both pixels come out tinted
    // toward the panel, white as (132, 137, 150) and black as (66, 68, 75), while the source bits
    // stay as they were.
    CISImageEx image;
    ASSERT_EQ(image.Create(2, 1, 24), 0);
    BYTE* p = image.GetBits();
    // Raw bytes of a 24-bit image, three per pixel.
    p[0] = p[1] = p[2] = 255; // white
    p[3] = p[4] = p[5] = 0;   // black
    CMultiControl ed;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap surface;
    surface.CreateCompatibleBitmap(&dc, 4, 4);
    CBitmap* old = dc.SelectObject(&surface);
    ed.DrawImageGreyed(&dc, &image, POINT{1, 1});
    const gf::Pixels px = gf::ReadPixels(dc.m_hDC);
    dc.SelectObject(old);
    EXPECT_EQ(px.At(1, 1), RGB(132, 137, 150)) << "never brighter than the panel";
    EXPECT_EQ(px.At(2, 1), RGB(66, 68, 75));
    EXPECT_EQ(image.GetBits()[0], 255) << "the picture itself is left alone";
}

// Adds real windows, a recording parent and the editor as its child, so clicks go through the
// message loop and the editor's posts to its parent can be read back.
class ImageRowInput : public ImageFolder
{
protected:
    void SetUp() override
    {
        ImageFolder::SetUp();
        gf::testing::ResetInput();
        ASSERT_TRUE(parent.CreateAt(RECT{0, 0, 300, 400}));
        ASSERT_TRUE(ed.CreateChild(RECT{0, 0, 200, 300}, &parent));
    }
    // The child is destroyed before its parent, and the queue is pumped so no pending message
    // reaches the next test.
    void TearDown() override
    {
        ed.DestroyWindow();
        parent.DestroyWindow();
        recording::PumpWithPreTranslate();
        gf::testing::ResetInput();
    }
    // The row count is dropped to 0 before SetRow and raised after it. The redraw and pump then
    // leave m_rcRow holding the drawn rectangles that clicks aim at. Records made during setup are
    // cleared so they are not counted as posts.
    void Rows(int type, const CString& text, double special)
    {
        ed.SetRowCount(0);
        ed.SetRow(0, text, 0, 0, 1, static_cast<BYTE>(type), special);
        ed.SetRowCount(1);
        ed.Redraw();
        recording::PumpWithPreTranslate();
        parent.reports.clear();
    }
    // Returns the low-word code and the high word of each WM_HSCROLL the parent received since the
    // last call, then clears the record.
    std::vector<std::pair<int, int>> Taken()
    {
        recording::PumpWithPreTranslate();
        std::vector<std::pair<int, int>> out;
        for (const recording::Report& r : parent.Of(WM_HSCROLL))
            out.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
        parent.reports.clear();
        return out;
    }
    void Click(POINT p)
    {
        // Input is reset before each press, so two clicks at one point are not taken as a double
        // click.
        gf::testing::ResetInput();
        gf::testing::Click(ed.m_hWnd, p);
        recording::PumpWithPreTranslate();
    }
    recording::RecordingParent parent;
};

// A file row's button at its right edge asks the picker in mode 0. The chosen file becomes the row
// text with value 1. The image folder becomes the chosen file's folder exactly as written, ".."
// included. A thumbnail already cached for that file is deleted, and the change is posted with
// code 8.
TEST_F(ImageRowInput, TheFileButtonOfAFileRowTakesTheChosenFileAndItsFolder)
{
    const CString chosen = dir / "thumbs/../picked/stone.png";
    fs::create_directories(dir.Utf8("picked"));
    WriteHalves(dir / "picked/stone.png", 4, 4, false, IMAGEFILE_BMP);
    // Made before the click, so its absence afterwards shows that an old thumbnail of the newly
    // chosen file is thrown away.
    Touch(ed.GetThumbnailPath(chosen).ToUtf8());
    Rows(TYPE_IMGFILE, u"/old/wood.jpg", 0);
    const RECT r = ed.m_rcRow[0];
    ed.answer = chosen;
    Click(POINT{r.right - 5, (r.top + r.bottom) / 2});
    EXPECT_EQ(ed.modes, std::vector<int>{0});
    EXPECT_EQ(ed.GetRowText(0).ToUtf8(), chosen.ToUtf8());
    EXPECT_EQ(ed.GetValue(0), 1);
    EXPECT_EQ(ed.m_strImageFolder.ToUtf8(), (dir / "thumbs/../picked").ToUtf8());
    EXPECT_FALSE(CMultiControl::FileExists(ed.GetThumbnailPath(chosen))) << "its old thumbnail is dropped";
    const auto posts = Taken();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.front(), (std::pair<int, int>{8, 0}));

    // An empty answer makes the picker return FALSE, so this click leaves the row text as it was.
    ed.answer.Empty(); // cancelled: nothing changes
    Click(POINT{r.right - 5, (r.top + r.bottom) / 2});
    EXPECT_EQ(ed.GetRowText(0).ToUtf8(), chosen.ToUtf8());
}

TEST_F(ImageRowInput, AListRowChoosesEntriesScrollsAndPicksWithoutMovingItsFolder)
{
    for (int i = 0; i < 6; ++i)
        Touch(dir.Utf8(("textures/z" + std::to_string(i) + ".png").c_str()));
    // The listing is ab, apple, b, Wood, z0..z5, so apple is entry 1; special 3 shows three cells.
    Rows(TYPE_IMGFILEBROWSER, dir / "textures/apple.gif", 3);
    ASSERT_EQ(ed.GetValue(0), 1);
    const RECT r = ed.m_rcRow[0];
    // The second visible cell.
    Click(POINT{r.left + 20, r.top + 40 + 10});
    EXPECT_EQ(ed.GetValue(0), ed.m_nFirstVisibleEntry + 1);
    EXPECT_EQ(ed.GetRowText(0), ed.m_arrImageFiles[static_cast<int>(ed.GetValue(0))]);
    const auto posts = Taken();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.front().first, 8);

    const int first = ed.m_nFirstEntry;
    POINT screen{r.left + 20, r.top + 20};
    ::ClientToScreen(ed.m_hWnd, &screen);
    // HandleMouseWheel takes screen coordinates. A delta of -120 moves the first entry one down,
    // and +120 moves it back.
    EXPECT_TRUE(ed.HandleMouseWheel(0, -120, screen));
    EXPECT_EQ(ed.m_nFirstEntry, first + 1) << "towards the user: one entry down";
    EXPECT_TRUE(ed.HandleMouseWheel(0, 120, screen));
    EXPECT_EQ(ed.m_nFirstEntry, first);

    const CString folder = ed.m_strImageFolder;
    WriteHalves(dir / "picked.png", 4, 4, false, IMAGEFILE_BMP);
    ed.answer = dir / "picked.png";
    // The button at the row's bottom-right corner asks in mode 100. A file outside the folder
    // gives value -1 and its full path as row text, and the image folder is left unchanged.
    Click(POINT{r.right - 5, r.bottom - 5});
    EXPECT_EQ(ed.modes.back(), 100);
    EXPECT_EQ(ed.GetValue(0), -1);
    EXPECT_EQ(ed.GetRowText(0).ToUtf8(), (dir / "picked.png").ToUtf8());
    EXPECT_EQ(ed.m_strImageFolder, folder);
}

// The step a test takes inside the file dialog, once it is up.
std::function<void(HWND)> g_dialogStep;

// Timer callback. SetTimer with no window and zero delay fires from the message loop that runs
// while the dialog is up, so the step acts inside it. The timer is killed first so the step runs
// once per arming, and the active window is taken to be the dialog.
void RunDialogStep(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND dialog = ::GetActiveWindow();
    if (g_dialogStep && dialog)
        g_dialogStep(dialog);
}

// LB_FINDSTRINGEXACT from -1 searches the whole list from its start and returns -1 when the name
// is not there.
int ListIndexOf(HWND dialog, const char16_t* name)
{
    return static_cast<int>(::SendMessage(::GetDlgItem(dialog, GF_FILE_LIST), LB_FINDSTRINGEXACT,
                                          static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)));
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so the notification a user's choice would produce is sent
// by hand and the dialog sees the new selection.
void SelectInList(HWND dialog, const char16_t* name)
{
    HWND list = ::GetDlgItem(dialog, GF_FILE_LIST);
    ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(ListIndexOf(dialog, name)), 0);
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GF_FILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// The "..." button of a file row opens the program's file dialog; the file
// chosen by a typed name, a double-click or the Open button becomes the row's
// file and the change is committed to the parent; a file that is no picture is
// refused with the reason, and the row keeps its file.
TEST_F(ImageRowInput, TheFileDialogOfAFileRowTakesTheFileByEveryWayOfChoosing)
{
    fs::create_directories(dir.Utf8("picked"));
    WriteHalves(dir / "picked/stone.png", 4, 4, false, IMAGEFILE_BMP);
    WriteHalves(dir / "picked/wood.png", 4, 4, false, IMAGEFILE_BMP);
    WriteHalves(dir / "picked/sand.png", 4, 4, false, IMAGEFILE_BMP);
    Touch(dir.Utf8("picked/notes.txt"));
    ed.m_strImageFolder = dir / "picked";
    ed.useFileDialog = true;
    std::vector<CString> asked;
    // Message boxes go to this hook, which records the text and answers IDOK, so a refusal cannot
    // block the test; the previous hook is restored at the end.
    const MessageBoxHook previous = SetMessageBoxHook([&](const CString& text, UINT) {
        asked.push_back(text);
        return IDOK;
    });
    struct Way
    {
        const char* name;
        const char16_t* file;
        std::function<void(HWND)> step;
    };
    const Way ways[] = {
        {"typed name", u"stone.png",
         [](HWND d) {
             ::SetDlgItemText(d, GF_FILE_NAME, u"stone.png");
             ::SetFocus(::GetDlgItem(d, GF_FILE_NAME));
             gf::testing::PressKey(VK_RETURN);
         }},
        {"double-click", u"wood.png",
         [](HWND d) {
             SelectInList(d, u"wood.png");
             HWND list = ::GetDlgItem(d, GF_FILE_LIST);
             ::SendMessage(d, WM_COMMAND, MAKEWPARAM(GF_FILE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
         }},
        {"Open button", u"sand.png",
         [](HWND d) {
             SelectInList(d, u"sand.png");
             HWND open = ::GetDlgItem(d, IDOK);
             RECT r;
             ::GetClientRect(open, &r);
             gf::testing::Click(open, POINT{r.right / 2, r.bottom / 2});
         }},
    };
    Rows(TYPE_IMGFILE, u"<file>", 0);
    const RECT r = ed.m_rcRow[0];
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        g_dialogStep = way.step;
        // Armed before the click, because the step must run while the dialog that the click opens
        // is up.
        SetTimer(nullptr, 0, 0, RunDialogStep);
        Click(POINT{r.right - 5, (r.top + r.bottom) / 2});
        // Whichever way the file is chosen, the row text is the picked folder, "/" and the file
        // name, and the value is 1.
        EXPECT_EQ(ed.GetRowText(0).ToUtf8(), (dir / "picked").ToUtf8() + "/" + CString(way.file).ToUtf8());
        EXPECT_EQ(ed.GetValue(0), 1);
        const auto posts = Taken();
        ASSERT_FALSE(posts.empty());
        EXPECT_EQ(posts.back().first, 8) << "the change is committed";
    }
    EXPECT_TRUE(asked.empty());

    const CString before = ed.GetRowText(0);
    // A text file typed by name is refused. The row keeps its text, and exactly one message box is
    // shown, starting "Cannot open notes.txt\nThis is not a picture".
    g_dialogStep = [](HWND d) {
        ::SetDlgItemText(d, GF_FILE_NAME, u"notes.txt");
        ::SetFocus(::GetDlgItem(d, GF_FILE_NAME));
        gf::testing::PressKey(VK_RETURN);
    };
    SetTimer(nullptr, 0, 0, RunDialogStep);
    Click(POINT{r.right - 5, (r.top + r.bottom) / 2});
    EXPECT_EQ(ed.GetRowText(0), before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].ToUtf8().starts_with("Cannot open notes.txt\nThis is not a picture")) << asked[0].ToUtf8();
    g_dialogStep = nullptr;
    SetMessageBoxHook(previous);
}
} // namespace
