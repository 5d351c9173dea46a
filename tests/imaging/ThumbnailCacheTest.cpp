// The thumbnail cache: the ".tmb" names, the thumbnail's size and part, and
// when a kept thumbnail is used, made again or not made at all.
#include "imaging/ThumbnailCache.h"

#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "tests/support/TempDir.h"
#include "tests/support/HalvesPicture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Sets file's modification time to than's plus by; a negative by makes it older.
void SetAge(const CString& file, const CString& than, std::chrono::hours by)
{
    fs::last_write_time(file.ToUtf8(), fs::last_write_time(than.ToUtf8()) + by);
}

TEST(ThumbnailCache, NamesTakeTheListedFolderAndTheFileName)
{
    // Backslash and forward-slash folders both give their last part, with spaces as underscores.
    // The relative folder textures gives an empty part, an empty folder drops the part and its
    // underscore, and a picture with no folder gets only .tmb after its own name.
    struct Case
    {
        const char16_t* picture;
        const char16_t* imageFolder;
        const char16_t* thumbFolder;
        const char16_t* expected;
    } cases[] = {
        {u"/opt/gf/textures/wood.jpg", u"/opt/gf/textures", u"/u/T", u"/u/T/TMB_textures_wood.jpg.tmb"},
        {u"/x/b.png", u"/home/me/My Textures", u"/u/T", u"/u/T/TMB_My_Textures_b.png.tmb"},
        {u"C:\\a\\b.png", u"C:\\data\\textures", u"/u/T", u"/u/T/TMB_textures_b.png.tmb"},
        {u"/a/b.png", u"textures", u"/u/T", u"/u/T/TMB__b.png.tmb"},
        {u"/a/b.png", u"", u"/u/T", u"/u/T/TMB_b.png.tmb"},
        {u"b.png", u"/opt/gf/textures", u"/u/T", u"b.png.tmb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailCachePath(c.picture, c.imageFolder, c.thumbFolder).ToUtf8(),
                  CString(c.expected).ToUtf8());
}

TEST(ThumbnailCache, WithoutAThumbnailFolderTheyGoToTheUsersOwn)
{
    // With an empty thumbnail folder, the name goes into the default folder under the user's
    // documents.
    EXPECT_EQ(DefaultThumbnailFolder().ToUtf8(),
              (gf::GetDocumentsFolder() + u"/GlowFurnace/Thumbnails").ToUtf8());
    EXPECT_EQ(ThumbnailCachePath(u"/a/b.png", u"/p/shots", u"").ToUtf8(),
              (DefaultThumbnailFolder() + u"/TMB_shots_b.png.tmb").ToUtf8());
}

class ThumbnailFiles : public ::testing::Test
{
protected:
    // Declared before cached, because members initialise in declaration order and cached is built
    // from dir.
    TempDir dir;
    const CString cached = dir / "cache/deeper/TMB_p.tmb"; // its folders do not exist yet
};

TEST_F(ThumbnailFiles, AThumbnailCoversItsCellFromTheTopLeftAndIsKept)
{
    // The cell is 3 x 2. The wide 8 x 2 picture already covers it and is cropped to its left three
    // columns. The tall 2 x 8 picture is scaled by 1.5 to 3 x 12 and cropped to its top two rows.
    struct Case
    {
        const char* name;
        int w, h;
        bool topHalf;
    } cases[] = {
        {"wide.png", 8, 2, false}, // kept at 8 x 2, the left 3 x 2 of it: all red
        {"tall.png", 2, 8, true},  // scaled to 3 x 12, its top 3 x 2: all red
    };
    for (const Case& c : cases)
    {
        const CString picture = dir / c.name;
        WriteHalves(picture, c.w, c.h, c.topHalf, IMAGEFILE_PNG);
        // Removing the file each round makes the second case build its thumbnail instead of
        // reusing the first.
        fs::remove(cached.ToUtf8());
        CISImageEx thumb;
        ASSERT_TRUE(LoadCachedThumbnail(picture, cached, 3, 2, &thumb)) << c.name;
        ASSERT_EQ(thumb.m_nWidth, 3) << c.name;
        ASSERT_EQ(thumb.m_nHeight, 2) << c.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(PixelOf(thumb, x, y), RGB(255, 0, 0)) << c.name << " at " << x << "," << y;
        CISImageEx stored;
        // The kept file is a 24-bit BMP, in folders the call created, holding the same pixels as
        // the thumbnail it returned.
        ASSERT_EQ(stored.Load(cached, IMAGEFILE_BMP, 0), 0) << c.name << ": a BMP in the cache";
        EXPECT_EQ(stored.m_nBpp, 24);
        ASSERT_EQ(stored.m_nWidth, 3);
        ASSERT_EQ(stored.m_nHeight, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(PixelOf(stored, x, y), PixelOf(thumb, x, y)) << c.name;
    }
}

TEST_F(ThumbnailFiles, AKeptThumbnailIsUsedUntilItsPictureIsNewer)
{
    const CString picture = dir / "p.png";
    WriteHalves(picture, 8, 2, false, IMAGEFILE_PNG);
    fs::create_directories(fs::path(cached.ToUtf8()).parent_path());
    {
        // A 5 x 5 green image stands where a 3 x 2 thumbnail would go, so the width shows which
        // one was returned.
        CISImageEx marker;
        ASSERT_EQ(marker.Create(5, 5, 24), 0);
        marker.FillColor(RGB(0, 200, 0));
        ASSERT_EQ(marker.Save(cached, IMAGEFILE_BMP), 0);
    }
    SetAge(cached, picture, std::chrono::hours(1));
    CISImageEx thumb;
    ASSERT_TRUE(LoadCachedThumbnail(picture, cached, 3, 2, &thumb));
    EXPECT_EQ(thumb.m_nWidth, 5) << "newer than its picture: used as it is";
    EXPECT_EQ(PixelOf(thumb, 0, 0), RGB(0, 200, 0));

    // Now an hour older than its picture, so it is rebuilt at 3 x 2 and the file is overwritten.
    SetAge(cached, picture, -std::chrono::hours(1));
    ASSERT_TRUE(LoadCachedThumbnail(picture, cached, 3, 2, &thumb));
    EXPECT_EQ(thumb.m_nWidth, 3) << "older than its picture: made again";
    CISImageEx stored;
    ASSERT_EQ(stored.Load(cached, IMAGEFILE_BMP, 0), 0);
    EXPECT_EQ(stored.m_nWidth, 3) << "and kept in its place";
}

TEST_F(ThumbnailFiles, ADamagedKeptThumbnailIsMadeAgain)
{
    const CString picture = dir / "p.png";
    WriteHalves(picture, 8, 2, false, IMAGEFILE_PNG);
    fs::create_directories(fs::path(cached.ToUtf8()).parent_path());
    // Starts with BM like a bitmap but is not one, and is dated newer, so only its contents can
    // cause the rebuild.
    std::ofstream(cached.ToUtf8(), std::ios::binary) << "BM not a bitmap";
    SetAge(cached, picture, std::chrono::hours(1));
    CISImageEx thumb;
    ASSERT_TRUE(LoadCachedThumbnail(picture, cached, 3, 2, &thumb));
    EXPECT_EQ(thumb.m_nWidth, 3);
    EXPECT_EQ(PixelOf(thumb, 0, 0), RGB(255, 0, 0));
    CISImageEx stored;
    EXPECT_EQ(stored.Load(cached, IMAGEFILE_BMP, 0), 0) << "the damaged file is replaced";
}

TEST_F(ThumbnailFiles, APictureThatCannotBeReadGivesNoThumbnailAndNoFile)
{
    const CString notAPicture = dir / "notes.png";
    std::ofstream(notAPicture.ToUtf8()) << "just text";
    // Text under a .png name and a file that does not exist must both fail without leaving a cache
    // file.
    for (const CString& picture : {notAPicture, dir / "missing.png"})
    {
        CISImageEx thumb;
        EXPECT_FALSE(LoadCachedThumbnail(picture, cached, 3, 2, &thumb)) << picture.ToUtf8();
        EXPECT_FALSE(fs::exists(cached.ToUtf8())) << picture.ToUtf8();
    }
}
} // namespace
