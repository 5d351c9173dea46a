// The main image: files loaded, resized, turned and cropped as the Main Image
// object and the crop ask, camera RAW files through their cache, empty
// canvases, and loads that fail.
#include "DocFakes.h"

#include "../flow/FlowTestObjects.h"
#include "../imaging/DngWriter.h"

#include "objects/compose/sources/GraphMainImage.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/base/ImageMemory.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/Testing.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/FileContents.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace doctest;

namespace
{
using M = CGraphMainImage;

// A w x h PNG of one colour with a red 4 x 4 block in its top-left corner.
void WriteCornerMarkedPng(const CString& path, int w, int h)
{
    // The image is 24 bits per pixel; Create and Save report success as 0, so any other value
    // stops the test here.
    CISImageEx image;
    ASSERT_EQ(image.Create(w, h, 24), 0);
    image.FillColor(RGB(20, 120, 220));
    for (int y = 0; y < 4; ++y)
    {
        // Rows are stepped by GetRowBytes rather than w * 3 in case rows carry padding. The size_t
        // cast keeps the offset from overflowing int on the 3000 x 2000 picture used below.
        BYTE* row = image.GetBits() + static_cast<size_t>(y) * image.GetRowBytes();
        for (int x = 0; x < 4; ++x)
        {
            // The loaded main image shows these three bytes as red (its byte 2 is 255). So rows
            // here are written R, G, B, with row 0 at the top.
            row[x * 3 + 0] = 255;
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = 0;
        }
    }
    ASSERT_EQ(image.Save(path, IMAGEFILE_PNG), 0);
}

// B, G, R, A of the main image at (x, y counted from the top).
const BYTE* MainPixelFromTop(const CQuickBitmap& image, int x, int y)
{
    // The main image is stored bottom-up with 4 bytes per pixel and no row padding, so y is
    // flipped. Example: in a 40 x 30 image, (0, 0) from the top lies on stored row 29, at byte 29
    // * 40 * 4 = 4640.
    return image.GetBits() + (static_cast<size_t>(image.GetHeight() - 1 - y) * image.GetWidth() + x) * 4;
}

// Sorted, so the listing can be compared with a fixed vector whatever order the directory yields.
std::vector<std::string> TempFolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A w x h JPEG of smooth gradients.
void WriteGradientJpeg(const CString& path, int w, int h)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(w, h, 24), 0);
    for (int y = 0; y < h; ++y)
    {
        BYTE* row = image.GetBits() + static_cast<size_t>(y) * image.GetRowBytes();
        for (int x = 0; x < w; ++x)
        {
            // Both ramps stay in 0..254. For w = 4000, x = 3999 gives 3999 * 255 / 4000 = 254.
            row[x * 3 + 0] = static_cast<BYTE>(x * 255 / w);
            row[x * 3 + 1] = static_cast<BYTE>(y * 255 / h);
            row[x * 3 + 2] = 128;
        }
    }
    ASSERT_EQ(image.Save(path, IMAGEFILE_JPG), 0);
}

class DocMainImage : public DocTest
{
protected:
    // The node is looked up by id on each call, so the pointer always matches the flow as it is
    // now.
    CGraphNode* MainImage() { return doc.m_Flow.FindNode(doc.m_Flow.m_nMainImageID); }
};
} // namespace

TEST_F(DocMainImage, ResizeInputAndQuarterTurnShapeTheLoadedFile)
{
    const CString path = dir / "p.png";
    WriteCornerMarkedPng(path, 40, 30);
    struct Case
    {
        const char* name;
        int resizeOn, percent, turn;
        int w, h;
        int markX, markY; // where the red corner block lands (from the top)
    };
    // Turn 1 is clockwise and turn 2 counter-clockwise. Clockwise, the 40 x 30 picture becomes 30
    // x 40 and the top-left mark moves to the top-right, (29, 0). Counter-clockwise, it moves to
    // the bottom-left, (0, 39). With resize off, the 50 % percent row has no effect.
    const Case cases[] = {
        {"resize off, 50 %: full size", 0, 50, 0, 40, 30, 0, 0},
        {"resize on, 50 %: half", 1, 50, 0, 20, 15, 0, 0},
        {"clockwise", 0, 100, 1, 30, 40, 29, 0},
        {"counter-clockwise", 0, 100, 2, 30, 40, 0, 39},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows are set before each load because LoadMainImage reads them when it loads, not
        // later.
        MainImage()->SetParamValue(M::kRowResize, c.resizeOn);
        MainImage()->SetParamValue(M::kRowPercent, c.percent);
        MainImage()->SetParamValue(M::kRowQuarterTurn, c.turn);
        ASSERT_TRUE(doc.LoadMainImage(path, 0));
        ASSERT_EQ(doc.m_MainImage.GetWidth(), c.w);
        ASSERT_EQ(doc.m_MainImage.GetHeight(), c.h);
        // With resize off, the recorded resize is 100 whatever the percent row holds.
        EXPECT_EQ(doc.m_nLoadedResize, c.resizeOn ? c.percent : 100);
        EXPECT_EQ(doc.m_nLoadedRotation, c.turn);
        const BYTE* mark = MainPixelFromTop(doc.m_MainImage, c.markX, c.markY);
        // Byte 2 is red and byte 3 is alpha in the B, G, R, A layout; the red block must land at
        // the traced spot.
        EXPECT_EQ(mark[2], 255);
        EXPECT_EQ(mark[1], 0);
        EXPECT_EQ(mark[3], 255);
    }
    EXPECT_EQ(Utf8(doc.m_strMainImagePath), Utf8(path));

    EXPECT_EQ(Utf8(doc.m_Flow.m_strMainImagePath), Utf8(path)) << "the flow keeps a copy";
    // The flow's objects learn the file through the registered document.
    SetFlowDocument(&doc);
    CGraphMaster other;
    EXPECT_EQ(Utf8(GetFlowMainImagePath(&doc.m_Flow)), Utf8(path));
    EXPECT_TRUE(GetFlowMainImagePath(&other).IsEmpty()) << "another flow has its own document";
    EXPECT_TRUE(GetFlowExportPath(&doc.m_Flow).IsEmpty());
    SetFlowDocument(nullptr);
}

