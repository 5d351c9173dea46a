/*
 * Selects a 32-bit DIB section into a memory DC and fills it with kBack, so a test can tell
 * painted pixels from untouched ones; Read copies the pixels out, and the destructor undoes the
 * selection before freeing both objects.
 */
#pragma once
// A 32-bit memory surface for paint tests, filled with a colour none of the themes uses.
#include "platform/gdi/Testing.h"
#include "platform/toolkit/PaintManager.h"

class TestSurface
{
public:
    static constexpr COLORREF kBack = RGB(1, 2, 3);
    explicit TestSurface(int w = 64, int h = 40)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        // The negative height makes the bitmap top-down, so row 0 is the surface's top row.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        CPaintManager::FillSolid(dc, RECT{0, 0, w, h}, kBack);
    }
    ~TestSurface()
    {
        // The original bitmap goes back into the DC first, so that the DIB is no longer selected
        // into it when it is deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    TestSurface(const TestSurface&) = delete;
    TestSurface& operator=(const TestSurface&) = delete;
    gf::Pixels Read() const { return gf::ReadPixels(dc); }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};
