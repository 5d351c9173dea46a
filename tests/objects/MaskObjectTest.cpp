// The Mask object: output, class data, damaged records, editing.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "SourceTestSupport.h"
#include "flow/GraphMaster.h"
#include "objects/compose/sources/GraphInput.h"
#include "objects/compose/compositing/GraphMask.h"
#include "platform/base/Exceptions.h"
#include "platform/imagelib/ImageLibOps.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace objtest;
using namespace sourcetest;

namespace
{
// The single entry the harness checks: the node type, and a predicate that tells whether the
// created object is a CGraphMask.
const ObjectEntry kMask[] = {
    {.type = NODE_MASK, .isClass = IsA<CGraphMask>},
};

// A mask editor that paints a known pattern.
struct FakeMaskWindow : IMaskWindow
{
    // Records the picture and the plane the mask hands over, so the editing test can compare them
    // with the mask's own background and m_Plane. The width is copied at the moment of the call.
    void SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8* plane) override
    {
        shown = image;
        shownWidth = image ? image->GetWidth() : 0;
        given = plane;
    }
    // Counted apart from SetImageAndMask, so a test can tell a change of source (one SetImage)
    // from the editor being opened.
    void SetImage(const CQuickBitmap* image) override
    {
        shown = image;
        shownWidth = image ? image->GetWidth() : 0;
        ++pictureChanges;
    }
    // Ignores the mask's plane and returns a fixed 8 x 4 plane of 99s (32 bytes), so after a
    // committed edit the test can recognise that the plane came from the editor.
    void GetMask(CQuickBitmap8* plane) override
    {
        plane->Create(8, 4);
        std::memset(plane->GetData(), 99, 32);
    }
    // Keeps the node and brush it is given; the editing test compares brush with the mask's
    // m_Brush.
    void SetBrush(CGraphNode* object, CGeneralBrush* b) override
    {
        owner = object;
        brush = b;
    }
    // Reports success and only marks that it was called; no real window is made.
    BOOL CreateOverView(CWnd*) override
    {
        created = true;
        return TRUE;
    }
    // Each stays null, zero or false until the mask calls the matching method.
    const CQuickBitmap* shown = nullptr;
    int shownWidth = 0;
    CQuickBitmap8* given = nullptr;
    CGraphNode* owner = nullptr;
    CGeneralBrush* brush = nullptr;
    bool created = false;
    int pictureChanges = 0;
};

// Registers itself as the mask editor host for its lifetime and clears the registration when
// destroyed, so it must outlive any editing in a test. Each CreateMaskWindow makes a new
// FakeMaskWindow and remembers it in last.
struct FakeMaskHost : IMaskEditorHost
{
    FakeMaskHost() { SetMaskEditorHost(this); }
    ~FakeMaskHost() override { SetMaskEditorHost(nullptr); }
    IMaskWindow* CreateMaskWindow() override { return last = new FakeMaskWindow; }
    FakeMaskWindow* last = nullptr;
};

// Replaces the mask's plane with a w x h one filled row by row, value(x, y) going to index y * w +
// x.
void SetPlane(CGraphMask& mask, int w, int h, const std::function<BYTE(int, int)>& value)
{
    mask.m_Plane.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask.m_Plane.GetData()[y * w + x] = value(x, y);
}

// Copies w * h bytes for comparison, treating the plane as rows with no padding, as SetPlane
// writes it.
std::vector<BYTE> PlaneBytes(const CQuickBitmap8& plane)
{
    return std::vector<BYTE>(plane.GetData(), plane.GetData() + plane.GetWidth() * plane.GetHeight());
}

