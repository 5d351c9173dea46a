// The Image object: folder search, fitting, caching, RAW cache, class data.
#include "../imaging/DngWriter.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "SourceTestSupport.h"
#include "TempDir.h"
#include "flow/GraphMaster.h"
#include "objects/common/UserData.h"
#include "objects/compose/sources/GraphInput.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/ImageLibOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace objtest;
using namespace sourcetest;

namespace
{
const ObjectEntry kImage = {.type = NODE_INPUT, .isClass = IsA<CGraphInput>};

// Points the user documents folder at the test's folder while the object lives. The destructor
// passes an empty CString to the same override.
struct DocumentsAt
{
    explicit DocumentsAt(const CString& folder) { CUserData::SetDocumentsFolderOverride(folder); }
    ~DocumentsAt() { CUserData::SetDocumentsFolderOverride(CString()); }
};

std::unique_ptr<CGraphInput> ImageOn(const CString& file)
{
    // OnParamChanged is called after SetLabel so that the object reacts to the new file as it
    // would to a user's choice.
    auto image = MakeObjectAs<CGraphInput>(NODE_INPUT);
    image->m_Params.SetLabel(CGraphInput::kRowFile, file);
    image->OnParamChanged(CGraphInput::kRowFile);
    return image;
}

// A full-size broadcast for a W x H main image.
int FullSize(CGraphInput& image, int W, int H)
{
    // Preview equals the full size, the region is the whole image (0, 0 to 1, 1) and the scale is
    // 1.
    return image.OnSizeInfo(W, H, W, H, 0, 0, 1, 1, 1.0);
}

int CountAlpha(const CQuickBitmap& image, BYTE alpha)
{
    int n = 0;
    // Alpha is byte 3 of each 4-byte pixel.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        n += image.GetBits()[i * 4 + 3] == alpha;
    return n;
}
} // namespace

TEST(ImageObject, PassesTheHarness)
{
    // Checks the Image object's identity and that its record survives a store and load.
    ExpectIdentity(kImage);
    ExpectRecordRoundTrip(kImage);
}

TEST(ImageObject, RunsInAFlowAndReportsAMissingFile)
{
    TempDir dir;
    // Each pass builds a flow with one Image node. A missing file must give STATUS_ERROR, yet the
    // output stays valid at the main image's 64 x 48.
    DocumentsAt docs(CString::FromUtf8(dir.Path()));
    ASSERT_TRUE(WriteTestPng(dir / "pic.png", 40, 30));
    for (const bool present : {true, false})
    {
        CGraphMaster flow;
        SetTestMainImage(flow, 64, 48);
        CGraphNode* node = flow.CreateNode(NODE_INPUT, 1);
        flow.AddNode(node);
        node->m_Params.SetLabel(CGraphInput::kRowFile, present ? dir / "pic.png" : dir / "gone.png");
        // Wiring the node into the flow's output node makes running the flow process it.
        flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
        flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(flow, false);
        EXPECT_EQ(node->m_nStatus, present ? STATUS_OK : STATUS_ERROR);
        EXPECT_TRUE(node->m_bOutputValid) << "a placeholder goes on too";
        EXPECT_EQ(node->m_bmpOutput.GetWidth(), 64);
        EXPECT_EQ(node->m_bmpOutput.GetHeight(), 48);
    }
}

