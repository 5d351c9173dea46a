/*
 * Implements the mask editor's three selection tools over B, G, R, A pixel rows and a mask of one
 * byte a pixel. The magic wand floods outward from a seed with a breadth-first queue, taking
 * 4-connected pixels whose mask still holds the value to replace and whose colour is near the
 * seed's. The hue selection averages the 3 x 3 block around the point and marks every pixel whose
 * hue window contains that hue. Object recognition copies pixels and marks into bitmaps and
 * shrinks them to a working size and to a sixth of it. It runs the graph cut on these and writes
 * the cut's answer back, enlarged and flipped into the callers' row order.
 */
#include "imaging/MaskSelection.h"

#include "imaging/LazySnapping.h"
#include "imaging/QuickBitmap.h"
#include "imaging/QuickBitmap8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gf::mask
{
namespace
{
// The seed of a tool must have a neighbour on every side.
bool InsideBorder(int width, int height, int x, int row)
{
    // Both coordinates must lie in [1, size - 2]. For a 3 x 3 image only (1, 1) qualifies, and an
    // image 2 or fewer pixels wide has no valid seed.
    return x >= 1 && x <= width - 2 && row >= 1 && row <= height - 2;
}

// A copy of strided B, G, R, A rows as a CQuickBitmap, rows in the same order.
void CopyRows(const BYTE* pixels, int width, int height, ptrdiff_t stride, CQuickBitmap& to)
{
    to.Create(width, height);
    // Only width * 4 bytes of each source row are copied, so any padding up to `stride` is dropped
    // and the copy is tightly packed.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(to.GetBits() + y * row, pixels + y * stride, row);
}
} // namespace

bool IsSimilarColor(COLORREF a, COLORREF b)
{
    if (a == b)
        return true;
    // Differences are signed ints before squaring. A difference of 70 in one channel gives 4900
    // and the colours are similar; a difference of 71 gives 5041 and they are not.
    const int dr = int(GetRValue(a)) - GetRValue(b), dg = int(GetGValue(a)) - GetGValue(b),
              db = int(GetBValue(a)) - GetBValue(b);
    return dr * dr + dg * dg + db * db <= 5000;
}

float RGBToHLS(int r, int g, int b)
{
    const float mx = static_cast<float>(std::max({r, g, b})), mn = static_cast<float>(std::min({r, g, b}));
    // Every grey, including black and white, has no hue and returns 240.
    if (mx == mn)
        return 240.0f;
    const float d = mx - mn;
    // The half-span terms cancel in each difference below. For pure red (255, 0, 0): rd = 0.5, gd
    // = bd = 60.5, so hue = bd - gd = 0.
    const float rd = ((mx - r) * 60 + d * 0.5f) / d;
    const float gd = ((mx - g) * 60 + d * 0.5f) / d;
    const float bd = ((mx - b) * 60 + d * 0.5f) / d;
    float hue = 0;
    if (static_cast<float>(r) == mx)
        hue = bd - gd;
    else if (static_cast<float>(g) == mx)
        hue = 120 + rd - bd;
    else
        hue = 240 + gd - rd;
    // The red sector goes negative when blue exceeds green. For (255, 0, 51): gd = 60.5, bd =
    // 48.5, so hue = -12, which wraps to 348.
    if (hue < 0)
        hue += 360;
    if (hue > 360)
        hue -= 360;
    return hue;
}

long long MagicWand(const BYTE* pixels, int width, int height, ptrdiff_t stride, int x, int row, bool subtract,
                    BYTE* mask, ptrdiff_t maskStride)
{
    if (!InsideBorder(width, height, x, row))
        return -1;
    const int w = width, h = height;
    const BYTE from = subtract ? 255 : 0, to = subtract ? 0 : 255;
    const BYTE* s = pixels + row * stride + x * 4;
    // Bytes are B, G, R, so they are reversed to build the COLORREF.
    const COLORREF seedColour = RGB(s[2], s[1], s[0]);
    const size_t seed = static_cast<size_t>(row) * w + x;
    // Each pixel is queued at most once, so a large even area is looked at once per pixel.
    std::vector<BYTE> queued(static_cast<size_t>(w) * h, 0);
    std::vector<uint32_t> queue;
    queue.push_back(static_cast<uint32_t>(seed));
    queued[seed] = 1;
    // queued is set when a pixel is pushed, so a pixel reached from several sides enters the queue
    // once and the vector holds at most w * h entries.
    const auto push = [&](size_t i, const BYTE* m) {
        if (!queued[i] && *m == from)
        {
            queued[i] = 1;
            queue.push_back(static_cast<uint32_t>(i));
        }
    };
    long long visits = 0;
    // head walks the growing vector instead of popping from it, which makes the flood
    // breadth-first.
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const size_t i = queue[head];
        ++visits;
        const int px = static_cast<int>(i % w), r = static_cast<int>(i / w);
        BYTE* m = mask + r * maskStride + px;
        const BYTE* p = pixels + r * stride + px * 4;
        // The seed is queued without any test, so it is checked here like every other entry. A
        // dissimilar pixel still counts as a visit but changes nothing and spreads no further.
        if (*m != from || !IsSimilarColor(RGB(p[2], p[1], p[0]), seedColour))
            continue;
        *m = to;
        // Each neighbour is pushed only when it lies inside the image, so i ± w and i ± 1 never
        // wrap to another row.
        if (r < h - 1)
            push(i + w, m + maskStride);
        if (r > 0)
            push(i - w, m - maskStride);
        if (px < w - 1)
            push(i + 1, m + 1);
        if (px > 0)
            push(i - 1, m - 1);
    }
    return visits;
}

