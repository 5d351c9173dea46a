#pragma once
// A small picture of two halves, red and blue, for tests of what is made from a picture
// file (thumbnails, image rows): which half lands where shows how it was cut and turned.
// Include it after gtest.
#include "imaging/ISImageEx.h"

// Writes a w x h picture whose left (or, with `vertical`, top) half is red and the rest blue.
inline void WriteHalves(const CString& path, int w, int h, bool vertical, int fileType)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(w, h, 24), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = image.GetBits() + static_cast<size_t>(y) * image.GetRowBytes() + x * 3;
            const bool first = vertical ? y < h / 2 : x < w / 2;
            p[0] = first ? 255 : 0;
            p[1] = 0;
            p[2] = first ? 0 : 255;
        }
    ASSERT_EQ(image.Save(path, fileType), 0);
}

// The colour at (x, y) of a 24-bit picture.
inline COLORREF PixelOf(const CISImageEx& image, int x, int y)
{
    const BYTE* p = image.GetBits() + static_cast<size_t>(y) * image.GetRowBytes() + x * 3;
    return RGB(p[0], p[1], p[2]);
}