TEST(ImageObject, MissingNamesAreLookedForInBothTexturesFolders)
{
    TempDir dir;
    DocumentsAt docs(CString::FromUtf8(dir.Path()));
    const CString name(u"gf-source-test-photo.png");
    const CString programCopy = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"textures")), name);
    const CString userCopy = CUserData(CString(u"GlowFurnace"), 0).GetFilePath(CString(u"Textures"), name);
    // This path does not exist, so the file has to be found by its name in the textures folders.
    auto image = ImageOn(dir / "elsewhere/gf-source-test-photo.png");

    // The fourth argument is the value Pixel reads back in channel 0, which tells the two copies
    // apart.
    ASSERT_TRUE(WriteTestPng(userCopy, 30, 20, 10));
    EXPECT_EQ(FullSize(*image, 60, 40), 1);
    EXPECT_EQ(image->m_strLoadedPath, userCopy);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 5, 5)[0], 10);
    CQuickBitmap original;
    EXPECT_EQ(image->LoadOriginalImage(&original), 1) << "the crop editor finds it there too";
    EXPECT_EQ(original.GetWidth(), 30);

    // madeFolder records whether the program textures folder had to be created, so that cleanup
    // removes it only in that case.
    const bool madeFolder = !gf::FolderExists(gf::PathFolder(programCopy));
    ASSERT_TRUE(gf::CreateFolders(gf::PathFolder(programCopy)));
    ASSERT_TRUE(WriteTestPng(programCopy, 30, 20, 200));
    EXPECT_EQ(FullSize(*image, 60, 40), 1) << "a resolved name is built again at every broadcast";
    EXPECT_EQ(image->m_strLoadedPath, programCopy) << "the program's textures come first";
    EXPECT_EQ(Pixel(image->m_bmpOutput, 5, 5)[0], 200);
    std::remove(programCopy.ToUtf8().c_str());
    if (madeFolder)
        std::remove(gf::PathFolder(programCopy).ToUtf8().c_str());

    std::remove(userCopy.ToUtf8().c_str());
    // With both copies gone, the broadcast returns 0 and m_bMissing is set. The output is a
    // placeholder that is partly transparent, and Process still returns 1 but sets STATUS_ERROR.
    EXPECT_EQ(FullSize(*image, 60, 40), 0);
    EXPECT_TRUE(image->m_bMissing);
    EXPECT_EQ(image->ResolveFileName(), userCopy) << "the placeholder names the last path tried";
    EXPECT_GT(CountAlpha(image->m_bmpOutput, 0), 0);
    EXPECT_LT(CountAlpha(image->m_bmpOutput, 0), 60 * 40) << "the text is drawn";
    CQuickBitmap main;
    main.Create(60, 40);
    EXPECT_EQ(image->Process(&main), 1);
    EXPECT_EQ(image->m_nStatus, STATUS_ERROR);
}

TEST(ImageObject, FitModesAndTransparency)
{
    TempDir dir;
    ASSERT_TRUE(WriteTestPng(dir / "wide.png", 100, 50));
    auto image = ImageOn(dir / "wide.png");

    // A 100 x 50 picture on a 300 x 300 canvas. The default fit leaves every pixel opaque.
    ASSERT_EQ(FullSize(*image, 300, 300), 1);
    EXPECT_EQ(CountAlpha(image->m_bmpOutput, 255), 300 * 300) << "Fit Outside covers the canvas";

    image->SetParamValue(CGraphInput::kRowFit, CGraphInput::kFitInside);
    image->SetParamValue(CGraphInput::kRowBackground, 0x0000FF);
    ASSERT_EQ(FullSize(*image, 300, 300), 1);
    // Fit Inside scales the picture to 300 x 150, which leaves two transparent bands of 75 rows:
    // 300 × 150 pixels in all.
    EXPECT_EQ(CountAlpha(image->m_bmpOutput, 0), 300 * 150) << "bands of 75 rows above and below";
    EXPECT_EQ(Pixel(image->m_bmpOutput, 150, 10)[3], 0);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 150, 150)[3], 255);

    // With Preserve Alpha off, every pixel is opaque. Row 10 lies in a band, so it takes the
    // background: byte 2 is 255 and byte 0 is 0.
    image->SetParamValue(CGraphInput::kRowPreserveAlpha, 0);
    ASSERT_EQ(FullSize(*image, 300, 300), 1);
    EXPECT_EQ(CountAlpha(image->m_bmpOutput, 255), 300 * 300);
    const BYTE* band = Pixel(image->m_bmpOutput, 150, 10);
    EXPECT_EQ(band[2], 255) << "the band takes the background colour";
    EXPECT_EQ(band[0], 0);

    image->SetParamValue(CGraphInput::kRowFit, CGraphInput::kSizeAndPlace);
    // OnParamChanged turns the Size row into a slider and the Align row into a combo box.
    image->OnParamChanged(CGraphInput::kRowFit);
    EXPECT_EQ(image->GetParamType(CGraphInput::kRowSize), TYPE_SLIDER);
    EXPECT_EQ(image->GetParamType(CGraphInput::kRowAlign), TYPE_COMBO);
    ASSERT_EQ(FullSize(*image, 400, 200), 1);
    // 100 pixels wide, 50 high, 40 from the left, 20 from the top (stored rows count from the bottom).
    EXPECT_EQ(Pixel(image->m_bmpOutput, 39, 150)[0], 0);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 40, 179)[0], 90);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 139, 130)[0], 90);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 140, 150)[0], 0);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 60, 129)[0], 0);
}