TEST_F(DocMainImage, TurningBackToNoneReloadsTheFile)
{
    const CString path = dir / "big.png";
    WriteCornerMarkedPng(path, 3000, 2000);
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    // A turn set after the load takes effect through ApplyMainImageParameters, with no new
    // LoadMainImage call.
    MainImage()->SetParamValue(M::kRowQuarterTurn, 1);
    doc.ApplyMainImageParameters();
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 2000);
    EXPECT_EQ(doc.m_MainImage.GetHeight(), 3000);
    MainImage()->SetParamValue(M::kRowQuarterTurn, 0);
    // The frame's log is cleared so the check below sees only what this apply does. Going back to
    // no turn needs the file read again, which the SelectMainImageName entry shows.
    frame.calls.clear();
    doc.ApplyMainImageParameters();
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 3000);
    EXPECT_EQ(doc.m_MainImage.GetHeight(), 2000);
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "SelectMainImageName " + Utf8(path)),
              frame.calls.end())
        << "the file was loaded again";
    // A third apply with unchanged rows must leave the frame's log empty: no reload and no other
    // call.
    frame.calls.clear();
    doc.ApplyMainImageParameters();
    EXPECT_TRUE(frame.calls.empty()) << "nothing changed, nothing reloaded";
}

TEST_F(DocMainImage, CropAndFreeRotationFollowTheCropRectangle)
{
    const CString path = dir / "c.png";
    WriteCornerMarkedPng(path, 40, 30);
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 40) << "the whole rectangle crops nothing";
    EXPECT_EQ(MainPixelFromTop(doc.m_MainImage, 0, 0)[2], 255);

    // Crop values are fractions of the picture: a left edge of 0.5 keeps 40 * 0.5 = 20 columns.
    // The red block was in the dropped half, so pixel (0, 0) now has the fill's blue, 220.
    doc.m_dCropLeft = 0.5;
    ASSERT_TRUE(doc.ReloadMainImage());
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 20);
    EXPECT_EQ(doc.m_MainImage.GetHeight(), 30);
    EXPECT_EQ(MainPixelFromTop(doc.m_MainImage, 0, 0)[0], 220) << "the left half went with the marked corner";

    doc.m_dCropLeft = 0;
    doc.m_dCropAngle = 0.3;
    ASSERT_TRUE(doc.ReloadMainImage());
    // The expected size is computed for 2π − 0.3, which is the same turn as −0.3.
    const SIZE turned = _is5_GetRotatedPixelSize(2 * M_PI - 0.3, 40, 30);
    EXPECT_EQ(doc.m_MainImage.GetWidth(), turned.cx);
    EXPECT_EQ(doc.m_MainImage.GetHeight(), turned.cy);
    const BYTE* corner = MainPixelFromTop(doc.m_MainImage, 0, 0);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 255);
    EXPECT_EQ(corner[2], 255) << "the corners the turned picture leaves are white";
    // The centre still shows the fill RGB(20, 120, 220), so blue is 220 and red is 20.
    const BYTE* centre = MainPixelFromTop(doc.m_MainImage, turned.cx / 2, turned.cy / 2);
    EXPECT_EQ(centre[0], 220);
    EXPECT_EQ(centre[2], 20);
}

