// CQuickBitmap drawing and its device-bitmap cache.

#include "imaging/QuickBitmap.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

namespace
{
// Background colour of every Screen, so an untouched pixel reads as kWhite after a draw.
const COLORREF kWhite = RGB(255, 255, 255);

// Memory DC with a w x h bitmap selected into it. The destructor selects the previous bitmap back
// before the members are destroyed, so bmp is no longer selected when it is deleted.
struct Screen
{
    Screen(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
        Wipe();
    }
    ~Screen() { dc.SelectObject(old); }
    // Paints 1000 x 1000, larger than any Screen made here, so the whole bitmap turns white
    // whatever its size.
    void Wipe() { dc.FillSolidRect(0, 0, 1000, 1000, kWhite); }
    // Reads the DC's pixels afresh on each call and picks (x, y), with y counted from the top.
    COLORREF At(int x, int y) const { return gf::ReadPixels(dc.m_hDC).At(x, y); }
    CDC dc;
    CBitmap bmp;
    CBitmap* old;
};

// 2 x 2 image: top row red, green; bottom row blue, grey (stored bottom row first).
void FourColours(CQuickBitmap& q)
{
    q.Create(2, 2);
    BYTE* p = q.GetBits();
    // Bytes are B, G, R, A: stored row 0 holds blue and grey, and stored row 1 holds red and
    // green. Every alpha is 0, yet the draw tests still see the colours.
    const BYTE px[4][4] = {{255, 0, 0, 0}, {128, 128, 128, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            p[i * 4 + c] = px[i][c];
}

// w x h image of one opaque colour.
void SolidImage(CQuickBitmap& q, int w, int h, COLORREF color)
{
    q.Create(w, h);
    // Alpha 255 makes every pixel opaque.
    q.Fill(color, 255);
}

TEST(QuickBitmapDraw, BlitPutsTheBottomStoredRowAtTheBottom)
{
    CQuickBitmap q;
    FourColours(q);
    Screen s(4, 4);
    // The image's top-left lands at (1, 1): stored row 1 goes on screen row 1 and stored row 0 on
    // screen row 2.
    q.Blit(&s.dc, 1, 1);
    EXPECT_EQ(s.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(s.At(2, 1), RGB(0, 255, 0));
    EXPECT_EQ(s.At(1, 2), RGB(0, 0, 255));
    EXPECT_EQ(s.At(2, 2), RGB(128, 128, 128));
    EXPECT_EQ(s.At(0, 0), kWhite);
    CQuickBitmap empty;
    empty.Blit(&s.dc, 0, 0); // nothing, no crash
    empty.BlitHDC(s.dc, 0, 0);
}

TEST(QuickBitmapDraw, StretchBlitUsesNearestPixelsAndRestoresTheMode)
{
    CQuickBitmap q;
    FourColours(q);
    Screen s(4, 4);
    // HALFTONE is set beforehand so the check below shows that StretchBlit puts the caller's mode
    // back.
    s.dc.SetStretchBltMode(HALFTONE);
    const CRect r(0, 0, 4, 4);
    q.StretchBlit(s.dc, &r);
    EXPECT_EQ(s.dc.GetStretchBltMode(), HALFTONE);
    // Each source pixel covers a 2 x 2 block of the 4 x 4 target, with no blended colours between
    // blocks.
    EXPECT_EQ(s.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(s.At(2, 1), RGB(0, 255, 0));
    EXPECT_EQ(s.At(3, 3), RGB(128, 128, 128));
    EXPECT_EQ(q.DrawStretched(&s.dc, 0, 0, 2, 2, 0, 0, 1, 1), 1); // bottom-left source pixel
    EXPECT_EQ(s.At(1, 1), RGB(0, 0, 255));
}

TEST(QuickBitmapDraw, PartlyOutsideTheClipIsDrawnButNotCached)
{
    CQuickBitmap q;
    SolidImage(q, 4, 4, RGB(200, 10, 10));
    q.EnableCache();
    Screen s(10, 10);
    // A clip of 0..6 against a draw at 3..7 leaves the draw partly inside.
    s.dc.IntersectClipRect(0, 0, 6, 6);
    q.Draw(&s.dc, 3, 3, 4, 4);
    EXPECT_EQ(s.At(4, 4), RGB(200, 10, 10));
    EXPECT_EQ(s.At(6, 6), kWhite); // clipped
    EXPECT_FALSE(q.HasCache());
    q.Draw(&s.dc, 20, 20, 4, 4); // wholly outside: nothing
    EXPECT_FALSE(q.HasCache());
    // Wholly inside the clip: drawn and cached at the drawn size.
    q.Draw(&s.dc, 1, 1, 4, 4);
    EXPECT_TRUE(q.HasCacheOfSize(4, 4));
}

TEST(QuickBitmapDraw, SecondDrawAtTheSameSizeIsACopyOfTheCache)
{
    CQuickBitmap q;
    SolidImage(q, 2, 2, RGB(10, 20, 30));
    q.EnableCache();
    Screen s(12, 12);
    q.Draw(&s.dc, 0, 0, 4, 4);
    ASSERT_TRUE(q.HasCacheOfSize(4, 4));
    // Pixels changed behind the cache's back (this operation keeps the cache).
    q.FillCheckerboard(1, RGB(250, 0, 0), RGB(250, 0, 0));
    EXPECT_TRUE(q.HasCache());
    s.Wipe();
    // Same 4 x 4 size: the cached picture is copied with its top-left at (5, 5), so it covers
    // 5..8.
    q.Draw(&s.dc, 5, 5, 4, 4);
    EXPECT_EQ(s.At(6, 6), RGB(10, 20, 30)); // the cached picture, not the new pixels
    EXPECT_EQ(s.At(4, 4), kWhite);
    // Another size deletes the cache and scales the current pixels again.
    q.Draw(&s.dc, 0, 0, 6, 6);
    EXPECT_EQ(s.At(3, 3), RGB(250, 0, 0));
    EXPECT_TRUE(q.HasCacheOfSize(6, 6));
    EXPECT_FALSE(q.HasCacheOfSize(4, 4));
    EXPECT_FALSE(q.HasCache()); // the mismatch deleted it
}

TEST(QuickBitmapDraw, TintAddsToEveryChannelAndLeavesThePixels)
{
    CQuickBitmap q;
    SolidImage(q, 3, 3, RGB(100, 150, 240));
    Screen plain(3, 3), zero(3, 3), white(3, 3);
    q.Draw(&plain.dc, 0, 0, 3, 3);
    q.SetTint(0);
    q.DrawTinted(&zero.dc, 0, 0, 3, 3);
    // Tint 0 gives byte for byte the same screen as a plain Draw.
    EXPECT_EQ(gf::ReadPixels(zero.dc.m_hDC).bgra, gf::ReadPixels(plain.dc.m_hDC).bgra);
    q.SetTint(0xFFFFFF);
    q.DrawTinted(&white.dc, 0, 0, 3, 3);
    EXPECT_EQ(white.At(1, 1), kWhite);
    q.SetTint(RGB(10, 0, 20));
    q.DrawTinted(&white.dc, 0, 0, 3, 3);
    // Each channel adds and saturates: R is 100 + 10, G is 150 + 0, and B is 240 + 20 = 260, held
    // at 255.
    EXPECT_EQ(white.At(1, 1), RGB(110, 150, 255));
    // The stored bytes are still B 240, G 150, R 100: tinting changes only what is drawn.
    const BYTE* p = q.GetBits();
    EXPECT_EQ(p[0], 240);
    EXPECT_EQ(p[1], 150);
    EXPECT_EQ(p[2], 100);
}

TEST(QuickBitmapDraw, ChangedTintDropsTheCache)
{
    CQuickBitmap q;
    SolidImage(q, 2, 2, RGB(0, 0, 0));
    q.EnableCache();
    Screen s(4, 4);
    q.SetTint(RGB(50, 50, 50));
    q.DrawTinted(&s.dc, 0, 0, 2, 2);
    EXPECT_EQ(s.At(0, 0), RGB(50, 50, 50));
    EXPECT_TRUE(q.HasCache()); // the cache holds the tinted picture
    // Setting the tint it already has keeps the cache; only a different tint drops it.
    q.SetTint(RGB(50, 50, 50));
    EXPECT_TRUE(q.HasCache());
    q.SetTint(RGB(90, 90, 90));
    EXPECT_FALSE(q.HasCache());
    q.DrawTinted(&s.dc, 0, 0, 2, 2);
    EXPECT_EQ(s.At(1, 1), RGB(90, 90, 90));
}

TEST(QuickBitmapDraw, DrawCachedWithCachingOffReturnsZero)
{
    CQuickBitmap q;
    SolidImage(q, 2, 2, RGB(1, 2, 3));
    Screen s(4, 4);
    // Caching starts off, so there is nothing to draw and DrawCached returns 0.
    EXPECT_EQ(q.DrawCached(&s.dc, 0, 0), 0);
    q.EnableCache();
    q.Draw(&s.dc, 0, 0, 2, 2);
    // Returns 1 after a cached Draw; the 2 x 2 picture goes to 2..3.
    EXPECT_EQ(q.DrawCached(&s.dc, 2, 2), 1);
    EXPECT_EQ(s.At(3, 3), RGB(1, 2, 3));
    // DisableCache also drops the cache it held.
    q.DisableCache();
    EXPECT_EQ(q.DrawCached(&s.dc, 0, 0), 0);
    EXPECT_FALSE(q.HasCache());
}

TEST(QuickBitmapDraw, PixelReplacingOperationsDropTheCache)
{
    Screen s(8, 8);
    CQuickBitmap q;
    q.EnableCache();
    // Rebuilds a 2 x 2 image, with Create dropping any cache, and caches a 4 x 4 draw of it, so
    // each operation below starts from a fresh cache.
    auto cached = [&]()
    {
        SolidImage(q, 2, 2, RGB(9, 9, 9));
        q.Draw(&s.dc, 0, 0, 4, 4);
        return q.HasCache();
    };
    ASSERT_TRUE(cached());
    q.Create(3, 3);
    EXPECT_FALSE(q.HasCache());
    ASSERT_TRUE(cached());
    q.Fill(RGB(1, 1, 1), 255);
    EXPECT_FALSE(q.HasCache());
    ASSERT_TRUE(cached());
    q.Clear();
    EXPECT_FALSE(q.HasCache());
    ASSERT_TRUE(cached());
    q.Free();
    EXPECT_FALSE(q.HasCache());
    ASSERT_TRUE(cached());
    q.SetAlpha(7); // other pixel operations keep it
    EXPECT_TRUE(q.HasCache());
    q.DropCache();
    EXPECT_FALSE(q.HasCache());
}

TEST(QuickBitmapDraw, CacheFromDCKeepsACopyOfAScreenArea)
{
    CQuickBitmap q;
    q.EnableCache();
    Screen s(10, 10);
    s.dc.FillSolidRect(2, 2, 3, 3, RGB(0, 0, 200));
    // Copies a 3 x 3 area of the screen into the cache, not the image's pixels.
    q.CacheFromDC(&s.dc, 2, 2, 3, 3);
    ASSERT_TRUE(q.HasCacheOfSize(3, 3));
    s.Wipe();
    // Draws the kept area with its top-left at (6, 6), so it covers 6..8.
    q.DrawCached(&s.dc, 6, 6);
    EXPECT_EQ(s.At(8, 8), RGB(0, 0, 200));
    EXPECT_EQ(s.At(5, 5), kWhite);
    // The area 8..13 exceeds the 10 x 10 clip box, and the call also drops the cache kept before.
    q.CacheFromDC(&s.dc, 8, 8, 5, 5); // not inside the clip box: nothing kept
    EXPECT_FALSE(q.HasCache());
}
} // namespace