// What a region of the picture placed on a main image of W x H shows: the whole canvas
// (the picture scaled with the imaging library's mode 17, centred on the background for
// the fit modes), the region cut from it (blue and transparent beyond its edge), that cut
// scaled to w x h.
void RegionOfTheWholeCanvas(const CQuickBitmap& pic, int mode, COLORREF back, bool preserve, int W, int H, int w,
                            int h, double left, double top, double right, double bottom, double s, CQuickBitmap& out)
{
    constexpr UINT kSmooth = 17;
    const double ratio = double(W) / H;
    // The whole canvas at scale s keeps the main image's aspect, taking the height-led size when
    // the width-led height falls short. W = H = 300 at s = 2.5 gives 750 x 750.
    int tw = static_cast<int>(W * s), th = static_cast<int>(W * s / ratio);
    if (th < H * s)
    {
        th = static_cast<int>(H * s);
        tw = static_cast<int>(ratio * H * s);
    }
    const int pw = pic.GetWidth(), ph = pic.GetHeight();
    const double a = double(pw) / ph;
    int sw = tw, sh = th;
    if (mode != CGraphInput::kStretch)
    {
        // J is the picture's height at full canvas width. Fit Inside goes by height when th < J,
        // and Fit Outside when J < th. A 100 x 50 picture on 750 x 750 gives J = 375: Fit Inside
        // yields 750 x 375 and Fit Outside yields 1500 x 750.
        const int J = static_cast<int>(tw / a);
        const bool byHeight = mode == CGraphInput::kFitInside ? th < J : J < th;
        sw = byHeight ? static_cast<int>(a * th) : tw;
        sh = byHeight ? th : J;
    }
    CQuickBitmap scaled, canvas;
    scaled.Create(sw, sh);
    EXPECT_TRUE(_is5_ResizeImage(pic.GetBits(), pw, ph, pw * 4, scaled.GetBits(), sw, sh, sw * 4, 4, kSmooth, 0));
    canvas.SetFromBGRACentered(tw, th, scaled.GetBits(), sw, sh, back, preserve);
    // Stored rows run bottom-up, so y0 comes from 1 − bottom. Both sides are at least 10 pixels.
    // For left 0.3, right 0.5, top 0.1 and bottom 0.3 at tw = th = 750, x0 is 225, y0 is 525 and
    // the cut is 150 x 150.
    const int x0 = static_cast<int>(left * tw);
    const int cw = std::max(10, static_cast<int>(tw * right) - x0);
    const int y0 = static_cast<int>((1 - bottom) * th);
    const int ch = std::max(10, static_cast<int>((1 - top) * th) - y0);
    std::vector<BYTE> cut(size_t(cw) * ch * 4);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
        {
            const int x = x0 + i, y = y0 + j;
            BYTE* d = &cut[(size_t(j) * cw + i) * 4];
            if (x < tw && y < th)
                std::memcpy(d, canvas.GetBits() + (size_t(y) * tw + x) * 4, 4);
            else
                std::memcpy(d, "\xff\0\0\0", 4);
        }
    out.Create(w, h);
    EXPECT_TRUE(_is5_ResizeImage(cut.data(), cw, ch, cw * 4, out.GetBits(), w, h, w * 4, 4, kSmooth, 0));
    // Without Preserve Alpha the reference forces alpha to 255, as the object does.
    if (!preserve)
        out.SetAlpha(255);
}