namespace
{
// A camera file that holds only its JPEG preview: its sensor data's directory is marked as
// one more reduced picture, so nothing is left to develop. False when the file is not laid
// out as expected.
bool KeepOnlyThePreview(const std::string& from, const std::string& to)
{
    std::string bytes = ReadFileBytes(from);
    // Reads are little-endian and bounds-checked: a read past the end gives 0, so a short file
    // ends in a false return, not an overrun.
    auto u16 = [&](size_t at)
    { return at + 2 <= bytes.size() ? uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) : 0; };
    auto u32 = [&](size_t at)
    { return at + 4 <= bytes.size() ? uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16) : 0u; };
    // Only little-endian TIFF ("II") is handled; any other byte order returns false.
    if (bytes.compare(0, 2, "II") != 0)
        return false;
    // A TIFF directory starts with a 2-byte entry count, followed by 12-byte entries. The lambda
    // returns the matching entry's offset, or 0 when the tag is absent.
    auto entry = [&](size_t ifd, uint16_t tag) -> size_t
    {
        for (size_t i = 0, n = u16(ifd); i < n; ++i)
            if (u16(ifd + 2 + 12 * i) == tag)
                return ifd + 2 + 12 * i;
        return 0;
    };
    // u32(4) is the first directory's offset, and tag 330 is SubIFDs. Its value field, at +8, is
    // read as the sub-directory's offset, where tag 254, NewSubfileType, is looked up.
    const size_t subIfd = entry(u32(4), 330);
    const size_t subfileType = subIfd ? entry(u32(subIfd + 8), 254) : 0;
    if (!subfileType)
        return false;
    // Byte +8 is the low byte of the entry's value.
    bytes[subfileType + 8] = 1; // a reduced-resolution picture, not the raw one
    // The edited bytes go to the new path; the source file is left unchanged.
    std::ofstream(to, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return true;
}
} // namespace

TEST_F(DocMainImage, AFailedLoadLeavesTheImageThePathAndTheFlow)
{
    const CString good = dir / "good.png";
    WriteCornerMarkedPng(good, 12, 8);
    ASSERT_TRUE(doc.LoadMainImage(good, 0));
    // The resolution is kept so the failed loads can be shown not to overwrite it.
    const double resolution = doc.m_dResolutionX;
    {
        std::ofstream damaged(dir.Utf8("damaged.png"), std::ios::binary);
        // The PNG signature followed by junk, so the file is taken for a PNG and then fails to
        // decode.
        damaged << "\x89PNG\r\n\x1a\n not really";
    }
    // The turn is set before the failing loads so that m_nLoadedRotation staying 0 shows no failed
    // load recorded its parameters.
    MainImage()->SetParamValue(M::kRowQuarterTurn, 1);
    CGraphNode* output = doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID);
    // The output is put in error; a flow reset would clear this, so if the status survives, no
    // reset happened.
    output->m_nStatus = STATUS_ERROR;
    frame.calls.clear();
    for (const char* name : {"missing.png", "damaged.png", "damaged.dng", "preview-only.dng"})
    {
        SCOPED_TRACE(name);
        // The same broken bytes under a .dng name, so the load goes the camera-RAW way.
        if (std::string(name) == "damaged.dng")
            std::filesystem::copy_file(dir.Utf8("damaged.png"), dir.Utf8(name));
        if (std::string(name) == "preview-only.dng")
        {
            ASSERT_TRUE(KeepOnlyThePreview(std::string(GF_TEST_DATA) + "/raw_thumbnail/ok-jpeg-preview.dng",
                                           dir.Utf8(name)));
        }
        messages.clear();
        EXPECT_FALSE(doc.LoadMainImage(dir / name, 0));
        ASSERT_EQ(messages.size(), 1u) << "said once, naming the file";
        // The message must start with "Cannot open", the bare file name and a newline.
        EXPECT_TRUE(StartsWith(messages[0], std::string("Cannot open ") + name + "\n")) << messages[0];
        EXPECT_EQ(Utf8(doc.m_strMainImagePath), Utf8(good));
        EXPECT_EQ(doc.m_MainImage.GetWidth(), 12);
        EXPECT_EQ(doc.m_MainImage.GetHeight(), 8);
        EXPECT_EQ(doc.m_nLoadedRotation, 0);
        EXPECT_EQ(doc.m_dResolutionX, resolution);
        EXPECT_EQ(output->m_nStatus, STATUS_ERROR) << "the flow was not reset";
    }
    // The failed RAW attempts must leave no cache file registered with the document.
    EXPECT_TRUE(doc.m_TempFiles.IsEmpty());
    // The frame sees "SetDocument doc" exactly four times, once per attempt, and no other call, so
    // nothing of a new picture reached it.
    EXPECT_EQ(std::count(frame.calls.begin(), frame.calls.end(), "SetDocument doc"), 4);
    EXPECT_EQ(std::count_if(frame.calls.begin(), frame.calls.end(),
                            [](const std::string& c) { return c != "SetDocument doc"; }),
              0);
}

