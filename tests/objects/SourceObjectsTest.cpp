// The source objects: Main Image, Image, Mask, Simple Shape and Draw Text.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "SourceTestSupport.h"
#include "TempDir.h"
#include "imaging/ISImageEx.h"
#include "objects/compose/sources/GraphMainImage.h"
#include "objects/compose/sources/SourceHosts.h"

#include <gtest/gtest.h>

using namespace objtest;
using namespace sourcetest;

namespace
{
const ObjectEntry kMainImage[] = {
    {.type = NODE_MAINIMAGE, .isClass = IsA<CGraphMainImage>},
};
} // namespace

TEST(MainImage, PassesTheHarness)
{
    CheckObjects(kMainImage);
}

TEST(MainImage, SizeBroadcastFillsTheInfoRowAndEnablesCropping)
{
    auto main = MakeObjectAs<CGraphMainImage>(NODE_MAINIMAGE);
    EXPECT_EQ(main->GetParamLabel(CGraphMainImage::kRowInfo), CString(u"-no image- "));
    // Before any size arrives the info row reads "-no image- ". OnSizeInfo writes its first two
    // numbers into the label as "Input Size W x H" and its last as the zoom with two decimals, so
    // 0.25 shows as 0.25 and 1.0 as 1.00.
    main->OnSizeInfo(3000, 2000, 750, 500, 0, 0, 1, 1, 0.25);
    EXPECT_EQ(main->GetParamLabel(CGraphMainImage::kRowInfo), CString(u"Input Size 3000 x 2000, Zoom: 0.25"));
    // Once a size has arrived, the crop row is a push button.
    EXPECT_EQ(main->GetParamType(CGraphMainImage::kRowCrop), TYPE_PUSHBUTTON);
    main->OnSizeInfo(3000, 2000, 3000, 2000, 0, 0, 1, 1, 1.0);
    EXPECT_EQ(main->GetParamLabel(CGraphMainImage::kRowInfo), CString(u"Input Size 3000 x 2000, Zoom: 1.00"));
}

TEST(MainImage, CropButtonAsksTheFrameAndTogglesItsLabel)
{
    auto main = MakeObjectAs<CGraphMainImage>(NODE_MAINIMAGE);
    // No FakeFrame exists yet, so no receiver is registered. The press sends nothing but still
    // returns 1.
    EXPECT_EQ(main->OnButton(CGraphMainImage::kRowCrop, 0), 1) << "no frame: nothing sent, still 1";
    // The constructor registers this fake as the frame receiver until its destructor clears it, so
    // every request from here on lands in frame.requests.
    FakeFrame frame;
    EXPECT_EQ(main->OnButton(CGraphMainImage::kRowCrop, 0), 1);
    // The Percent row also returns 1 but sends nothing, so the one recorded request comes from the
    // crop press.
    EXPECT_EQ(main->OnButton(CGraphMainImage::kRowPercent, 0), 1);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].first, main.get());
    EXPECT_EQ(frame.requests[0].second, kRequestCropEditing);
    // SetCropEditMode alone switches the crop button's label between finishing and editing; the
    // frame request above does not.
    main->SetCropEditMode(1);
    EXPECT_EQ(main->GetParamLabel(CGraphMainImage::kRowCrop), CString(u"Finish and Apply"));
    main->SetCropEditMode(0);
    EXPECT_EQ(main->GetParamLabel(CGraphMainImage::kRowCrop), CString(u"Edit Crop and Rotation"));
}

TEST(MainImage, ResetKeepsCanvasAndPercent)
{
    auto main = MakeObjectAs<CGraphMainImage>(NODE_MAINIMAGE);
    // Row 1 gets 40, row 4 gets 800 and the other rows get 1. The expectations read 40 back from
    // the Percent row and 800 from the Width row. Reset must clear resize, empty canvas and
    // quarter turn while keeping those two.
    for (int row : {0, 1, 3, 4, 9})
        main->SetParamValue(row, row == 1 ? 40 : (row == 4 ? 800 : 1));
    main->ResetParams();
    EXPECT_EQ(main->GetParamValue(CGraphMainImage::kRowResize), 0);
    EXPECT_EQ(main->GetParamValue(CGraphMainImage::kRowEmptyCanvas), 0);
    EXPECT_EQ(main->GetParamValue(CGraphMainImage::kRowQuarterTurn), 0);
    EXPECT_EQ(main->GetParamValue(CGraphMainImage::kRowPercent), 40);
    EXPECT_EQ(main->GetParamValue(CGraphMainImage::kRowWidth), 800);
}

