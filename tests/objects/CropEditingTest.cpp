// Crop editing of the main image and of Image objects through the document and
// editor interfaces.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "SourceTestSupport.h"
#include "TempDir.h"
#include "flow/GraphMaster.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/sources/GraphInput.h"

#include <gtest/gtest.h>

using namespace objtest;
using namespace sourcetest;

namespace
{
// Registers itself as the main image document for its lifetime and reports a 30 x 20 original only
// while hasImage is set. It also keeps whatever crop it is given and counts reloads.
struct FakeDocument : IMainImageDocument
{
    FakeDocument() { SetMainImageDocument(this); }
    ~FakeDocument() override { SetMainImageDocument(nullptr); }
    void LoadOriginalMainImage(CQuickBitmap& bitmap) override
    {
        if (hasImage)
            bitmap.Create(30, 20);
    }
    CMainImageCrop GetMainImageCrop() const override { return crop; }
    void SetMainImageCrop(const CMainImageCrop& c) override { crop = c; }
    void ReloadMainImage() override { ++reloads; }
    bool hasImage = true;
    // The tests read the first value back as left and the last as angle.
    CMainImageCrop crop{0.1, 0.2, 0.9, 0.8, 0.05};
    int reloads = 0;
};

// Records what the editor hands the window: the image width (0 for no image), the crop and the
// object id. GetCrop always returns the same crop, so that crop is what any apply writes.
struct FakeCropWindow : ICropWindow
{
    void SetImage(const CQuickBitmap* image, const CMainImageCrop& c, int id) override
    {
        width = image ? image->GetWidth() : 0;
        given = c;
        objectId = id;
    }
    CMainImageCrop GetCrop() const override { return CMainImageCrop{0.25, 0, 0.75, 1, 0.5}; }
    BOOL CreateOverView(CWnd*) override { return TRUE; }
    int width = 0, objectId = -1;
    CMainImageCrop given;
};

// Registers itself as the crop editor host for its lifetime and hands out fake windows, keeping
// the latest one for the tests to inspect.
struct FakeCropHost : ICropEditorHost
{
    FakeCropHost() { SetCropEditorHost(this); }
    ~FakeCropHost() override
    {
        // Ends any open session with 1, the cancelling form, before unregistering, so no session
        // outlives the host.
        EndCropEditing(1);
        SetCropEditorHost(nullptr);
    }
    ICropWindow* CreateCropWindow() override { return last = new FakeCropWindow; }
    FakeCropWindow* last = nullptr;
};
} // namespace

TEST(CropEditing, MainImageCropGoesToTheDocument)
{
    FakeDocument document;
    FakeCropHost host;
    CGraphMaster flow;
    auto* main = static_cast<CGraphMainImage*>(flow.FindNode(flow.m_nMainImageID));

    document.hasImage = false;
    // Without an original image the toggle returns 0 and starts no session.
    EXPECT_EQ(ToggleCropEditing(main, nullptr, nullptr), 0) << "no main image, or an empty canvas";
    EXPECT_FALSE(IsCropEditing());

    document.hasImage = true;
    ASSERT_EQ(ToggleCropEditing(main, nullptr, nullptr), 1);
    ASSERT_TRUE(IsCropEditing());
    EXPECT_EQ(host.last->width, 30);
    // The main image is edited as object id 0, starting from the document's crop.
    EXPECT_EQ(host.last->objectId, 0);
    EXPECT_EQ(host.last->given.left, 0.1);
    EXPECT_EQ(host.last->given.angle, 0.05);
    EXPECT_EQ(main->GetParamLabel(CGraphMainImage::kRowCrop), CString(u"Finish and Apply"));

    // The second toggle applies the edit: the window's crop goes to the document, the document
    // reloads once, and the row label changes back.
    ASSERT_EQ(ToggleCropEditing(main, nullptr, nullptr), 1);
    EXPECT_FALSE(IsCropEditing());
    EXPECT_EQ(document.crop.left, 0.25);
    EXPECT_EQ(document.crop.angle, 0.5);
    EXPECT_EQ(document.reloads, 1);
    EXPECT_EQ(main->GetParamLabel(CGraphMainImage::kRowCrop), CString(u"Edit Crop and Rotation"));
}

TEST(CropEditing, ImageObjectsEditTheirOwnTransform)
{
    FakeDocument document;
    FakeCropHost host;
    TempDir dir;
    ASSERT_TRUE(WriteTestPng(dir / "crop.png", 40, 30));
    CGraphMaster flow;
    auto* image = static_cast<CGraphInput*>(flow.CreateNode(NODE_INPUT, 1));
    flow.AddNode(image);

    CString message;
    // An Image object with no file cannot be edited; it returns 0 and reports kNoImageToCrop
    // through the message.
    EXPECT_EQ(ToggleCropEditing(image, nullptr, &message), 0);
    EXPECT_EQ(message, CString(kNoImageToCrop));

    image->m_Params.SetLabel(CGraphInput::kRowFile, dir / "crop.png");
    image->SetParamValue(CGraphInput::kRowFlipH, 1);
    // The size broadcast builds the object's output, which editing needs.
    image->OnSizeInfo(40, 30, 40, 30, 0, 0, 1, 1, 1.0);
    ASSERT_TRUE(image->m_bmpOutput.IsValid());
    ASSERT_EQ(ToggleCropEditing(image, nullptr, &message), 1);
    EXPECT_EQ(host.last->width, 40) << "the picture without flips, at full size";
    EXPECT_EQ(host.last->objectId, image->m_nID);
    EXPECT_EQ(host.last->given.right, 1);
    EXPECT_EQ(image->GetParamLabel(CGraphInput::kRowCrop), CString(u"Finish and Apply"));

    // EndCropEditing(0) applies the window's crop to the object's own fields and drops its output.
    // It leaves the document's crop alone but still reloads the document once.
    EndCropEditing(0);
    EXPECT_EQ(image->m_dCropLeft, 0.25);
    EXPECT_EQ(image->m_dCropRight, 0.75);
    EXPECT_EQ(image->m_dAngle, 0.5);
    EXPECT_FALSE(image->m_bmpOutput.IsValid()) << "the next broadcast builds the new crop";
    EXPECT_EQ(document.crop.left, 0.1) << "the main image keeps its crop";
    EXPECT_EQ(document.reloads, 1);
    EXPECT_EQ(image->GetParamLabel(CGraphInput::kRowCrop), CString(u"Edit Crop and Rotation"));

    // The next size broadcast rebuilds the output at full width.
    ASSERT_EQ(image->OnSizeInfo(40, 30, 40, 30, 0, 0, 1, 1, 1.0), 1);
    EXPECT_EQ(image->m_bmpOutput.GetWidth(), 40);

    // Changes made during a session survive a cancel, and a cancel does not reload the document.
    ASSERT_EQ(ToggleCropEditing(image, nullptr, &message), 1);
    image->m_dCropLeft = 0.125;
    EndCropEditing(1);
    EXPECT_EQ(image->m_dCropLeft, 0.125) << "cancel keeps the values";
    EXPECT_EQ(document.reloads, 1);
}