// A camera RAW file whose picture does not fit the memory left is said to be too much for
// the memory, not damaged; the document keeps what it had.
TEST_F(DocMainImage, ARawFileThatDoesNotFitTheMemoryLeftSaysSo)
{
    const CString good = dir / "good.png";
    WriteCornerMarkedPng(good, 12, 8);
    ASSERT_TRUE(doc.LoadMainImage(good, 0));
    DngLayout large; // developed into 96 MB
    large.width = 4000;
    large.height = 3000;
    ASSERT_TRUE(WriteDng(dir.Utf8("large.dng"), large));
    messages.clear();
    // loaded starts TRUE so that EXPECT_FALSE passes only if the load really reported failure.
    BOOL loaded = TRUE;
    {
        // The limit is 40 << 20 = 41,943,040 bytes, well under what the developed picture needs.
        // It applies only inside this block, so the checks below run without it.
        gf::testing::AddressSpaceLimit limit(size_t(40) << 20);
        // The test is skipped where the platform cannot apply the limit.
        if (!limit.Active())
            GTEST_SKIP() << limit.Reason();
        loaded = doc.LoadMainImage(dir / "large.dng", 0);
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(doc.m_LastLoadProblem, FileProblem::OutOfMemory);
    ASSERT_EQ(messages.size(), 1u);
    // The message must be exactly the text FileProblemText builds for this path and problem.
    EXPECT_EQ(messages[0], Utf8(FileProblemText(dir / "large.dng", FileProblem::OutOfMemory)));
    EXPECT_EQ(Utf8(doc.m_strMainImagePath), Utf8(good));
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 12);
    EXPECT_TRUE(doc.m_TempFiles.IsEmpty());
}

TEST_F(DocMainImage, PendingEditsAreAppliedBeforeALoadAndCancelledByAReset)
{
    const CString path = dir / "e.png";
    WriteCornerMarkedPng(path, 12, 8);
    CWnd editor;
    // Any non-null window pointer marks the crop and mask editors as open.
    doc.m_pCropEditor = &editor;
    doc.m_pMaskEditor = &editor;
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    ASSERT_GE(workspace.calls.size(), 2u);
    // Before a load, the mask editor is ended first and then the crop editor, both applying their
    // edits.
    EXPECT_EQ(workspace.calls[0], "EndMask apply");
    EXPECT_EQ(workspace.calls[1], "EndCrop apply");
    workspace.calls.clear();
    doc.m_dCropTop = 0.25;
    doc.m_dCropAngle = 1;
    doc.ResetMainImageCrop();
    // A reset cancels both editors in the reverse order, crop first, and puts the crop values back
    // to zero.
    EXPECT_EQ(workspace.calls, (std::vector<std::string>{"EndCrop cancel", "EndMask cancel"}));
    EXPECT_EQ(doc.m_dCropTop, 0);
    EXPECT_EQ(doc.m_dCropAngle, 0);
    // The pointers are cleared before the local window goes out of scope.
    doc.m_pCropEditor = doc.m_pMaskEditor = nullptr;
}

