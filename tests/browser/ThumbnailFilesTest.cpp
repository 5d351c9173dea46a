// The thumbnail loader and the TIFF files of tests/data/tiff: damaged files get the
// failure picture without the memory they declare, and the loader goes on; tiled, JBIG,
// LERC and 16-bit RGBA files get their pictures; memory that runs out while a file is
// read makes a failure picture, not the end of the loader.
#include "BrowserFixture.h"

#include "AllocWatch.h"
#include "tests/imaging/TiffDataFiles.h"

#include <chrono>
#include <filesystem>

using namespace std::chrono_literals;

namespace
{
class TiffThumbnails : public browsertest::BrowserEnvironment
{
};

class TiffThumbnailsInTheBrowser : public browsertest::BrowserWindow
{
};

CString DataPath(const std::string& file)
{
    return CString::FromUtf8(tiffdata::PathOf(file));
}

const BYTE* PixelAt(const CISImageEx& image, int x, int y)
{
    return image.GetBits() + size_t(y) * image.GetRowBytes() + size_t(x) * 3;
}

// Whether the image is, byte for byte, the failure picture of a w x h box.
bool IsFailurePicture(const CISImageEx& image, int w, int h)
{
    CISImageEx failure;
    MakeFailurePicture(failure, w, h);
    return !image.IsEmpty() && image.m_nWidth == w && image.m_nHeight == h && image.m_nBpp == 24 &&
           std::memcmp(image.GetBits(), failure.GetBits(), size_t(failure.GetRowBytes()) * h) == 0;
}
} // namespace

TEST_F(TiffThumbnails, DamagedFilesGiveTheFailurePictureWithoutTheirDeclaredMemory)
{
    for (const tiffdata::Damaged& d : tiffdata::DamagedFiles())
    {
        SCOPED_TRACE(std::string(d.file) + ": " + d.declares);
        tiffdata::PeakMemory peak;
        CISImageEx scratch, thumb;
        EXPECT_EQ(DecodeThumbnail(DataPath(d.file), 140, 92, scratch, thumb, nullptr), ThumbDecode::Failed);
        EXPECT_TRUE(IsFailurePicture(thumb, 140, 92));
        if (peak.Ok())
        {
            EXPECT_LT(peak.Growth(), tiffdata::kRefusalBytes);
        }
    }
}