TEST(MainImage, FilesAreScaledTurnedAndCroppedInOrder)
{
    TempDir dir;
    const CString path = dir / "main.png";
    // WriteTestPng makes an opaque 1505 x 1003 picture. Its odd sizes make truncation visible.
    ASSERT_TRUE(WriteTestPng(path, 1505, 1003));
    auto main = MakeObjectAs<CGraphMainImage>(NODE_MAINIMAGE);
    CQuickBitmap out;

    main->SetParamValue(CGraphMainImage::kRowResize, 1);
    main->SetParamValue(CGraphMainImage::kRowPercent, 10);
    // Resize at 10 percent truncates each side: 150.5 becomes 150 and 100.3 becomes 100.
    ASSERT_EQ(LoadMainImageFile(path, *main, CMainImageCrop{}, out, nullptr), 0);
    EXPECT_EQ(out.GetWidth(), 150);
    EXPECT_EQ(out.GetHeight(), 100);

    main->SetParamValue(CGraphMainImage::kRowResize, 0);
    main->SetParamValue(CGraphMainImage::kRowQuarterTurn, 1);
    CMainImageCrop crop;
    crop.right = 0.5;
    // The quarter turn makes the picture 1003 wide and 1505 tall. crop.right = 0.5 then halves
    // that turned width to 501, so the crop applies after the turn.
    ASSERT_EQ(LoadMainImageFile(path, *main, crop, out, nullptr), 0);
    EXPECT_EQ(out.GetWidth(), 1003 / 2);
    EXPECT_EQ(out.GetHeight(), 1505);

    crop = CMainImageCrop{};
    // A nonzero angle grows the output past both turned sides. The corner the picture no longer
    // covers reads alpha 0 at byte 3 of the first pixel.
    crop.angle = 0.3;
    ASSERT_EQ(LoadMainImageFile(path, *main, crop, out, nullptr), 0);
    EXPECT_GT(out.GetWidth(), 1003);
    EXPECT_GT(out.GetHeight(), 1505);
    EXPECT_EQ(out.GetBits()[3], 0) << "the uncovered corner of a picture with alpha is transparent";

    // A missing file returns nonzero and leaves out holding the previous rotated result.
    EXPECT_NE(LoadMainImageFile(dir / "absent.png", *main, crop, out, nullptr), 0);
    EXPECT_GT(out.GetWidth(), 1003) << "a file that does not load leaves the main image";
    // This load applies the quarter turn, still set to 1, but takes no crop argument, so it gives
    // 1003 x 1505.
    ASSERT_EQ(LoadOriginalMainImageFile(path, *main, out), 0);
    EXPECT_EQ(out.GetWidth(), 1003);
    EXPECT_EQ(out.GetHeight(), 1505);
}

TEST(MainImage, EmptyCanvas)
{
    auto main = MakeObjectAs<CGraphMainImage>(NODE_MAINIMAGE);
    CQuickBitmap canvas;
    // With the quarter turn the canvas is 1200 x 1500; without it the width is 1500.
    main->SetParamValue(CGraphMainImage::kRowQuarterTurn, 1);
    // The colour 0x123456 must appear as bytes 0x12, 0x34, 0x56 in each pixel. Transparent gives
    // alpha 0, and clearing it gives 255.
    main->SetParamValue(CGraphMainImage::kRowBackground, 0x123456);
    main->SetParamValue(CGraphMainImage::kRowTransparent, 1);
    CreateEmptyCanvas(*main, canvas);
    ASSERT_EQ(canvas.GetWidth(), 1200);
    ASSERT_EQ(canvas.GetHeight(), 1500);
    const BYTE* p = canvas.GetBits();
    bool all = true;
    // The loop stops at the first mismatching pixel because all is part of its condition.
    for (int i = 0; i < 1200 * 1500 && all; ++i, p += 4)
        all = p[0] == 0x12 && p[1] == 0x34 && p[2] == 0x56 && p[3] == 0;
    EXPECT_TRUE(all) << "every pixel B, G, R of the colour with alpha 0";

    main->SetParamValue(CGraphMainImage::kRowTransparent, 0);
    main->SetParamValue(CGraphMainImage::kRowQuarterTurn, 0);
    CreateEmptyCanvas(*main, canvas);
    EXPECT_EQ(canvas.GetWidth(), 1500);
    EXPECT_EQ(canvas.GetBits()[3], 255);
}