TEST_F(DocMainImage, EmptyCanvasTakesTheObjectsSizeColourTransparencyAndTurn)
{
    struct Case
    {
        int turn, transparent;
        int w, h;
    };
    // Turn 0 keeps 1500 x 1200 and is opaque. Turns 1 and 2 swap the sides to 1200 x 1500 and use
    // transparency.
    for (const Case& c : {Case{0, 0, 1500, 1200}, Case{1, 1, 1200, 1500}, Case{2, 1, 1200, 1500}})
    {
        SCOPED_TRACE(c.turn);
        MainImage()->SetParamValue(M::kRowEmptyCanvas, 1);
        MainImage()->SetParamValue(M::kRowWidth, 1500);
        MainImage()->SetParamValue(M::kRowHeight, 1200);
        MainImage()->SetParamValue(M::kRowBackground, RGB(10, 20, 30));
        MainImage()->SetParamValue(M::kRowTransparent, c.transparent);
        MainImage()->SetParamValue(M::kRowQuarterTurn, c.turn);
        doc.ApplyMainImageParameters();
        ASSERT_EQ(doc.m_MainImage.GetWidth(), c.w);
        ASSERT_EQ(doc.m_MainImage.GetHeight(), c.h);
        EXPECT_EQ(doc.m_bEmptyCanvas, 1);
        // The fill is one colour, so turning cannot move it; every pixel must be B 30, G 20, R 10
        // from RGB(10, 20, 30). Alpha must be 0 when transparent and 255 otherwise.
        const BYTE* p = doc.m_MainImage.GetBits();
        const size_t n = static_cast<size_t>(c.w) * c.h;
        size_t wrong = 0;
        for (size_t i = 0; i < n; ++i, p += 4)
            wrong += p[0] != 30 || p[1] != 20 || p[2] != 10 || p[3] != (c.transparent ? 0 : 255);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(DocMainImage, SwitchingTheCanvasOffBringsTheFileBackOrEmptiesTheImage)
{
    // With no file loaded, the canvas still gives a valid image.
    MainImage()->SetParamValue(M::kRowEmptyCanvas, 1);
    doc.ApplyMainImageParameters();
    ASSERT_TRUE(doc.m_MainImage.IsValid());
    MainImage()->SetParamValue(M::kRowEmptyCanvas, 0);
    doc.ApplyMainImageParameters();
    // Switching the canvas off with no file path leaves the main image freed.
    EXPECT_FALSE(doc.m_MainImage.IsValid()) << "no file to go back to";
    EXPECT_EQ(doc.m_bEmptyCanvas, 0);

    const CString path = dir / "f.png";
    WriteCornerMarkedPng(path, 12, 8);
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    MainImage()->SetParamValue(M::kRowEmptyCanvas, 1);
    doc.ApplyMainImageParameters();
    // The canvas replaces the picture at the Width row's value, 1500 here.
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 1500);
    EXPECT_EQ(Utf8(doc.m_strMainImagePath), Utf8(path)) << "the canvas keeps the file's path";
    MainImage()->SetParamValue(M::kRowEmptyCanvas, 0);
    doc.ApplyMainImageParameters();
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 12);
    EXPECT_EQ(doc.m_bEmptyCanvas, 0);
}

TEST_F(DocMainImage, TheCropEditorGetsTheFileTurnedButNotResizedOrCropped)
{
    const CString path = dir / "o.png";
    WriteCornerMarkedPng(path, 40, 30);
    MainImage()->SetParamValue(M::kRowResize, 1);
    MainImage()->SetParamValue(M::kRowPercent, 50);
    MainImage()->SetParamValue(M::kRowQuarterTurn, 1);
    doc.m_dCropRight = 0.5;
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    // 40 x 30 resized to 50 % is 20 x 15; turned it is 15 x 20; the right crop at 0.5 keeps 15 *
    // 0.5 = 7.5, which becomes 7 columns.
    ASSERT_EQ(doc.m_MainImage.GetWidth(), 7);
    CQuickBitmap original;
    doc.LoadOriginalMainImage(&original);
    // The original is only turned, 30 x 40, with the red block at the top-right, (29, 0).
    EXPECT_EQ(original.GetWidth(), 30);
    EXPECT_EQ(original.GetHeight(), 40);
    EXPECT_EQ(MainPixelFromTop(original, 29, 0)[2], 255);

    // Once the file is gone, LoadOriginalMainImage hands back the current main image instead.
    std::filesystem::remove(dir.Utf8("o.png"));
    doc.LoadOriginalMainImage(&original);
    EXPECT_EQ(original.GetWidth(), 7) << "without the file, the main image as it is";

    MainImage()->SetParamValue(M::kRowEmptyCanvas, 1);
    CQuickBitmap untouched;
    doc.LoadOriginalMainImage(&untouched);
    // For a canvas, the bitmap passed in is left invalid.
    EXPECT_FALSE(untouched.IsValid()) << "a canvas has no original";
}

TEST_F(DocMainImage, RawFilesShareOneCacheEachThatTheDocumentDeletes)
{
    TempDir temp;
    // TMPDIR points at a fresh folder, so every cache the document makes lands there and can be
    // counted.
    EnvVar tmpdir("TMPDIR", temp.Path());
    std::filesystem::create_directory(dir.Utf8("a"));
    std::filesystem::create_directory(dir.Utf8("b"));
    ASSERT_TRUE(WriteDng(dir.Utf8("a/shot.dng"), DngLayout{}));
    DngLayout brighter;
    // Every sample is 3000, so this file develops brighter than the default layout.
    brighter.sample = [](int, int) { return uint16_t(3000); };
    ASSERT_TRUE(WriteDng(dir.Utf8("b/shot.dng"), brighter));
    {
        // A file the document did not make must survive the document's cleanup.
        std::ofstream other(temp.Path() + "/someone-else.txt");
        other << "not ours";
    }
    {
        // The document lives only in this block, so its destructor runs before the final listing.
        CGlowFurnaceDoc local;
        // A resolution is set beforehand to show that a RAW load leaves it as it is.
        local.m_dResolutionX = 123;
        ASSERT_TRUE(local.LoadMainImage(dir / "a/shot.dng", 1));
        ASSERT_EQ(local.m_TempFiles.GetSize(), 1);
        const CString first = local.m_TempFiles[0];
        EXPECT_TRUE(gf::FileExists(first));
        EXPECT_EQ(local.m_MainImage.GetWidth(), 32);
        EXPECT_EQ(local.m_dResolutionX, 123) << "a RAW file keeps the resolution";
        // The green of the centre pixel, compared below with the other file's.
        const int darker = MainPixelFromTop(local.m_MainImage, 16, 12)[1];

        ASSERT_TRUE(local.LoadMainImage(dir / "a/shot.dng", 1));
        EXPECT_EQ(local.m_TempFiles.GetSize(), 1) << "the second load reuses the cache";

        ASSERT_TRUE(local.LoadMainImage(dir / "b/shot.dng", 1));
        ASSERT_EQ(local.m_TempFiles.GetSize(), 2) << "the same name in another folder has its own cache";
        EXPECT_NE(local.m_TempFiles[1], first);
        EXPECT_GT(MainPixelFromTop(local.m_MainImage, 16, 12)[1], darker) << "and shows its own picture";
        // Two caches plus the foreign file make three entries.
        EXPECT_EQ(TempFolderNames(temp.Path()).size(), 3u);
    }
    // After the document is destroyed, only the foreign file remains.
    EXPECT_EQ(TempFolderNames(temp.Path()), (std::vector<std::string>{"someone-else.txt"}));
}

