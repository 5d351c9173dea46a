// The thumbnail pool, the decoding of thumbnails, the busy and failure pictures,
// and the loader thread.
#include "BrowserFixture.h"

#include "FileContents.h"
#include "tests/DataFiles.h"
#include "tests/imaging/DngWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace std::chrono_literals;

namespace
{
class BrowserThumbnails : public browsertest::BrowserWindow
{
};

class ThumbDecoding : public browsertest::BrowserEnvironment
{
};

// The R, G, B bytes of a 24-bit image's pixel.
COLORREF PixelOf(const CISImageEx& image, int x, int y)
{
    const BYTE* p = image.GetBits() + static_cast<size_t>(y) * image.GetRowBytes() + 3 * x;
    return RGB(p[0], p[1], p[2]);
}

CString PathNo(int i)
{
    return CString::FromUtf8("/pictures/p" + std::to_string(i) + ".jpg");
}
} // namespace

TEST(BrowserPool, TheTwoHundredAndFirstPathReusesEntryZero)
{
    CBrowserThumbPool pool(200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(pool.Request(PathNo(i)), i);
    // Asking again for a held path only marks it wanted.
    pool.ClearWanted();
    EXPECT_EQ(pool.Request(PathNo(7)), 7);
    EXPECT_TRUE(pool.GetAt(7).m_bWanted.load());
    EXPECT_EQ(pool.m_nPoolNext, 0);
    // Entry 0 is taken although it is wanted: plain first in, first out.
    pool.GetAt(0).m_bWanted = 1;
    EXPECT_EQ(pool.Request(PathNo(200)), 0);
    EXPECT_EQ(pool.GetAt(0).m_strPath, PathNo(200));
    EXPECT_FALSE(pool.GetAt(0).m_bLoaded.load());
    EXPECT_EQ(pool.Find(PathNo(0)), -1);
    // Clearing empties every entry but keeps the turn.
    pool.Clear();
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(pool.GetAt(i).m_strPath.IsEmpty());
    EXPECT_EQ(pool.Request(PathNo(300)), 1);
}

TEST(BrowserPool, TheBusyTintIsOneExactFormula)
{
    struct Case
    {
        int channel;
        BYTE in, out;
    };
    // red x 5/13, green x 10/19, blue x 2/3, each + 16, at most 255; 13 / 2.6 in
    // floating point would give 4 where the formula gives 5.
    for (const Case& c : {Case{0, 0, 16}, Case{0, 13, 21}, Case{0, 255, 114}, Case{1, 19, 26},
                          Case{1, 255, 150}, Case{2, 3, 18}, Case{2, 255, 186}})
        EXPECT_EQ(TintBusyChannel(c.channel, c.in), c.out) << c.channel << " " << int(c.in);
    gf::res::InstallResources();
    CISImageEx busy;
    MakeBusyPicture(busy);
    ASSERT_FALSE(busy.IsEmpty());
    EXPECT_EQ(busy.m_nWidth, 32);
    EXPECT_EQ(busy.m_nHeight, 29);
    EXPECT_EQ(PixelOf(busy, 0, 0), RGB(16, 16, 16)); // black ground, tinted
    EXPECT_EQ(PixelOf(busy, 16, 4),
              RGB(TintBusyChannel(0, 0xF0), TintBusyChannel(1, 0xF0), TintBusyChannel(2, 0xF0)));
}

TEST_F(ThumbDecoding, ThumbnailsFitTheBoxAndKeepTheirColour)
{
    struct Case
    {
        const char* name;
        int w, h, type;
        int thumbW, thumbH;
    };
    const Case cases[] = {
        {"wide.png", 400, 300, IMAGEFILE_PNG, 122, 92},
        {"tall.bmp", 100, 500, IMAGEFILE_BMP, 18, 92},
        {"small.png", 50, 40, IMAGEFILE_PNG, 50, 40},
        {"photo.jpg", 1600, 1200, IMAGEFILE_JPG, 122, 92},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        browsertest::WritePicture(WorkPath(c.name), c.w, c.h, RGB(200, 40, 90), c.type);
        CISImageEx scratch, thumb;
        EXPECT_EQ(DecodeThumbnail(WorkPath(c.name), 140, 92, scratch, thumb, nullptr), ThumbDecode::Decoded);
        EXPECT_EQ(thumb.m_nWidth, c.thumbW);
        EXPECT_EQ(thumb.m_nHeight, c.thumbH);
        EXPECT_EQ(thumb.m_nBpp, 24);
        const COLORREF centre = PixelOf(thumb, thumb.m_nWidth / 2, thumb.m_nHeight / 2);
        EXPECT_NEAR(GetRValue(centre), 200, 4);
        EXPECT_NEAR(GetGValue(centre), 40, 4);
        EXPECT_NEAR(GetBValue(centre), 90, 4);
        if (c.type == IMAGEFILE_JPG)
        {
            EXPECT_EQ(scratch.m_nWidth, 200); // decoded at an eighth of its size
        }
    }
}

TEST_F(ThumbDecoding, UndecodableFilesGiveTheFailurePicture)
{
    browsertest::Touch(Work() + "/broken.jpg", "not a picture at all");
    browsertest::Touch(Work() + "/camera.CR2", "no embedded preview here");
    browsertest::Touch(Work() + "/myjpeg", "a name without an ending");
    for (const char* name : {"broken.jpg", "camera.CR2", "myjpeg", "missing.png"})
    {
        SCOPED_TRACE(name);
        CISImageEx scratch, thumb;
        EXPECT_EQ(DecodeThumbnail(WorkPath(name), 140, 92, scratch, thumb, nullptr), ThumbDecode::Failed);
        ASSERT_EQ(thumb.m_nWidth, 140);
        ASSERT_EQ(thumb.m_nHeight, 92);
        EXPECT_EQ(PixelOf(thumb, 3, 46), RGB(0x80, 0x80, 0x80));
        EXPECT_EQ(PixelOf(thumb, 136, 46), RGB(0x80, 0x80, 0x80));
        // Both diagonals cross every column: right of the text, one near the top and
        // one near the bottom.
        std::vector<int> marked;
        for (int y = 0; y < 92; ++y)
            if (PixelOf(thumb, 125, y) != RGB(0x80, 0x80, 0x80))
                marked.push_back(y);
        ASSERT_FALSE(marked.empty());
        EXPECT_NEAR(marked.front(), 10, 2);
        EXPECT_NEAR(marked.back(), 82, 2);
        EXPECT_NE(PixelOf(thumb, 70, 46), RGB(0x80, 0x80, 0x80));
        // "File Corrupted" in (smoothed) white along the top, from x = 10.
        int white = 0, leftOfText = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 110; ++x)
            {
                const COLORREF c = PixelOf(thumb, x, y);
                const bool bright = std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) > 0xC0;
                (x < 10 ? leftOfText : white) += bright;
            }
        EXPECT_GT(white, 40);
        EXPECT_EQ(leftOfText, 0);
    }
}

