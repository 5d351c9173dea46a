/*
 * Checks the image list. A strip bitmap is cut into pictures of the list's size, with a key color
 * or a mask bitmap marking transparency. The pictures are drawn onto a white offscreen Canvas and
 * its pixels read back, and one picture is shown as a drag image window. MakeBitmap builds the
 * 32-bit source pixels, Strip gives two 3 × 2 pictures with magenta as the key color, and Canvas
 * supplies the white 10 × 4 surface each draw lands on.
 */
#include "platform/gdi/Testing.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A top-down 32-bit bitmap of the given 0x00RRGGBB pixels.
HBITMAP MakeBitmap(int w, int h, const std::vector<uint32_t>& px)
{
    BITMAPINFO bi{};
    // The negative height makes the rows top-down, so px[0] is the top-left pixel. px must hold w
    // * h values, each copied unchanged into the 32-bit section.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::copy(px.begin(), px.end(), static_cast<uint32_t*>(bits));
    return b;
}

// Two 3 × 2 pictures: a red dot on magenta, and blue with a magenta corner.
HBITMAP Strip()
{
    // The 6-wide strip holds picture 0 in columns 0–2 and picture 1 in columns 3–5.
    const uint32_t M = 0xFF00FF, R = 0xFF0000, B = 0x0000FF;
    return MakeBitmap(6, 2, {M, R, M, B, B, M, //
                             M, M, M, B, B, B});
}

struct Canvas
{
    Canvas()
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 10, 4);
        old = SelectObject(dc, bitmap);
        RECT r{0, 0, 10, 4};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        // White fill, so a transparent pixel reads back as white and anything else shows where
        // drawing touched.
        FillRect(dc, &r, white);
        DeleteObject(white);
    }
    ~Canvas()
    {
        // The original bitmap goes back into the DC before the canvas bitmap is deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(ImageList, AddMaskedCutsTheStripAndDrawsTransparently)
{
    HIMAGELIST list = ImageList_Create(3, 2, ILC_COLOR24 | ILC_MASK, 2, 1);
    HBITMAP strip = Strip();
    EXPECT_EQ(ImageList_AddMasked(list, strip, kMagenta), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 3);
    EXPECT_EQ(cy, 2);
    struct Case
    {
        int index;
        UINT style;
        COLORREF back;
        COLORREF at00, at10, at21; // pixels (x, y) = (0,0), (1,0), (2,1) of the picture
    };
    const COLORREF W = RGB(255, 255, 255), Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), G = RGB(0, 128, 0);
    // Drawn at (4, 1), picture pixel (x, y) lands at canvas (4 + x, 1 + y). Magenta pixels stay
    // white under ILD_TRANSPARENT whatever the background, and under ILD_NORMAL while the
    // background is CLR_NONE; with green set, ILD_NORMAL fills them green. ILD_MASK draws the
    // mask: black where opaque, white where not.
    const Case cases[] = {
        {0, ILD_TRANSPARENT, CLR_NONE, W, Red, W},
        {0, ILD_NORMAL, CLR_NONE, W, Red, W},
        {0, ILD_NORMAL, G, G, Red, G},
        {0, ILD_TRANSPARENT, G, W, Red, W},
        {1, ILD_TRANSPARENT, CLR_NONE, Blue, Blue, Blue},
        {0, ILD_MASK, CLR_NONE, W, RGB(0, 0, 0), W},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index * 100 + c.style);
        ImageList_SetBkColor(list, c.back);
        Canvas canvas;
        EXPECT_TRUE(ImageList_Draw(list, c.index, canvas.dc, 4, 1, c.style));
        const gf::Pixels px = gf::ReadPixels(canvas.dc);
        EXPECT_EQ(px.At(4, 1), c.at00);
        EXPECT_EQ(px.At(5, 1), c.at10);
        EXPECT_EQ(px.At(6, 2), c.at21);
        EXPECT_EQ(px.At(3, 1), W) << "nothing outside the picture";
    }
    // Index 2 is past the two pictures, so drawing fails.
    EXPECT_FALSE(ImageList_Draw(list, 2, nullptr, 0, 0, ILD_NORMAL));
    DeleteObject(strip);
    ImageList_Destroy(list);
}

TEST(ImageList, WithoutAMaskEveryPixelIsDrawnAndAMaskBitmapMarksTransparency)
{
    HBITMAP strip = Strip();
    HIMAGELIST plain = ImageList_Create(3, 2, ILC_COLOR24, 1, 1);
    // Without ILC_MASK the key color is not used, so magenta is drawn as it is.
    ImageList_AddMasked(plain, strip, kMagenta);
    HIMAGELIST masked = ImageList_Create(3, 2, ILC_COLOR24 | ILC_MASK, 1, 1);
    const uint32_t Wh = 0xFFFFFF;
    // In this mask, white marks the transparent pixel (0, 0) and black the opaque rest, so (2, 0),
    // magenta in the strip, is drawn as magenta.
    HBITMAP mask = MakeBitmap(3, 2, {Wh, 0, 0, 0, 0, 0});
    EXPECT_EQ(ImageList_Add(masked, strip, mask), 0);
    EXPECT_EQ(ImageList_GetImageCount(masked), 2);
    Canvas a, b;
    ImageList_Draw(plain, 0, a.dc, 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(masked, 0, b.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(gf::ReadPixels(a.dc).At(0, 0), kMagenta);
    EXPECT_EQ(gf::ReadPixels(b.dc).At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(gf::ReadPixels(b.dc).At(2, 0), kMagenta);
    // -1 removes every picture.
    EXPECT_TRUE(ImageList_Remove(masked, -1));
    EXPECT_EQ(ImageList_GetImageCount(masked), 0);
    DeleteObject(mask);
    DeleteObject(strip);
    ImageList_Destroy(plain);
    ImageList_Destroy(masked);
}

TEST(ImageList, TheDragImageFollowsThePointerAtItsHotSpot)
{
    HIMAGELIST list = ImageList_Create(3, 2, ILC_COLOR24, 1, 1);
    HBITMAP strip = Strip();
    ImageList_AddMasked(list, strip, kMagenta);
    // Picture 1 with hot spot (1, 1): the window's top-left sits one pixel up and left of the
    // pointer, so (100, 50) gives (99, 49) and later (120, 60) gives (119, 59).
    ASSERT_TRUE(ImageList_BeginDrag(list, 1, 1, 1));
    ImageList_Destroy(list); // the drag keeps its own copy
    HWND w = gf::ui::DragImageWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    ImageList_DragEnter(nullptr, 100, 50);
    gf::testing::RunUntilIdle();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 99);
    EXPECT_EQ(r.top, 49);
    EXPECT_EQ(r.right - r.left, 3);
    EXPECT_TRUE(IsWindowVisible(w));
    // Pixel (0, 0) of picture 1 is blue in the strip.
    EXPECT_EQ(gf::testing::WindowPixels(w).At(0, 0), RGB(0, 0, 255));
    ImageList_DragMove(120, 60);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 119);
    EXPECT_EQ(r.top, 59);
    ImageList_DragShowNolock(FALSE);
    EXPECT_FALSE(IsWindowVisible(w));
    ImageList_DragShowNolock(TRUE);
    EXPECT_TRUE(IsWindowVisible(w));
    // Leaving hides the window; only EndDrag destroys it and clears DragImageWindow.
    ImageList_DragLeave(nullptr);
    EXPECT_FALSE(IsWindowVisible(w));
    ImageList_EndDrag();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(gf::ui::DragImageWindow(), nullptr);
    DeleteObject(strip);
}
} // namespace