TEST_F(DocMainImage, AnExampleWithoutAMainImageBringsTheTutorialPicture)
{
    CGlowFurnaceDoc local;
    local.m_dCropLeft = 0.5;
    local.m_dCropAngle = 0.25;
    // No example has this name.
    local.OpenExample(u"no such example.flow");
    EXPECT_TRUE(local.m_MainImage.IsValid());
    EXPECT_TRUE(Utf8(local.m_strMainImagePath).ends_with("/tutorial/defaultimg.jpg"));
    EXPECT_EQ(local.m_Flow.m_strMainImagePath, local.m_strMainImagePath);
    // Opening the example brings the tutorial picture, clears the left crop and keeps the angle.
    // The document keeps no title or path of its own.
    EXPECT_EQ(local.m_dCropLeft, 0);
    EXPECT_EQ(local.m_dCropAngle, 0.25) << "the angle stays";
    EXPECT_EQ(Utf8(local.GetTitle()), "Untitled");
    EXPECT_TRUE(local.GetPathName().IsEmpty());

    const CString path = dir / "kept.png";
    WriteCornerMarkedPng(path, 12, 8);
    local.m_dCropAngle = 0;
    ASSERT_TRUE(local.LoadMainImage(path, 1));
    local.OpenExample(u"no such example.flow");
    // With a picture already loaded, the example leaves it in place.
    EXPECT_EQ(local.m_MainImage.GetWidth(), 12) << "a main image stays";
}

// Every shipped example opens as one Main Image and one Output with the objects
// between them, and its first preview run leaves no object in error.
TEST_F(DocMainImage, AShippedExampleRunsWithoutErrors)
{
    for (const char16_t* name : {u"warm-tones.flow", u"soft-glow.flow"})
    {
        SCOPED_TRACE(Utf8(name));
        CGlowFurnaceDoc local;
        // The forwarder passes the flow's notifications on to this document. The frame's pointer
        // to it is cleared at the end of each pass, before the forwarder goes out of scope.
        NotifyForwarder forwarder{local};
        frame.notifyWindow = &forwarder;
        local.SetFrame(&frame);
        local.OpenExample(name);
        ASSERT_TRUE(local.m_MainImage.IsValid());
        int mainImages = 0, outputs = 0;
        for (CGraphNode* node : local.m_Flow.m_Nodes)
        {
            mainImages += node->m_nType == NODE_MAINIMAGE;
            outputs += node->m_nType == NODE_OUTPUT;
        }
        EXPECT_EQ(mainImages, 1);
        EXPECT_EQ(outputs, 1);
        // Four nodes in all, one Main Image and one Output, so two objects lie between them.
        EXPECT_EQ(local.m_Flow.GetNodeCount(), 4);

        // The whole picture is run at zoom 0.25.
        local.SetPreviewRegionAndProcess(0, 0, local.m_MainImage.GetWidth(), local.m_MainImage.GetHeight(), 0.25);
        flowtest::WaitForRun(local.m_Flow);
        // After the run thread finishes, pending UI work is drained so the final statuses have
        // been posted.
        gf::testing::RunUntilIdle();
        for (CGraphNode* node : local.m_Flow.m_Nodes)
        {
            SCOPED_TRACE(Utf8(node->m_strName));
            EXPECT_EQ(node->m_nStatus, 0);
            EXPECT_TRUE(node->IsOutputValid());
        }
        // The flow is stopped before the local document is destroyed.
        local.m_Flow.Stop();
        frame.notifyWindow = nullptr;
    }
}