// Overwrites a 4-byte int in a stored record in host byte order; the damage cases use it to
// rewrite header fields.
void PutInt(std::vector<BYTE>& bytes, size_t at, int value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

int GetInt(const std::vector<BYTE>& bytes, size_t at)
{
    int value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// giflib's read cursor: data is the GIF stream and at is the offset of the next unread byte.
struct GifReader
{
    const std::vector<BYTE>* data;
    size_t at = 0;
};

// giflib input callback: copies up to n bytes from the cursor, fewer at the end of the data, and
// returns the count, so running out of input shows up as a short read.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int n)
{
    auto* reader = static_cast<GifReader*>(gif->UserData);
    const size_t count = std::min<size_t>(static_cast<size_t>(n), reader->data->size() - reader->at);
    std::memcpy(out, reader->data->data() + reader->at, count);
    reader->at += count;
    return static_cast<int>(count);
}
} // namespace

TEST(MaskObject, PassesTheHarness)
{
    CheckObjects(kMask);
}

TEST(MaskObject, ANewMaskIsOpaqueBlackOfTheWorkingSize)
{
    auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
    CQuickBitmap main;
    main.Create(30, 20);
    main.Fill(0xFFFFFF, 17);
    // With no plane, Process still returns 1 and sizes the output to the main image (30 x 20); the
    // white fill of main does not reach the output.
    ASSERT_EQ(mask->Process(&main), 1);
    ASSERT_EQ(mask->m_bmpOutput.GetWidth(), 30);
    // All 600 pixels are checked byte for byte: three zero bytes, then 255 in the fourth.
    for (int i = 0; i < 30 * 20; ++i)
        ASSERT_EQ(std::memcmp(mask->m_bmpOutput.GetBits() + i * 4, "\0\0\0\xff", 4), 0);
    // Without a plane the whole record is the 4-byte flag 0.
    EXPECT_TRUE(StoreData(*mask) == std::vector<BYTE>(4, 0)) << "no plane: only the flag 0";
}

TEST(MaskObject, PlanesComeBackByteForByte)
{
    // The fixed seed makes the noise case the same on every run.
    std::mt19937 random(7);
    // Cases: noise, all 0, all 255, a single pixel, and a wide 300 x 7 plane whose x * y values
    // wrap on the BYTE cast.
    struct Case
    {
        int w, h;
        std::function<BYTE(int, int)> value;
    } cases[] = {{64, 48, [&](int, int) { return BYTE(random()); }},
                 {64, 48, [](int, int) { return BYTE(0); }},
                 {64, 48, [](int, int) { return BYTE(255); }},
                 {1, 1, [](int, int) { return BYTE(128); }},
                 {300, 7, [](int x, int y) { return BYTE(x * y); }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
        SetPlane(*mask, c.w, c.h, c.value);
        mask->m_nSourceId = 5;
        // Record layout checked below: flag 2, source id, width, height, w * h, then the byte
        // count of the GIF data, which must fill the rest of the record exactly.
        const std::vector<BYTE> bytes = StoreData(*mask);
        ASSERT_GE(bytes.size(), 24u);
        EXPECT_EQ(GetInt(bytes, 0), 2);
        EXPECT_EQ(GetInt(bytes, 4), 5);
        EXPECT_EQ(GetInt(bytes, 8), c.w);
        EXPECT_EQ(GetInt(bytes, 12), c.h);
        EXPECT_EQ(GetInt(bytes, 16), c.w * c.h);
        ASSERT_EQ(static_cast<size_t>(GetInt(bytes, 20)), bytes.size() - 24);
        // Only for the noise plane: its GIF is larger than the raw 64 x 48 = 3072 bytes, which
        // shows that the length field counts GIF bytes and not w * h.
        if (&c == &cases[0])
        {
            EXPECT_GT(bytes.size() - 24, size_t(64 * 48)) << "noise does not fit into w x h bytes";
        }

        // Loading into a fresh mask must restore the source id, the size and every plane byte.
        auto copy = MakeObjectAs<CGraphMask>(NODE_MASK);
        LoadData(*copy, bytes);
        EXPECT_EQ(copy->m_nSourceId, 5);
        ASSERT_EQ(copy->m_Plane.GetWidth(), c.w);
        ASSERT_EQ(copy->m_Plane.GetHeight(), c.h);
        EXPECT_EQ(PlaneBytes(copy->m_Plane), PlaneBytes(mask->m_Plane));

        // Plain giflib reads the same rows, the plane's bottom row first, with the grey palette.
        const std::vector<BYTE> gif(bytes.begin() + 24, bytes.end());
        GifReader reader{&gif};
        int error = 0;
        GifFileType* file = DGifOpen(&reader, ReadGifBytes, &error);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(DGifSlurp(file), GIF_OK);
        ASSERT_EQ(file->ImageCount, 1);
        EXPECT_EQ(file->SavedImages[0].ImageDesc.Width, c.w);
        // The decoded raster must match the plane's bytes in memory order.
        EXPECT_EQ(0, std::memcmp(file->SavedImages[0].RasterBits, mask->m_Plane.GetData(), size_t(c.w) * c.h));
        // The palette may be global or per image; either way index 200 must be grey 200.
        const ColorMapObject* map = file->SColorMap ? file->SColorMap : file->SavedImages[0].ImageDesc.ColorMap;
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Colors[200].Red, 200);
        EXPECT_EQ(map->Colors[200].Blue, 200);
        DGifCloseFile(file, &error);
    }
}

TEST(MaskObject, UndoSnapshotsCarryNoMask)
{
    auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
    SetPlane(*mask, 4, 4, [](int x, int) { return BYTE(x); });
    // With the second argument 1, storing writes nothing, and loading an empty record in that mode
    // keeps the existing 4 x 4 plane.
    EXPECT_TRUE(StoreData(*mask, 1).empty());
    LoadData(*mask, {}, 1);
    EXPECT_EQ(mask->m_Plane.GetWidth(), 4) << "a snapshot leaves the plane";
}

TEST(MaskObject, DamagedRecordsAreRefusedCleanly)
{
    auto source = MakeObjectAs<CGraphMask>(NODE_MASK);
    // The good record therefore holds width 20, height 10 and w * h 200.
    SetPlane(*source, 20, 10, [](int x, int y) { return BYTE(x + y); });
    const std::vector<BYTE> good = StoreData(*source);
    // The first nine damages break the header or the record's length and must throw
    // CArchiveException. The last three keep a readable header but give a picture that does not
    // fit the stored size or does not decode, and must still load. For example, "other stored
    // size" sets the width to 10, so the 20 x 10 GIF no longer matches a 10 x 10 plane.
    struct Damage
    {
        const char* what;
        std::function<void(std::vector<BYTE>&)> apply;
        bool refused; // else read with a white plane
    } cases[] = {
        {"negative flag", [](auto& b) { PutInt(b, 0, -1); }, true},
        {"zero width", [](auto& b) { PutInt(b, 8, 0); }, true},
        {"negative height", [](auto& b) { PutInt(b, 12, -10); }, true},
        {"negative length", [](auto& b) { PutInt(b, 20, -5); }, true},
        {"length beyond the data", [](auto& b) { PutInt(b, 20, GetInt(b, 20) + 1); }, true},
        {"huge length", [](auto& b) { PutInt(b, 20, 0x7FFFFFFF); }, true},
        {"size the data cannot hold", [](auto& b) { PutInt(b, 8, 1 << 20); PutInt(b, 12, 1 << 20); }, true},
        {"cut short", [](auto& b) { b.resize(b.size() - 3); }, true},
        {"cut in the header", [](auto& b) { b.resize(10); }, true},
        {"other stored size", [](auto& b) { PutInt(b, 8, 10); }, false},
        {"broken GIF", [](auto& b) { std::memset(b.data() + 24, 0x5A, b.size() - 24); }, false},
        {"truncated LZW data", [](auto& b) { std::memset(b.data() + b.size() - 8, 0, 8); }, false},
    };
    for (const Damage& d : cases)
    {
        SCOPED_TRACE(d.what);
        // Each case damages its own copy of the good record.
        std::vector<BYTE> bytes = good;
        d.apply(bytes);
        auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
        if (d.refused)
        {
            EXPECT_THROW(LoadData(*mask, bytes), CArchiveException);
            continue;
        }
        ASSERT_NO_THROW(LoadData(*mask, bytes));
        // Even when the picture is unusable, the load leaves a valid plane.
        ASSERT_TRUE(mask->m_Plane.IsValid());
        const std::vector<BYTE> plane = PlaneBytes(mask->m_Plane);
        // The truncated case is only required to load with a valid plane; its bytes are not
        // checked.
        if (std::string(d.what) != "truncated LZW data")
        {
            EXPECT_TRUE(std::all_of(plane.begin(), plane.end(), [](BYTE v) { return v == 255; }))
                << "a picture that does not decode to the stored size leaves the plane white";
        }
    }

    // A stored flag 1 has no source id.
    std::vector<BYTE> noSource(good.begin(), good.begin() + 4);
    // Builds a flag-1 record by dropping the 4-byte source id at offset 4 and keeping everything
    // from the width on. It must load to the same plane.
    noSource.insert(noSource.end(), good.begin() + 8, good.end());
    PutInt(noSource, 0, 1);
    auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
    LoadData(*mask, noSource);
    EXPECT_EQ(PlaneBytes(mask->m_Plane), PlaneBytes(source->m_Plane));
}

TEST(MaskObject, OutputFollowsTheRegionAndScale)
{
    auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
    // Left half 10, right half 200.
    SetPlane(*mask, 100, 50, [](int x, int) { return BYTE(x < 50 ? 10 : 200); });
    CQuickBitmap main;
    main.Create(100, 50);
    // Arguments in the order the reference helper below uses: plane size, output size, region
    // left, top, right, bottom, then scale. Here it is the whole plane at scale 1.
    mask->OnSizeInfo(100, 50, 100, 50, 0, 0, 1, 1, 1.0);
    ASSERT_EQ(mask->Process(&main), 1);
    // The grey value sits in the first byte of each output pixel and 255 in the fourth.
    EXPECT_EQ(Pixel(mask->m_bmpOutput, 10, 10)[0], 10);
    EXPECT_EQ(Pixel(mask->m_bmpOutput, 90, 10)[0], 200);
    EXPECT_EQ(Pixel(mask->m_bmpOutput, 90, 10)[3], 255);

    // The right half at half size.
    main.Create(25, 25);
    // Region x 0.5 to 1 at scale 0.5: the 100 x 50 plane scales to 50 x 25, the cut starts at x 25
    // and is 25 wide, which is only the 200 half, so every sampled pixel is 200.
    mask->OnSizeInfo(100, 50, 25, 25, 0.5, 0, 1, 1, 0.5);
    ASSERT_EQ(mask->Process(&main), 1);
    ASSERT_EQ(mask->m_bmpOutput.GetWidth(), 25);
    for (int x : {0, 12, 24})
        EXPECT_EQ(Pixel(mask->m_bmpOutput, x, 12)[0], 200) << x;
    // The icon is built as well, and drawing on the canvas is run once.
    EXPECT_TRUE(mask->m_bmpIcon.IsValid());
    DrawOnCanvas(*mask);
}

// What the mask shows of a region: the whole plane scaled by nearest neighbour, the
// region cut from it (255 beyond its edge), that cut scaled to the output's size.
std::vector<BYTE> RegionByScalingTheWholePlane(const std::vector<BYTE>& plane, int pw, int ph, double left,
                                               double top, double right, double bottom, double scale, int w,
                                               int h)
{
    constexpr UINT kNearest = 18;
    // The scaled size is truncated; for example 97 x 3.375 = 327.375 gives 327.
    const int sw = static_cast<int>(pw * scale), sh = static_cast<int>(ph * scale);
    std::vector<BYTE> scaled(static_cast<size_t>(sw) * sh);
    EXPECT_TRUE(_is5_ResizeImage(plane.data(), pw, ph, pw, scaled.data(), sw, sh, sw, 1, kNearest, 0));
    // Left and right round to the nearest pixel. Top and bottom are counted from the bottom edge
    // as 1 - bottom and 1 - top and are truncated. In the first case at scale 4 (388 x 244): x0 =
    // 155, cw = 233 - 155 = 78, y0 = 109, ch = 158 - 109 = 49, which is exactly the 78 x 49
    // output.
    const int x0 = static_cast<int>(sw * left + 0.5);
    // The cut is never smaller than 10 pixels each way, however small the region.
    const int cw = std::max(10, static_cast<int>(sw * right + 0.5) - x0);
    const int y0 = static_cast<int>((1 - bottom) * sh);
    const int ch = std::max(10, static_cast<int>((1 - top) * sh) - y0);
    std::vector<BYTE> cut(static_cast<size_t>(cw) * ch);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
        {
            // Pixels past the scaled plane's right or bottom edge read as 255.
            const int x = x0 + i, y = y0 + j;
            cut[static_cast<size_t>(j) * cw + i] =
                x < sw && y < sh ? scaled[static_cast<size_t>(y) * sw + x] : BYTE(255);
        }
    std::vector<BYTE> out(static_cast<size_t>(w) * h);
    // The cut is resized to the output size with the same mode, which leaves it unchanged when the
    // sizes already agree, as in the first case.
    EXPECT_TRUE(_is5_ResizeImage(cut.data(), cw, ch, cw, out.data(), w, h, w, 1, kNearest, 0));
    return out;
}

TEST(MaskObject, AZoomedRegionShowsWhatScalingTheWholePlaneShows)
{
    // Odd sizes so that the scaled sizes and region edges fall between pixels.
    constexpr int kW = 97, kH = 61;
    std::mt19937 random(11);
    std::vector<BYTE> plane(static_cast<size_t>(kW) * kH);
    for (BYTE& v : plane)
        v = static_cast<BYTE>(random());
    auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
    // The mask gets the same random bytes that the reference is built from.
    SetPlane(*mask, kW, kH, [&](int x, int y) { return plane[static_cast<size_t>(y) * kW + x]; });
    struct Case
    {
        double left, top, right, bottom, scale;
        int w, h;
    } cases[] = {
        {0.4, 0.35, 0.6, 0.55, 4.0, 78, 49},         // zoomed in on the middle
        {0.3, 0.2, 0.5, 0.45, 3.375, 65, 51},        // a zoom step that does not divide
        {0.95, 0.9, 1.0, 1.0, 5.0625, 24, 15},       // at the corner: the 10-pixel minimum reaches past it
        {0.25, 0.0, 0.75, 0.5, 0.5, 24, 15},         // zoomed out
        {0.1, 0.1, 0.9, 0.9, 1.0, 77, 48},           // actual pixels
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.top << " at " << c.scale);
        CQuickBitmap main;
        main.Create(c.w, c.h);
        mask->OnSizeInfo(kW, kH, c.w, c.h, c.left, c.top, c.right, c.bottom, c.scale);
        ASSERT_EQ(mask->Process(&main), 1);
        CQuickBitmap expected;
        // SetFromGray8 widens the grey reference to 4 bytes per pixel, so the whole output can be
        // compared byte for byte.
        expected.SetFromGray8(
            RegionByScalingTheWholePlane(plane, kW, kH, c.left, c.top, c.right, c.bottom, c.scale, c.w, c.h).data(),
            c.w, c.h);
        ASSERT_EQ(mask->m_bmpOutput.GetWidth(), c.w);
        ASSERT_EQ(mask->m_bmpOutput.GetHeight(), c.h);
        EXPECT_EQ(std::memcmp(mask->m_bmpOutput.GetBits(), expected.GetBits(), static_cast<size_t>(c.w) * c.h * 4), 0);
    }
}