TEST(ImageObject, AZoomedRegionShowsThatPartOfTheWholeCanvas)
{
    TempDir dir;
    ASSERT_TRUE(WriteTestPng(dir / "wide.png", 100, 50));
    auto image = ImageOn(dir / "wide.png");
    CQuickBitmap pic;
    ASSERT_EQ(image->LoadOriginalImage(&pic), 1);
    struct Region
    {
        double left, top, right, bottom, scale;
        int w, h;
    } regions[] = {
        {0.3, 0.1, 0.5, 0.3, 2.5, 150, 150},   // zoomed in
        {0.0, 0.35, 0.2, 0.6, 5.0625, 78, 97}, // far in, over the fit band's edge
        {0.97, 0.98, 1.0, 1.0, 3.375, 30, 20}, // at the corner: the 10-pixel minimum reaches past it
        {0.25, 0.25, 0.75, 0.75, 0.5, 75, 75}, // zoomed out
    };
    for (const int mode : {CGraphInput::kStretch, CGraphInput::kFitInside, CGraphInput::kFitOutside})
        for (const Region& r : regions)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << r.left << ", " << r.top << " x" << r.scale);
            image->SetParamValue(CGraphInput::kRowFit, mode);
            image->SetParamValue(CGraphInput::kRowBackground, 0x3060FF);
            ASSERT_EQ(image->OnSizeInfo(300, 300, r.w, r.h, r.left, r.top, r.right, r.bottom, r.scale), 1);
            CQuickBitmap want;
            RegionOfTheWholeCanvas(pic, mode, 0x3060FF, image->GetParamIsTRUE(CGraphInput::kRowPreserveAlpha), 300,
                                   300, r.w, r.h, r.left, r.top, r.right, r.bottom, r.scale, want);
            ASSERT_EQ(image->m_bmpOutput.GetWidth(), r.w);
            ASSERT_EQ(image->m_bmpOutput.GetHeight(), r.h);
            // The object's output must equal the reference byte for byte.
            EXPECT_EQ(0, std::memcmp(image->m_bmpOutput.GetBits(), want.GetBits(), size_t(r.w) * r.h * 4));
        }
}

TEST(ImageObject, FarZoomOnALargeMainImageBuildsOnlyTheVisiblePart)
{
    // At 1600 % of a 12000 x 9000 main image the whole canvas would be 192000 x 144000.
    TempDir dir;
    ASSERT_TRUE(WriteTestPng(dir / "wide.png", 100, 50));
    auto image = ImageOn(dir / "wide.png");
    // The region is 50 x 37.5 main-image pixels. At scale 16 that gives exactly the 800 x 600
    // preview, and the whole 192000 x 144000 canvas is never needed.
    ASSERT_EQ(image->OnSizeInfo(12000, 9000, 800, 600, 0.5, 0.5, 0.5 + 50.0 / 12000, 0.5 + 37.5 / 9000, 16.0), 1);
    EXPECT_EQ(image->m_nStatus, STATUS_OK);
    EXPECT_EQ(image->m_bmpOutput.GetWidth(), 800);
}