// A JPEG taken as it is comes straight from the decoder; resized, turned or cropped it
// goes through the file's buffer. Either way the main image is the buffered picture.
TEST_F(DocMainImage, AJpegGivesThePixelsAndResolutionOfItsBufferedPicture)
{
    const CString path = dir / "photo.jpg";
    {
        CISImageEx src;
        ASSERT_EQ(src.Create(45, 31, 24), 0);
        for (int i = 0; i < 45 * 31 * 3; ++i)
            src.GetBits()[i] = BYTE(i * 7 + i / 45);
        // The X and Y resolutions differ, so a swap or a loss between them would be detected.
        src.m_dSaveResX = 118;
        src.m_dSaveResY = 59;
        src.m_nSaveResUnit = 3;
        ASSERT_EQ(src.Save(path, IMAGEFILE_AUTO), 0);
    }
    struct Case
    {
        const char* name;
        int resizeOn, percent, turn;
        double cropLeft;
    };
    const Case cases[] = {{"as it is", 0, 100, 0, 0},
                          {"resized", 1, 50, 0, 0},
                          {"turned", 0, 100, 1, 0},
                          {"cropped", 0, 100, 0, 0.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MainImage()->SetParamValue(M::kRowResize, c.resizeOn);
        MainImage()->SetParamValue(M::kRowPercent, c.percent);
        MainImage()->SetParamValue(M::kRowQuarterTurn, c.turn);
        doc.m_dCropLeft = c.cropLeft;
        CISImageEx buffered;
        // The reference is built apart from the document: the file is loaded and then put through
        // the same steps in the same order.
        ASSERT_EQ(buffered.Load(path, IMAGEFILE_AUTO, 0), 0);
        // The file's resolution (written per inch), whatever is done to the picture.
        ASSERT_EQ(buffered.m_nResUnit, 2);
        const double resX = buffered.m_dResX, resY = buffered.m_dResY;
        ASSERT_GT(resX, 0);
        if (c.resizeOn)
        {
            // 45 x 31 at 50 % is 22.5 x 15.5, taken as 22 x 15.
            ASSERT_EQ(ResizePicture(buffered, 22, 15, 17), 0);
        }
        if (c.turn)
        {
            ASSERT_EQ(buffered.Rotate(90), 0);
        }
        if (c.cropLeft != 0)
        {
            // A left edge of 0.5 keeps the right half.
            ASSERT_EQ(buffered.CropFraction(c.cropLeft, 0, 1, 1), 0);
        }
        CQuickBitmap expected;
        // The reference is converted to the main image's 4-byte layout, so memcmp can demand an
        // exact match over w * h * 4 bytes.
        expected.SetFromRGB24(buffered.GetBits(), buffered.m_nWidth, buffered.m_nHeight);

        ASSERT_TRUE(doc.LoadMainImage(path, 0));
        ASSERT_EQ(doc.m_MainImage.GetWidth(), expected.GetWidth());
        ASSERT_EQ(doc.m_MainImage.GetHeight(), expected.GetHeight());
        EXPECT_EQ(0, std::memcmp(doc.m_MainImage.GetBits(), expected.GetBits(),
                                 size_t(expected.GetWidth()) * expected.GetHeight() * 4));
        EXPECT_EQ(doc.m_nResolutionUnit, 2);
        // The resolution read from the file stays the same whatever resize, turn or crop was
        // applied.
        EXPECT_DOUBLE_EQ(doc.m_dResolutionX, resX);
        EXPECT_DOUBLE_EQ(doc.m_dResolutionY, resY);
        EXPECT_EQ(doc.m_nLoadedResize, c.resizeOn ? c.percent : 100);
        EXPECT_EQ(doc.m_nLoadedRotation, c.turn);
        EXPECT_EQ(Utf8(doc.m_strMainImagePath), Utf8(path));
    }
    doc.m_dCropLeft = 0;
    MainImage()->SetParamValue(M::kRowResize, 0);
    MainImage()->SetParamValue(M::kRowQuarterTurn, 0);

    // A cut JPEG fails as before: said once, the main image kept.
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    const std::string whole = ReadFileBytes(dir.Utf8("photo.jpg"));
    {
        std::ofstream cut(dir.Utf8("cut.jpg"), std::ios::binary);
        // Only the first half of the bytes is written, so the JPEG stops partway.
        cut.write(whole.data(), std::streamsize(whole.size() / 2));
    }
    messages.clear();
    EXPECT_FALSE(doc.LoadMainImage(dir / "cut.jpg", 0));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 45);
    EXPECT_EQ(Utf8(doc.m_strMainImagePath), Utf8(path));
}