TEST(MaskObject, EditingHandsOverPlaneAndBrush)
{
    FakeMaskHost host;
    FakeFrame frame;
    auto mask = MakeObjectAs<CGraphMask>(NODE_MASK);
    // Pressing Edit with no editor open returns 1 and only sends one mask-editing request to the
    // frame. The editor itself opens through BeginMaskEditing.
    EXPECT_EQ(mask->OnButton(CGraphMask::kRowEdit, 0), 1);
    ASSERT_EQ(frame.requests.size(), 1u);
    EXPECT_EQ(frame.requests[0].second, kRequestMaskEditing);

    CQuickBitmap background;
    background.Create(40, 30);
    // Opening the editor hands the window the background, the mask's own plane and brush, and
    // creates the overview.
    ASSERT_NE(mask->BeginMaskEditing(nullptr, &background), nullptr);
    FakeMaskWindow* window = host.last;
    EXPECT_EQ(window->shown, &background);
    EXPECT_EQ(window->given, &mask->m_Plane);
    EXPECT_EQ(window->brush, &mask->m_Brush);
    EXPECT_TRUE(window->created);
    EXPECT_EQ(mask->GetParamLabel(CGraphMask::kRowEdit), CString(u"Finish Editing"));
    EXPECT_EQ(mask->GetParamType(CGraphMask::kRowBrushSize), TYPE_SLIDER);
    // A second Begin while editing returns the same window instead of making a new one.
    EXPECT_EQ(mask->BeginMaskEditing(nullptr, &background), window) << "one editor at a time";

    // The brush size reaches m_Brush only through OnParamChanged, after the value is set.
    mask->SetParamValue(CGraphMask::kRowBrushSize, 12);
    mask->OnParamChanged(CGraphMask::kRowBrushSize);
    EXPECT_EQ(mask->m_Brush.m_nSize, 12);

    // Ending with 1 discards the edit. This mask never had a plane, so it stays invalid. Ending
    // with 0 takes GetMask's 8 x 4 plane of 99s.
    mask->EndMaskEditing(1);
    EXPECT_FALSE(mask->m_Plane.IsValid()) << "cancel keeps the old plane";
    ASSERT_NE(mask->BeginMaskEditing(nullptr, &background), nullptr);
    mask->EndMaskEditing(0);
    EXPECT_EQ(mask->m_Plane.GetWidth(), 8);
    EXPECT_EQ(mask->m_Plane.GetData()[0], 99);
    // Once editing ends, the row is labelled Edit Mask again and the brush-size row is disabled.
    EXPECT_EQ(mask->GetParamLabel(CGraphMask::kRowEdit), CString(u"Edit Mask"));
    EXPECT_GE(mask->GetParamType(CGraphMask::kRowBrushSize), TYPE_DISABLED);

    // Opening through OnButtonWithWnd resets the brush-size row and the brush to 30. From then on,
    // OnButton sends no further request.
    mask->OnButtonWithWnd(CGraphMask::kRowEdit, 0, nullptr);
    EXPECT_EQ(mask->GetParamValue(CGraphMask::kRowBrushSize), 30);
    EXPECT_EQ(mask->m_Brush.m_nSize, 30);
    EXPECT_EQ(mask->OnButton(CGraphMask::kRowEdit, 0), 1);
    EXPECT_EQ(frame.requests.size(), 1u) << "after the player opened editing, the button does nothing";
}