// Each fits the box, so its thumbnail is its picture, pixel for pixel.
TEST_F(TiffThumbnails, TiledFilesGiveTheirPictures)
{
    for (const tiffdata::Tiled& t : tiffdata::TiledFiles())
    {
        SCOPED_TRACE(t.file);
        CISImageEx scratch, thumb;
        ASSERT_EQ(DecodeThumbnail(DataPath(t.file), 140, 92, scratch, thumb, nullptr), ThumbDecode::Decoded);
        ASSERT_EQ(thumb.m_nWidth, int(t.bilevel ? tiffdata::kBilevelW : tiffdata::kW));
        ASSERT_EQ(thumb.m_nHeight, int(t.bilevel ? tiffdata::kBilevelH : tiffdata::kH));
        int wrong = 0;
        for (int y = 0; y < thumb.m_nHeight; ++y)
            for (int x = 0; x < thumb.m_nWidth; ++x)
            {
                BYTE want[3];
                tiffdata::ExpectedRgb(t, uint32_t(x), uint32_t(y), want);
                wrong += std::memcmp(PixelAt(thumb, x, y), want, 3) != 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Files of codes with headers of their own (JBIG in either fill order, LERC) and 16-bit
// RGBA, whose thumbnail keeps the stored colours.
TEST_F(TiffThumbnails, JbigLercAndSixteenBitRgbaFilesGiveTheirPictures)
{
    for (const char* file : {"ok-fax-jbig.tif", "ok-fax-jbig-lsb2msb.tif", "ok-lerc-tiles-of-16.tif"})
    {
        SCOPED_TRACE(file);
        CISImageEx scratch, thumb;
        EXPECT_EQ(DecodeThumbnail(DataPath(file), 140, 92, scratch, thumb, nullptr), ThumbDecode::Decoded);
        EXPECT_FALSE(IsFailurePicture(thumb, 140, 92));
    }
    CISImageEx scratch, thumb;
    ASSERT_EQ(DecodeThumbnail(DataPath("ok-rgba16.tif"), 140, 92, scratch, thumb, nullptr),
              ThumbDecode::Decoded);
    ASSERT_EQ(thumb.m_nWidth, int(tiffdata::kW));
    int wrong = 0;
    for (uint32_t y = 0; y < tiffdata::kH; ++y)
        for (uint32_t x = 0; x < tiffdata::kW; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += PixelAt(thumb, int(x), int(y))[c] != tiffdata::Sample(x, y, 1 + c);
    EXPECT_EQ(wrong, 0);
}

// A read whose memory runs out (every request of a megabyte or more fails on the loader's
// thread) makes the failure picture and the pass goes on to the next entry; once memory
// is there again, the next file gets its picture.
TEST_F(TiffThumbnails, MemoryThatRunsOutWhileAFileIsReadGivesTheFailurePicture)
{
    CBrowserThumbPool pool(3);
    pool.m_nThumbW = 140;
    pool.m_nThumbH = 92;
    pool.Request(DataPath("ok-tiled-uncompressed-rgb8.tif"));
    pool.Request(DataPath("ok-tiled-uncompressed-grey8.tif"));
    std::atomic<bool> stop{false};
    CISImageEx scratch;
    {
        AllocFailure noLargeBlocks(size_t(1) << 20);
        EXPECT_EQ(pool.LoaderPass(stop, scratch), 2);
    }
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(pool.GetAt(i).m_bLoaded.load()) << i;
        EXPECT_TRUE(IsFailurePicture(pool.GetAt(i).m_image, 140, 92)) << i;
    }
    pool.Request(DataPath("ok-tiled-uncompressed-rgb16.tif"));
    EXPECT_EQ(pool.LoaderPass(stop, scratch), 1);
    ASSERT_EQ(pool.GetAt(2).m_image.m_nWidth, int(tiffdata::kW));
    EXPECT_EQ(PixelAt(pool.GetAt(2).m_image, 5, 3)[1], tiffdata::Sample(5, 3, 2));
}

// A folder of the damaged files and a good one, browsed as the user browses it: the
// loader thread gives each damaged file the failure picture, the good one its picture, and
// ends when the window goes.
TEST_F(TiffThumbnailsInTheBrowser, AFolderOfDamagedFilesShowsFailurePicturesAndTheLoaderGoesOn)
{
    std::vector<std::string> files;
    for (const tiffdata::Damaged& d : tiffdata::DamagedFiles())
        files.push_back(d.file);
    files.push_back("ok-tiled-uncompressed-rgb8.tif");
    for (const std::string& f : files)
        std::filesystem::copy_file(tiffdata::PathOf(f), Work() + "/" + f);
    B().OpenFolder(CString::FromUtf8(Work()), FALSE);
    ASSERT_EQ(B().GetEntryCount(), int(files.size()) + 1); // and the way up
    B().LoadIcons();
    Paint();
    ASSERT_TRUE(B().Pool().WaitForPublished(files.size(), 20s));
    const int boxW = B().Pool().m_nThumbW.load(), boxH = B().Pool().m_nThumbH.load();
    for (const std::string& f : files)
    {
        SCOPED_TRACE(f);
        const int i = B().Pool().Find(WorkPath(f));
        ASSERT_GE(i, 0);
        BrowserThumbEntry& e = B().Pool().GetAt(i);
        std::lock_guard<std::mutex> lock(e.m_lock);
        EXPECT_TRUE(e.m_bLoaded.load());
        if (f.rfind("bad-", 0) == 0)
            EXPECT_TRUE(IsFailurePicture(e.m_image, boxW, boxH));
        else
        {
            ASSERT_EQ(e.m_image.m_nWidth, int(tiffdata::kW));
            EXPECT_EQ(PixelAt(e.m_image, 9, 4)[0], tiffdata::Sample(9, 4, 1));
        }
    }
    B().DestroyWindow();
    EXPECT_EQ(B().m_hThread.load(), nullptr);
}
