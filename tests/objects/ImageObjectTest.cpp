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

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace objtest;
using namespace sourcetest;

namespace
{
const ObjectEntry kImage = {.type = NODE_INPUT, .isClass = IsA<CGraphInput>};

struct DocumentsAt
{
    explicit DocumentsAt(const CString& folder) { CUserData::SetDocumentsFolderOverride(folder); }
    ~DocumentsAt() { CUserData::SetDocumentsFolderOverride(CString()); }
};

std::unique_ptr<CGraphInput> ImageOn(const CString& file)
{
    auto image = MakeObjectAs<CGraphInput>(NODE_INPUT);
    image->m_Params.SetLabel(CGraphInput::kRowFile, file);
    image->OnParamChanged(CGraphInput::kRowFile);
    return image;
}

// A full-size broadcast for a W x H main image.
int FullSize(CGraphInput& image, int W, int H)
{
    return image.OnSizeInfo(W, H, W, H, 0, 0, 1, 1, 1.0);
}

int CountAlpha(const CQuickBitmap& image, BYTE alpha)
{
    int n = 0;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        n += image.GetBits()[i * 4 + 3] == alpha;
    return n;
}
} // namespace

TEST(ImageObject, PassesTheHarness)
{
    ExpectIdentity(kImage);
    ExpectRecordRoundTrip(kImage);
}

TEST(ImageObject, RunsInAFlowAndReportsAMissingFile)
{
    TempDir dir;
    DocumentsAt docs(CString::FromUtf8(dir.Path()));
    ASSERT_TRUE(WriteTestPng(dir / "pic.png", 40, 30));
    for (const bool present : {true, false})
    {
        CGraphMaster flow;
        SetTestMainImage(flow, 64, 48);
        CGraphNode* node = flow.CreateNode(NODE_INPUT, 1);
        flow.AddNode(node);
        node->m_Params.SetLabel(CGraphInput::kRowFile, present ? dir / "pic.png" : dir / "gone.png");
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
    auto image = ImageOn(dir / "elsewhere/gf-source-test-photo.png");

    ASSERT_TRUE(WriteTestPng(userCopy, 30, 20, 10));
    EXPECT_EQ(FullSize(*image, 60, 40), 1);
    EXPECT_EQ(image->m_strLoadedPath, userCopy);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 5, 5)[0], 10);
    CQuickBitmap original;
    EXPECT_EQ(image->LoadOriginalImage(&original), 1) << "the crop editor finds it there too";
    EXPECT_EQ(original.GetWidth(), 30);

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

    ASSERT_EQ(FullSize(*image, 300, 300), 1);
    EXPECT_EQ(CountAlpha(image->m_bmpOutput, 255), 300 * 300) << "Fit Outside covers the canvas";

    image->SetParamValue(CGraphInput::kRowFit, CGraphInput::kFitInside);
    image->SetParamValue(CGraphInput::kRowBackground, 0x0000FF);
    ASSERT_EQ(FullSize(*image, 300, 300), 1);
    EXPECT_EQ(CountAlpha(image->m_bmpOutput, 0), 300 * 150) << "bands of 75 rows above and below";
    EXPECT_EQ(Pixel(image->m_bmpOutput, 150, 10)[3], 0);
    EXPECT_EQ(Pixel(image->m_bmpOutput, 150, 150)[3], 255);

    image->SetParamValue(CGraphInput::kRowPreserveAlpha, 0);
    ASSERT_EQ(FullSize(*image, 300, 300), 1);
    EXPECT_EQ(CountAlpha(image->m_bmpOutput, 255), 300 * 300);
    const BYTE* band = Pixel(image->m_bmpOutput, 150, 10);
    EXPECT_EQ(band[2], 255) << "the band takes the background colour";
    EXPECT_EQ(band[0], 0);

    image->SetParamValue(CGraphInput::kRowFit, CGraphInput::kSizeAndPlace);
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
    ASSERT_EQ(first->m_TempFiles.size(), 1u);
    EXPECT_TRUE(second->m_TempFiles.empty()) << "the second object reuses the first one's cache";
    const CString cache = first->m_TempFiles[0];
    EXPECT_NE(cache.Find(u"raw-"), -1);
    EXPECT_TRUE(gf::FileExists(cache));
    first.reset();
    EXPECT_FALSE(gf::FileExists(cache)) << "the writer deletes its cache";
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
    ASSERT_EQ(bytes.size(), 13u * 8 + 4);
    double left = 0;
    std::memcpy(&left, bytes.data(), 8);
    EXPECT_EQ(left, 0.125);

    auto copy = MakeObjectAs<CGraphInput>(NODE_INPUT);
    LoadData(*copy, bytes);
    EXPECT_EQ(copy->m_dCropLeft, 0.125);
    EXPECT_EQ(copy->m_dCropBottom, 0.75);
    EXPECT_EQ(copy->m_dAngle, 0.5);
    EXPECT_EQ(copy->m_dReserved[2], 1);

    std::vector<BYTE> damaged = bytes;
    const double nan = std::nan("");
    std::memcpy(damaged.data() + 32, &nan, 8);
    LoadData(*copy, damaged);
    EXPECT_EQ(copy->m_dAngle, 0) << "a transform that is not a number is dropped";
    std::vector<BYTE> shortened(bytes.begin(), bytes.begin() + 20);
    EXPECT_THROW(LoadData(*copy, shortened), CArchiveException);

    image->m_Params.SetType(CGraphInput::kRowCrop, TYPE_TEXT);
    EXPECT_TRUE(StoreData(*image).empty());
}

TEST(ImageObject, CropEditingLabelsAndRows)
{
    auto image = MakeObjectAs<CGraphInput>(NODE_INPUT);
    FakeFrame frame;
    EXPECT_EQ(image->OnButton(CGraphInput::kRowCrop, 0), 1);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].second, kRequestCropEditing);
    image->SetCropEditMode(1);
    EXPECT_EQ(image->GetParamLabel(CGraphInput::kRowCrop), CString(u"Finish and Apply"));
    EXPECT_GE(image->GetParamType(CGraphInput::kRowFile), TYPE_DISABLED);
    image->SetCropEditMode(0);
    EXPECT_EQ(image->GetParamType(CGraphInput::kRowFile), TYPE_IMGFILE);
    EXPECT_EQ(image->GetParamLabel(CGraphInput::kRowCrop), CString(u"Edit Crop and Rotation"));
    image->m_dAngle = 1;
    image->OnParamChanged(CGraphInput::kRowFile);
    EXPECT_EQ(image->m_dAngle, 0) << "a new file resets the transform";
}