bool SelectByHue(const BYTE* pixels, int width, int height, ptrdiff_t stride, int x, int row, bool subtract,
                 BYTE* mask, ptrdiff_t maskStride)
{
    if (!InsideBorder(width, height, x, row))
        return false;
    int sr = 0, sg = 0, sb = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const BYTE* p = pixels + (row + dy) * stride + (x + dx) * 4;
            sb += p[0];
            sg += p[1];
            sr += p[2];
        }
    // Each sum is at most 9 * 255 = 2295, and integer division truncates the average before its
    // hue is taken.
    const int c = static_cast<int>(RGBToHLS(sr / 9, sg / 9, sb / 9));
    const BYTE value = subtract ? 0 : 255;
    for (int y = 0; y < height; ++y)
    {
        const BYTE* p = pixels + y * stride;
        BYTE* m = mask + y * maskStride;
        for (int i = 0; i < width; ++i, p += 4)
        {
            const int hue = static_cast<int>(RGBToHLS(p[2], p[1], p[0]));
            int hi = hue + 10, lo = hue - 10;
            if (hi > 360)
                hi -= 360;
            if (lo < 0)
                lo += 360;
            // When the window wraps, for example a pixel hue of 355 giving lo 345 and hi 5, c
            // matches when it is below 5 or above 345. Otherwise both bounds are strict.
            const bool selected = lo < hi ? (lo < c && c < hi) : ((c >= 0 && c < hi) || (c > lo && c <= 360));
            // Pixels outside the window keep their mask value.
            if (selected)
                m[i] = value;
        }
    }
    return true;
}

bool RecognizeObject(const BYTE* pixels, const BYTE* marks, int width, int height, ptrdiff_t stride, BYTE* mask,
                     ptrdiff_t maskStride)
{
    const int w = width, h = height;
    // Pictures up to 1999 wide keep f = 1. A width of 3000 gives f = 3 and a working width of
    // 1000.
    const int f = std::max(1, w / 1000);
    // For example, 3000 x 2000 gives a working size of 1000 x 666 and small copies of 500 / 3 =
    // 166 by 333 / 3 = 111.
    const int rw = w / f, rh = h / f, sw = (w / 6) / f, sh = (h / 6) / f;
    // The colour clusters come from sixth-size copies: a picture too small for them is refused.
    if (sw < 1 || sh < 1)
        return false;
    CQuickBitmap picture, strokes;
    CopyRows(pixels, w, h, stride, picture);
    CopyRows(marks, w, h, stride, strokes);
    // Copies unchanged when the sizes already match, otherwise resizes, then packs the result into
    // tw * th * 3 bytes of RGB.
    const auto reduced = [](const CQuickBitmap& from, int tw, int th, std::vector<BYTE>& rgb) {
        CQuickBitmap copy;
        if (tw == from.GetWidth() && th == from.GetHeight())
            copy.CopyFrom(&from);
        else
            copy.ResizeFrom(&from, tw, th);
        rgb.resize(static_cast<size_t>(tw) * th * 3);
        copy.ToRGB24(rgb.data(), tw, th);
    };
    std::vector<BYTE> rgbPicture, rgbMarks, smallPicture, smallMarks;
    reduced(picture, rw, rh, rgbPicture);
    reduced(strokes, rw, rh, rgbMarks);
    reduced(picture, sw, sh, smallPicture);
    reduced(strokes, sw, sh, smallMarks);
    CQuickBitmap8 result;
    // The result is zeroed at the working size before the cut writes into it.
    result.Create(rw, rh);
    result.Clear();
    // The cut's first kind of stroke is our background (green), so it answers 255 on our object.
    CLazySnapping cut;
    // A negative return from the cut refuses the whole call before the mask is touched.
    if (cut.Run(rgbPicture.data(), rw, rh, rgbMarks.data(), result.GetData(), smallPicture.data(), sw, sh,
                smallMarks.data()) < 0)
        return false;
    // The result is enlarged back to the full picture size only when it was worked smaller.
    if (rw != w || rh != h)
        result.Resize(w, h);
    // The cut's answer is top-down; the rows given are bottom-up.
    for (int y = 0; y < h; ++y)
        std::memcpy(mask + (h - 1 - y) * maskStride, result.GetData() + static_cast<size_t>(y) * w,
                    static_cast<size_t>(w));
    return true;
}
} // namespace gf::mask