TEST(MaskObject, SourceListNamesTheImageObjects)
{
    FakeMaskHost host;
    CGraphMaster flow;
    // The main image is 40 x 30, the same size as the editing background below.
    SetTestMainImage(flow, 40, 30);
    int ids[2] = {};
    const char16_t* files[2] = {u"/pictures/first.png", u"second.jpg"};
    for (int i = 0; i < 2; ++i)
    {
        // Two Image objects, one with a full path and one with a bare file name; the list shows
        // only the part after the last slash.
        CGraphNode* image = flow.CreateNode(NODE_INPUT, 1);
        flow.AddNode(image);
        image->m_Params.SetLabel(CGraphInput::kRowFile, files[i]);
        ids[i] = image->m_nID;
    }
    CGraphNode* node = flow.CreateNode(NODE_MASK, 1);
    flow.AddNode(node);
    auto* mask = static_cast<CGraphMask*>(node);
    mask->BuildSourceList();
    EXPECT_EQ(mask->GetParamLabel(CGraphMask::kRowSource),
              CString(u"Source: Main Image|Source: first.png|Source: second.jpg"));
    // The ids run parallel to the combo entries, with id 1 for the main image at index 0.
    EXPECT_EQ(mask->m_SourceIds, (std::vector<int>{1, ids[0], ids[1]}));
    // Before editing begins, the source combo is disabled.
    EXPECT_EQ(mask->GetParamType(CGraphMask::kRowSource), TYPE_COMBO + TYPE_DISABLED);

    CQuickBitmap background;
    background.Create(40, 30);
    ASSERT_NE(mask->BeginMaskEditing(nullptr, &background), nullptr);
    // Choosing entry 1 while editing stores the first image's id and replaces the editor's picture
    // exactly once, at the background's width of 40.
    mask->SetParamValue(CGraphMask::kRowSource, 1);
    mask->OnParamChanged(CGraphMask::kRowSource);
    EXPECT_EQ(mask->m_nSourceId, ids[0]);
    EXPECT_EQ(host.last->pictureChanges, 1);
    EXPECT_EQ(host.last->shownWidth, 40) << "the Image object's picture at the background's size";
    // After cancelling, rebuilding the list selects the entry of the stored source id, index 1.
    mask->EndMaskEditing(1);
    mask->BuildSourceList();
    EXPECT_EQ(mask->GetParamValue(CGraphMask::kRowSource), 1);
}
