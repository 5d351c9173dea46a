#pragma once
// Test support: read the pixels of a device context or a bitmap, and keep a PNG of
// them where a person can look when a test fails.

#include "platform/gdi/Win32Gdi.h"

#include <string>
#include <vector>

namespace gf
{
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra; // top-down rows, 4 bytes per pixel B, G, R, A

    // The colour at (x, y) as a COLORREF (alpha dropped).
    COLORREF At(int x, int y) const
    {
        const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
        return RGB(p[2], p[1], p[0]);
    }
};

// Drawing objects alive now, device contexts included and stock objects not: a test
// that deletes what it made finds the count it started with.
size_t CountGdiObjects();

// The whole surface a device context draws on (for a memory DC: its bitmap).
Pixels ReadPixels(HDC dc);
Pixels ReadPixels(HBITMAP bitmap);

// Writes the pixels as PNG; returns false when that fails.
bool WritePng(const Pixels& px, const std::string& path);

// Writes `<name>.png` into $TMPDIR/gf-test-failures/ (or /tmp/...) and returns its path.
std::string SaveFailureImage(const Pixels& px, const std::string& name);
} // namespace gf