// Damaged camera-RAW files (tests/data/raw_thumbnail) and TIFF files (tests/data/tiff:
// fax-coded pictures declaring more rows than their data can code) get the failure
// picture; the good ones their picture.
TEST_F(ThumbDecoding, DamagedFilesGiveTheFailurePicture)
{
    for (const char* folder : {"raw_thumbnail", "tiff"})
    {
        const auto files = datafiles::FilesOf(folder);
        ASSERT_FALSE(files.empty()) << folder;
        for (const auto& f : files)
        {
            CISImageEx scratch, thumb;
            const ThumbDecode got = DecodeThumbnail(CString::FromUtf8(f.path), 140, 92, scratch, thumb, nullptr);
            if (f.expect == datafiles::Expect::Read)
                EXPECT_EQ(got, ThumbDecode::Decoded) << f.name;
            else if (f.expect == datafiles::Expect::Fail)
            {
                EXPECT_EQ(got, ThumbDecode::Failed) << f.name;
                EXPECT_EQ(thumb.m_nWidth, 140) << f.name;
            }
        }
    }
}

TEST(BrowserPreview, TheShadowDarkensBelowAndRightOfTheFrame)
{
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 50, -50, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    CDC* dc = CDC::FromHandle(memory);
    const RECT all{0, 0, 50, 50};
    dc->FillSolidRect(&all, RGB(255, 255, 255));
    CMultipleSelectorBrowser::DrawShadow(dc, RECT{5, 5, 25, 25}, 10);
    const gf::Pixels px = gf::ReadPixels(memory);
    struct Probe
    {
        int x, y, value;
    };
    // f = int(distance x 15.3) + 102, applied as c x f / 256; the corners by the
    // distance from the rectangle's corner.
    for (const Probe& p : {Probe{15, 25, 255 * 102 / 256}, Probe{15, 34, 255 * (9 * 153 / 10 + 102) / 256},
                           Probe{25, 15, 255 * 102 / 256}, Probe{25, 25, 255 * 102 / 256},
                           Probe{28, 29, 255 * (int(std::sqrt(25.0) * 15.3) + 102) / 256}, Probe{15, 15, 255},
                           Probe{4, 26, 255}, Probe{5, 26, 255 * (int(std::sqrt(82.0) * 15.3) + 102) / 256},
                           Probe{36, 15, 255}, Probe{15, 36, 255}})
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(px.At(p.x, p.y), RGB(p.value, p.value, p.value));
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

TEST_F(BrowserThumbnails, ACameraRawFileGetsAThumbnailButNoPreview)
{
    // A tiny DNG whose embedded preview is a 16 x 8 JPEG of one grey.
    CISImageEx preview;
    ASSERT_EQ(preview.Create(16, 8, 24), 0);
    preview.FillColor(RGB(210, 210, 210));
    ASSERT_EQ(preview.Save(WorkPath("preview.jpg"), IMAGEFILE_JPG), 0);
    DngLayout dng;
    const std::string jpeg = ReadFileBytes(Work() + "/preview.jpg");
    dng.jpeg.assign(jpeg.begin(), jpeg.end());
    std::filesystem::create_directories(Work() + "/raw");
    const std::string path = Work() + "/raw/shot.DNG";
    ASSERT_TRUE(WriteDng(path, dng));

    CISImageEx scratch, thumb;
    EXPECT_EQ(DecodeThumbnail(CString::FromUtf8(path), 140, 92, scratch, thumb, nullptr),
              ThumbDecode::Decoded);
    EXPECT_EQ(thumb.m_nWidth, 16);
    EXPECT_EQ(thumb.m_nHeight, 8);
    EXPECT_NEAR(GetRValue(PixelOf(thumb, 8, 4)), 210, 4);

    B().OpenFolder(CString::FromUtf8(Work() + "/raw"), FALSE); // .., shot.DNG
    ASSERT_EQ(B().GetEntryCount(), 2);
    B().TogglePreview(1);
    EXPECT_TRUE(B().m_imgPreview.IsEmpty());
    // Its cell is drawn with the RAW colours and badge.
    const gf::Pixels px = Paint();
    EXPECT_EQ(px.At(152 + 8, 6), COLORREF(0x0000DF));
    EXPECT_EQ(px.At(152 + 3, 40), COLORREF(0x387AC1));
}

TEST_F(ThumbDecoding, AStopRequestCancelsTheDecode)
{
    browsertest::WritePicture(WorkPath("a.png"), 64, 64, RGB(1, 2, 3));
    std::atomic<bool> stop{true};
    CISImageEx scratch, thumb;
    EXPECT_EQ(DecodeThumbnail(WorkPath("a.png"), 140, 92, scratch, thumb, &stop), ThumbDecode::Cancelled);
}

TEST_F(ThumbDecoding, AThumbnailIsPublishedOnlyForTheAssignmentItWasDecodedFor)
{
    browsertest::WritePicture(WorkPath("a.png"), 20, 20, RGB(250, 10, 10));
    browsertest::WritePicture(WorkPath("b.png"), 20, 20, RGB(10, 250, 10));
    CBrowserThumbPool pool(4);
    std::atomic<bool> stop{false};
    CISImageEx scratch;
    const CString a = WorkPath("a.png"), b = WorkPath("b.png");

    // Given to another path while a's thumbnail was being decoded.
    pool.Request(a);
    pool.m_afterDecode = [&](int)
    {
        pool.Clear();
        pool.m_nPoolNext = 0;
        pool.Request(b);
    };
    EXPECT_EQ(pool.LoaderPass(stop, scratch), 0);
    EXPECT_EQ(pool.GetAt(0).m_strPath, b);
    EXPECT_FALSE(pool.GetAt(0).m_bLoaded.load());
    EXPECT_TRUE(pool.GetAt(0).m_image.IsEmpty());

    // Cleared and asked for the same path again: the earlier decode is dropped as well.
    pool.m_afterDecode = [&](int)
    {
        pool.m_afterDecode = nullptr;
        pool.Clear();
        pool.m_nPoolNext = 0;
        pool.Request(b);
    };
    EXPECT_EQ(pool.LoaderPass(stop, scratch), 0);
    EXPECT_FALSE(pool.GetAt(0).m_bLoaded.load());
    // The next pass decodes it for the current assignment.
    EXPECT_EQ(pool.LoaderPass(stop, scratch), 1);
    EXPECT_TRUE(pool.GetAt(0).m_bLoaded.load());
    EXPECT_EQ(PixelOf(pool.GetAt(0).m_image, 5, 5), RGB(10, 250, 10));
}

TEST_F(ThumbDecoding, APassDecodesWantedEntriesFromTheLastDown)
{
    CBrowserThumbPool pool(3);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
    {
        browsertest::WritePicture(WorkPath("p" + std::to_string(i) + ".png"), 4, 4, RGB(9, 9, 9));
        pool.Request(WorkPath("p" + std::to_string(i) + ".png"));
    }
    pool.GetAt(1).m_bWanted = 0;
    pool.m_afterDecode = [&](int i) { order.push_back(i); };
    std::atomic<bool> stop{false};
    CISImageEx scratch;
    EXPECT_EQ(pool.LoaderPass(stop, scratch), 2);
    EXPECT_EQ(order, (std::vector<int>{2, 0}));
    EXPECT_FALSE(pool.GetAt(1).m_bLoaded.load());
}

TEST_F(BrowserThumbnails, TheLoaderFillsTheCellsAndDoesNotRetryAFailure)
{
    browsertest::WritePicture(WorkPath("red.png"), 300, 200, RGB(220, 20, 20));
    browsertest::Touch(Work() + "/broken.jpg", "garbage");
    B().OpenFolder(CString::FromUtf8(Work()), FALSE); // .., broken.jpg, red.png
    B().LoadIcons();
    Paint();
    ASSERT_TRUE(B().Pool().WaitForPublished(2, 10s));
    const int red = B().Pool().Find(WorkPath("red.png"));
    const int broken = B().Pool().Find(WorkPath("broken.jpg"));
    ASSERT_GE(red, 0);
    ASSERT_GE(broken, 0);
    EXPECT_TRUE(B().Pool().GetAt(broken).m_bLoaded.load());
    const gf::Pixels px = Paint();
    // The red thumbnail is centred in its cell's box (cell 2 of 4 columns, 152 wide).
    EXPECT_EQ(px.At(2 * 152 + 76, 52), RGB(220, 20, 20));
    // The failure picture's grey in the broken file's cell.
    EXPECT_EQ(px.At(152 + 8, 52), RGB(0x80, 0x80, 0x80));
    // Later passes leave the failed entry alone.
    const unsigned long decodes = B().Pool().GetDecodes();
    const unsigned long passes = B().Pool().GetPasses();
    Paint();
    ASSERT_TRUE(B().Pool().WaitForPasses(passes + 2, 10s));
    EXPECT_EQ(B().Pool().GetDecodes(), decodes);
    B().DestroyWindow();
    EXPECT_EQ(B().m_hThread.load(), nullptr);
}

namespace
{
// The colour a stress file's name gives: "c<rrggbb>_<n>.png".
bool ColourFromName(const CString& path, COLORREF& colour)
{
    const std::string name = gf::PathFileName(path).ToUtf8();
    unsigned rgb = 0;
    if (std::sscanf(name.c_str(), "c%6x_", &rgb) != 1)
        return false;
    colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return true;
}

// Every loaded entry shows either the picture of the file its path names or the
// failure picture (a file renamed or deleted under the loader).
void ExpectPoolConsistent(const CBrowserThumbPool& pool)
{
    for (int i = 0; i < pool.GetSize(); ++i)
    {
        BrowserThumbEntry& e = pool.GetAt(i);
        std::lock_guard<std::mutex> lock(e.m_lock);
        if (!e.m_bLoaded.load() || e.m_strPath.IsEmpty())
            continue;
        ASSERT_FALSE(e.m_image.IsEmpty()) << e.m_strPath.ToUtf8();
        COLORREF expected = 0;
        ASSERT_TRUE(ColourFromName(e.m_strPath, expected)) << e.m_strPath.ToUtf8();
        const COLORREF seen = PixelOf(e.m_image, 0, e.m_image.m_nHeight / 2);
        if (seen != RGB(0x80, 0x80, 0x80))
        {
            ASSERT_EQ(seen, expected) << e.m_strPath.ToUtf8();
        }
    }
}
} // namespace

// Folders renamed, files deleted and folders re-listed while the loader decodes:
// no thumbnail ever appears under a path it was not decoded from (and, under
// ThreadSanitizer, no access races).
TEST_F(BrowserThumbnails, StressRenamingDeletingAndRelistingWhileTheLoaderRuns)
{
    B().LoadIcons();
    ASSERT_NE(B().m_hThread.load(), nullptr);
    int serial = 0;
    std::string previous;
    const int rounds = browsertest::StressRounds(24);
    for (int round = 0; round < rounds; ++round)
    {
        const std::string folder = Work() + "/round" + std::to_string(round);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 10; ++i)
        {
            const unsigned rgb = 0x102030u + 0x0B0705u * static_cast<unsigned>(++serial);
            char name[32];
            std::snprintf(name, sizeof name, "c%06x_%d.png", rgb & 0xFFFFFF, i);
            browsertest::WritePicture(CString::FromUtf8(folder + "/" + name), 6 + i, 5,
                                      RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
        B().OpenFolder(CString::FromUtf8(folder), FALSE);
        Paint();
        ExpectPoolConsistent(B().Pool());
        if (!previous.empty())
            std::filesystem::rename(previous, previous + "_moved");
        // Delete half of this folder's files under the loader, then re-list.
        int k = 0;
        for (const auto& f : std::filesystem::directory_iterator(folder))
            if (k++ % 2 == 0)
                std::filesystem::remove(f.path());
        B().Refresh();
        Paint();
        ExpectPoolConsistent(B().Pool());
        if (round % 6 == 5 || round == rounds - 1)
        {
            // Now and then let the loader finish a pass before changing more.
            const unsigned long passes = B().Pool().GetPasses();
            EXPECT_TRUE(B().Pool().WaitForPasses(passes + 1, 10s));
            Paint();
            ExpectPoolConsistent(B().Pool());
        }
        previous = folder;
    }
    gf::testing::ClearBeeps();
    B().DestroyWindow();
    EXPECT_EQ(B().m_hThread.load(), nullptr);
    EXPECT_TRUE(gf::testing::Beeps().empty()) << "the loader had to be abandoned";
    ExpectPoolConsistent(B().Pool());
}