TEST(ImageObject, TilesKeepTheirSizeRelativeToTheMainImage)
{
    TempDir dir;
    ASSERT_TRUE(WriteTestPng(dir / "tile.png", 400, 300));
    auto image = ImageOn(dir / "tile.png");
    image->SetParamValue(CGraphInput::kRowFit, CGraphInput::kTile);
    image->SetParamValue(CGraphInput::kRowTileFactor, 2);
    struct Case
    {
        int w, h;
        double scale;
        int tileW, tileH;
    } cases[] = {{800, 600, 1.0, 200, 150}, {200, 150, 0.25, 50, 37}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(image->OnSizeInfo(800, 600, c.w, c.h, 0, 0, 1, 1, c.scale), 1);
        const CQuickBitmap& out = image->m_bmpOutput;
        ASSERT_EQ(out.GetWidth(), c.w);
        for (int y : {0, 3, c.tileH - 1})
            for (int x : {0, 7, c.tileW - 1})
            {
                EXPECT_TRUE(SamePixel(out, x, y, x + c.tileW, y)) << c.scale;
                EXPECT_TRUE(SamePixel(out, x, y, x, y + c.tileH)) << c.scale;
            }
        // Half a tile across differs from the origin, so the repeat checks are not passing on a
        // uniform image.
        EXPECT_FALSE(SamePixel(out, 0, 0, c.tileW / 2, 0));
        EXPECT_EQ(Pixel(out, 1, 1)[3], 255);
    }
}

TEST(ImageObject, AnUnchangedBroadcastKeepsTheOutput)
{
    TempDir dir;
    const CString path = dir / "keep.png";
    ASSERT_TRUE(WriteTestPng(path, 50, 50, 90));
    auto image = ImageOn(path);
    ASSERT_EQ(FullSize(*image, 50, 50), 1);
    ASSERT_TRUE(WriteTestPng(path, 50, 50, 33));
    // The file now holds 33, but an unchanged broadcast keeps the old output. Changing FlipV
    // forces a rebuild, and the rebuild reads the new file.
    ASSERT_EQ(FullSize(*image, 50, 50), 1);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 3, 3)[0], 90) << "the file was read again";
    image->SetParamValue(CGraphInput::kRowFlipV, 1);
    ASSERT_EQ(FullSize(*image, 50, 50), 1);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 3, 3)[0], 33);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 3, 3)[1], 3) << "flipped top to bottom: stored row 3 is file row 3";
}

TEST(ImageObject, PreviewRegionShowsItsPartOfTheFittedPicture)
{
    TempDir dir;
    ASSERT_TRUE(WriteTestPng(dir / "half.png", 200, 100));
    auto image = ImageOn(dir / "half.png");
    image->SetParamValue(CGraphInput::kRowFit, CGraphInput::kStretch);
    // Stretch maps 200 x 100 onto itself, and the region from x = 0.5 to 1 fills a 100 x 100
    // preview.
    ASSERT_EQ(image->OnSizeInfo(200, 100, 100, 100, 0.5, 0, 1, 1, 1.0), 1);
    ASSERT_EQ(image->m_bmpOutput.GetWidth(), 100);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 0, 50)[2], 100) << "column 0 is column 100 of the picture";
}

TEST(ImageObject, TwoObjectsShareOneRawCache)
{
    TempDir dir;
    const CString raw = dir / "shot.dng";
    ASSERT_TRUE(WriteDng(raw.ToUtf8(), DngLayout{}));
    auto first = ImageOn(raw);
    auto second = ImageOn(raw);
    ASSERT_EQ(FullSize(*first, 32, 24), 1);
    ASSERT_EQ(FullSize(*second, 32, 24), 1);
    // Only the first object writes a cache file, whose name contains "raw-". The second object
    // records no temporary file.
    ASSERT_EQ(first->m_TempFiles.size(), 1u);
    EXPECT_TRUE(second->m_TempFiles.empty()) << "the second object reuses the first one's cache";
    const CString cache = first->m_TempFiles[0];
    EXPECT_NE(cache.Find(u"raw-"), -1);
    EXPECT_TRUE(gf::FileExists(cache));
    first.reset();
    EXPECT_FALSE(gf::FileExists(cache)) << "the writer deletes its cache";
    // Changing FlipH forces a rebuild. Because the first object's cache was deleted, the second
    // writes a new cache under a different name.
    second->SetParamValue(CGraphInput::kRowFlipH, 1);
    ASSERT_EQ(FullSize(*second, 32, 24), 1);
    ASSERT_EQ(second->m_TempFiles.size(), 1u) << "a deleted cache is made again";
    EXPECT_NE(second->m_TempFiles[0], cache);
}