// A project saved while a large picture was shown stores the size row's text; opened where
// no picture is loaded, the row shows no size. With a picture, the size the run gave stays.
TEST_F(DocMainImage, TheSizeRowShowsNoSizeWithoutAPicture)
{
    // Reporting 12000 x 9000 at zoom 0.1 writes the size text into the info row, and the project
    // saves that text.
    MainImage()->OnSizeInfo(12000, 9000, 1200, 900, 0, 0, 1, 1, 0.1);
    ASSERT_EQ(MainImage()->GetParamLabel(M::kRowInfo), CString(u"Input Size 12000 x 9000, Zoom: 0.10"));
    const CString project = dir / "large.flow";
    ASSERT_TRUE(doc.WriteProjectFile(project));

    RecordingDoc fresh;
    fresh.SetFrame(&frame);
    fresh.OnNewDocument();
    // A new document with no picture opens the saved project.
    ASSERT_TRUE(fresh.OpenFileByType(project));
    CGraphNode* opened = fresh.m_Flow.FindNode(fresh.m_Flow.m_nMainImageID);
    ASSERT_NE(opened, nullptr);
    // The saved size text is not shown; the row says there is no image.
    EXPECT_EQ(opened->GetParamLabel(M::kRowInfo), CString(u"-no image- "));

    const CString path = dir / "f.png";
    WriteCornerMarkedPng(path, 12, 8);
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    // With a picture loaded, the size the run reported survives UpdatePanels.
    MainImage()->OnSizeInfo(12, 8, 12, 8, 0, 0, 1, 1, 1.0);
    doc.UpdatePanels(1);
    EXPECT_EQ(MainImage()->GetParamLabel(M::kRowInfo), CString(u"Input Size 12 x 8, Zoom: 1.00"));
}

// A smaller picture put in place of a larger one (a file opened, or an empty canvas
// made): the program holds about what it holds with the smaller one first, each change
// followed by the preview run the views ask for. The larger picture's blocks are not kept
// once nothing of its size is left.
TEST_F(DocMainImage, MemoryFollowsASmallerPictureThatReplacesALargerOne)
{
    // Resident-size checks mean nothing when the allocator keeps freed blocks.
    if (gf::testing::AddressSpaceLimit::UnderSanitizer())
        GTEST_SKIP() << "a sanitizer's allocator holds freed blocks back on its own";
    constexpr int kLargeW = 4000, kLargeH = 3000, kSmallW = 1600, kSmallH = 1200;
    // 4000 * 3000 * 4 = 48,000,000 bytes, the size of one large 4-byte picture.
    constexpr uint64_t kLargeBytes = uint64_t(kLargeW) * kLargeH * 4;
    const CString large = dir / "large.jpg", small = dir / "small.jpg";
    WriteGradientJpeg(large, kLargeW, kLargeH);
    WriteGradientJpeg(small, kSmallW, kSmallH);
    const auto preview = [this] {
        const int w = doc.m_MainImage.GetWidth(), h = doc.m_MainImage.GetHeight();
        // The zoom makes the preview 1200 pixels wide: 0.3 for 4000, 0.75 for 1600.
        doc.SetPreviewRegionAndProcess(0, 0, w, h, 1200.0 / w);
        flowtest::WaitForRun(doc.m_Flow);
    };
    struct Case
    {
        const char* name;
        std::function<void()> showSmaller;
    };
    const Case cases[] = {
        {"a smaller file", [&] { ASSERT_TRUE(doc.LoadMainImage(small, 0)); }},
        {"an empty canvas", [&] { doc.CreateEmptyCanvas(kSmallW, kSmallH, RGB(90, 90, 90), 0, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Freed blocks from the case before are returned first, so each baseline starts level.
        gf::TrimImageBlocks(); // nothing kept from the case before
        c.showSmaller();
        ASSERT_EQ(doc.m_MainImage.GetWidth(), kSmallW);
        preview();
        // The resident size comes from the process status; a reading of 0 means it cannot be read
        // here.
        const uint64_t fresh = gf::testing::ProcessStatusBytes("VmRSS");
        ASSERT_GT(fresh, 0u) << "the resident memory cannot be read here";
        ASSERT_TRUE(doc.LoadMainImage(large, 0));
        ASSERT_EQ(doc.m_MainImage.GetWidth(), kLargeW);
        preview();
        c.showSmaller();
        preview();
        const uint64_t after = gf::testing::ProcessStatusBytes("VmRSS");

        // A drop counts as no growth. The bound is a quarter of the large picture, 12,000,000
        // bytes.
        const uint64_t grown = after > fresh ? after - fresh : 0;
        EXPECT_LT(grown, kLargeBytes / 4) << "resident MiB with the smaller picture first " << (fresh >> 20)
                                          << ", after the larger one " << (after >> 20);
        // The resident size must also stay within 20 % of the baseline.
        EXPECT_LT(double(after), double(fresh) * 1.2);
    }
}