TEST(ImageObject, ClassDataRoundTripOnlyWithTheCropButton)
{
    auto image = MakeObjectAs<CGraphInput>(NODE_INPUT);
    image->m_dCropLeft = 0.125;
    image->m_dCropBottom = 0.75;
    image->m_dAngle = 0.5;
    const std::vector<BYTE> bytes = StoreData(*image);
    // 13 doubles plus 4 bytes, 108 in all. The first double is the crop left value.
    ASSERT_EQ(bytes.size(), 13u * 8 + 4);
    double left = 0;
    std::memcpy(&left, bytes.data(), 8);
    EXPECT_EQ(left, 0.125);

    auto copy = MakeObjectAs<CGraphInput>(NODE_INPUT);
    LoadData(*copy, bytes);
    EXPECT_EQ(copy->m_dCropLeft, 0.125);
    EXPECT_EQ(copy->m_dCropBottom, 0.75);
    EXPECT_EQ(copy->m_dAngle, 0.5);
    // Loading sets m_dReserved[2] to 1, which the store did not set on the source object.
    EXPECT_EQ(copy->m_dReserved[2], 1);

    std::vector<BYTE> damaged = bytes;
    const double nan = std::nan("");
    // Offset 32 is the fifth double. Making it NaN must leave m_dAngle at 0 after loading.
    std::memcpy(damaged.data() + 32, &nan, 8);
    LoadData(*copy, damaged);
    EXPECT_EQ(copy->m_dAngle, 0) << "a transform that is not a number is dropped";
    std::vector<BYTE> shortened(bytes.begin(), bytes.begin() + 20);
    // 20 bytes are too few for the record, and loading them throws CArchiveException.
    EXPECT_THROW(LoadData(*copy, shortened), CArchiveException);

    // With the crop row's type set to TYPE_TEXT, StoreData writes nothing.
    image->m_Params.SetType(CGraphInput::kRowCrop, TYPE_TEXT);
    EXPECT_TRUE(StoreData(*image).empty());
}

TEST(ImageObject, CropEditingLabelsAndRows)
{
    auto image = MakeObjectAs<CGraphInput>(NODE_INPUT);
    FakeFrame frame;
    // The crop button sends FakeFrame one request, kRequestCropEditing.
    EXPECT_EQ(image->OnButton(CGraphInput::kRowCrop, 0), 1);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].second, kRequestCropEditing);
    image->SetCropEditMode(1);
    EXPECT_EQ(image->GetParamLabel(CGraphInput::kRowCrop), CString(u"Finish and Apply"));
    // In crop edit mode the file row's type is at least TYPE_DISABLED. Leaving the mode restores
    // TYPE_IMGFILE.
    EXPECT_GE(image->GetParamType(CGraphInput::kRowFile), TYPE_DISABLED);
    image->SetCropEditMode(0);
    EXPECT_EQ(image->GetParamType(CGraphInput::kRowFile), TYPE_IMGFILE);
    EXPECT_EQ(image->GetParamLabel(CGraphInput::kRowCrop), CString(u"Edit Crop and Rotation"));
    image->m_dAngle = 1;
    image->OnParamChanged(CGraphInput::kRowFile);
    EXPECT_EQ(image->m_dAngle, 0) << "a new file resets the transform";
}
