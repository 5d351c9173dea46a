// Colour reduction of 24-bit images: mapping to a given palette (optionally with
// Floyd-Steinberg error diffusion) and choosing a palette by median cut.

#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using gf::imagelib::Fail;

namespace
{
// Maps R, G, B rows to palette indexes through the matcher.
void MapRows(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT dstRowBytes,
             HISCOLORMATCHER m, const RGBQUAD* palette, bool dither)
{
    // Without dithering each pixel is simply matched on its own.
    if (!dither)
    {
        for (UINT y = 0; y < height; ++y)
        {
            const BYTE* s = src + size_t(y) * srcRowBytes;
            BYTE* d = dst + size_t(y) * dstRowBytes;
            for (UINT x = 0; x < width; ++x, s += 3)
                d[x] = BYTE(_is5_FindClosestColor(m, s[0], s[1], s[2]));
        }
        return;
    }
    // Floyd-Steinberg: 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
    // Error rows hold sixteenths, with a guard pixel on each side.
    std::vector<int> cur((width + 2) * 3, 0), next((width + 2) * 3, 0);
    for (UINT y = 0; y < height; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        // After the swap below, next holds the row before last, so it is cleared before it gathers
        // errors again.
        std::fill(next.begin(), next.end(), 0);
        for (UINT x = 0; x < width; ++x, s += 3)
        {
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(int(s[c]) + cur[(x + 1) * 3 + c] / 16, 0, 255);
            int idx = _is5_FindClosestColor(m, BYTE(v[0]), BYTE(v[1]), BYTE(v[2]));
            d[x] = BYTE(idx);
            const RGBQUAD& p = palette[idx];
            const int got[3] = {p.rgbRed, p.rgbGreen, p.rgbBlue};
            for (int c = 0; c < 3; ++c)
            {
                int e = v[c] - got[c];
                // The right neighbour sits at (x + 2) * 3 in cur. Below, x * 3, (x + 1) * 3 and (x
                // + 2) * 3 are pixels x - 1, x and x + 1. An error of 16 sends 112 sixteenths,
                // that is 7 levels, right.
                cur[(x + 2) * 3 + c] += e * 7;
                next[x * 3 + c] += e * 3;
                next[(x + 1) * 3 + c] += e * 5;
                next[(x + 2) * 3 + c] += e;
            }
        }
        cur.swap(next);
    }
}

// Median cut over a 5-bit-per-channel histogram.
struct Box
{
    // lo and hi bound the box in 5-bit levels per channel; count is its number of pixels.
    int lo[3], hi[3]; // inclusive bounds in 5-bit units
    uint64_t count;
};

// A 15-bit histogram index with red in the top five bits: (1, 2, 3) gives 1024 + 64 + 3 = 1091.
constexpr int Bin(int r, int g, int b)
{
    return (r << 10) | (g << 5) | b;
}

// Recounts the box's pixels and tightens its bounds to the occupied bins; a box with no pixels
// keeps its bounds and gets count 0.
void Shrink(Box& box, const std::vector<uint32_t>& hist)
{
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b)
                if (uint32_t n = hist[Bin(r, g, b)])
                {
                    count += n;
                    const int c[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k)
                    {
                        lo[k] = std::min(lo[k], c[k]);
                        hi[k] = std::max(hi[k], c[k]);
                    }
                }
    box.count = count;
    if (count)
        for (int k = 0; k < 3; ++k)
        {
            box.lo[k] = lo[k];
            box.hi[k] = hi[k];
        }
}

// Splits the box along its longest side at the pixel-count median.
bool Split(Box& box, Box& other, const std::vector<uint32_t>& hist)
{
    // The longest side is taken as axis; among equal sides the first, red before green before
    // blue.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
            axis = k;
    // If even the longest side is one level wide, every side is, and the box cannot be split.
    if (box.hi[axis] == box.lo[axis])
        return false;
    std::vector<uint64_t> slab(32, 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b)
            {
                const int c[3] = {r, g, b};
                slab[c[axis]] += hist[Bin(r, g, b)];
            }
    uint64_t acc = 0;
    int cut = box.lo[axis];
    // The cut is the first level at which the pixels so far reach half the box. The loop stops
    // before hi, so the upper part keeps at least the top level. Counts 10, 1, 1 on levels 4, 5, 6
    // cut at 4: 4..4 and 5..6.
    for (int v = box.lo[axis]; v < box.hi[axis]; ++v)
    {
        acc += slab[v];
        cut = v;
        if (acc * 2 >= box.count)
            break;
    }
    other = box;
    box.hi[axis] = cut;
    other.lo[axis] = cut + 1;
    Shrink(box, hist);
    Shrink(other, hist);
    return true;
}
} // namespace

BOOL _is5_RGBTo8BitDithered(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                            UINT dstRowBytes, UINT colors, const RGBQUAD* palette, UINT ditherMode,
                            UINT /*quality*/, UINT /*flags*/)
{
    // Up to 256 colours are accepted, and each source row must hold width RGB triples.
    if (!src || !dst || !palette || colors == 0 || colors > 256 || srcRowBytes < width * 3 ||
        dstRowBytes < width)
        return Fail(IS_ERR_BADPARAM);
    HISCOLORMATCHER m = _is5_CreateColorMatcher(palette, colors);
    if (!m)
        return FALSE;
    // Only ditherMode 1 diffuses errors; any other value maps each pixel on its own.
    MapRows(src, width, height, srcRowBytes, dst, dstRowBytes, m, palette, ditherMode == 1);
    _is5_DestroyColorMatcher(m);
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL _is5_QuantizeRGBTo8Bit(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                            UINT dstRowBytes, UINT colors, RGBQUAD* palette, UINT ditherMode, UINT quality,
                            UINT flags)
{
    if (!src || !dst || !palette || colors < 2 || colors > 256 || srcRowBytes < width * 3 ||
        dstRowBytes < width)
        return Fail(IS_ERR_BADPARAM);
    // Entries beyond the ones filled below stay zero.
    std::memset(palette, 0, colors * sizeof(RGBQUAD));

    // Few distinct colours: keep them exactly (a 2^24-bit set finds them in one pass).
    std::unique_ptr<uint64_t[]> seen(new (std::nothrow) uint64_t[(1u << 24) / 64]());
    if (!seen)
        return Fail(IS_ERR_MEM);
    std::vector<uint32_t> distinct;
    bool few = true;
    for (UINT y = 0; y < height && few; ++y)
    {
        const BYTE* s = src + size_t(y) * srcRowBytes;
        for (UINT x = 0; x < width; ++x, s += 3)
        {
            // Packs a pixel as red << 16 | green << 8 | blue, so 10, 20, 30 gives 0x0A141E.
            uint32_t c = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
            uint64_t bit = uint64_t(1) << (c & 63);
            if (!(seen[c >> 6] & bit))
            {
                seen[c >> 6] |= bit;
                distinct.push_back(c);
                // Collecting stops at colors + 1 distinct values; from then on the median cut is
                // used.
                if (distinct.size() > colors)
                {
                    few = false;
                    break;
                }
            }
        }
    }
    seen.reset();
    UINT used = 0;
    if (few)
    {
        // Exact colours go into the palette in ascending packed order, red most significant.
        std::sort(distinct.begin(), distinct.end());
        for (uint32_t c : distinct)
        {
            palette[used].rgbRed = BYTE(c >> 16);
            palette[used].rgbGreen = BYTE(c >> 8);
            palette[used].rgbBlue = BYTE(c);
            ++used;
        }
    }
    else
    {
        // The median cut counts pixels in 32 levels per channel, the top five bits of each byte.
        std::vector<uint32_t> hist(32768, 0);
        for (UINT y = 0; y < height; ++y)
        {
            const BYTE* s = src + size_t(y) * srcRowBytes;
            for (UINT x = 0; x < width; ++x, s += 3)
                ++hist[Bin(s[0] >> 3, s[1] >> 3, s[2] >> 3)];
        }
        std::vector<Box> boxes;
        // The first box spans the whole cube and is then shrunk to the occupied bins.
        boxes.push_back(Box{{0, 0, 0}, {31, 31, 31}, 0});
        Shrink(boxes[0], hist);
        while (boxes.size() < colors)
        {
            // The most populous box that can still be split.
            int pick = -1;
            for (size_t i = 0; i < boxes.size(); ++i)
            {
                const Box& b = boxes[i];
                // Among boxes wider than one level on some side, the one with the most pixels is
                // split; ties go to the earliest box.
                bool splittable = b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
                if (splittable && (pick < 0 || b.count > boxes[pick].count))
                    pick = int(i);
            }
            if (pick < 0)
                break;
            Box other;
            // Splitting ends when colors boxes exist or no box can be split.
            if (!Split(boxes[pick], other, hist))
                break;
            boxes.push_back(other);
        }
        // Each box's colour is the mean of its pixels, summed at full precision.
        std::vector<int> boxOf(32768, -1);
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            const Box& b = boxes[i];
            for (int r = b.lo[0]; r <= b.hi[0]; ++r)
                for (int g = b.lo[1]; g <= b.hi[1]; ++g)
                    for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl)
                        boxOf[Bin(r, g, bl)] = int(i);
        }
        std::vector<uint64_t> sum(boxes.size() * 4, 0);
        for (UINT y = 0; y < height; ++y)
        {
            const BYTE* s = src + size_t(y) * srcRowBytes;
            for (UINT x = 0; x < width; ++x, s += 3)
            {
                int i = boxOf[Bin(s[0] >> 3, s[1] >> 3, s[2] >> 3)];
                // The sums take the pixels' full 8-bit values, not their 5-bit bins.
                sum[i * 4] += s[0];
                sum[i * 4 + 1] += s[1];
                sum[i * 4 + 2] += s[2];
                sum[i * 4 + 3] += 1;
            }
        }
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            uint64_t n = sum[i * 4 + 3];
            // A box without pixels gives no palette entry, so used can be less than the number of
            // boxes.
            if (!n)
                continue;
            // A rounded mean: a red sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
            palette[used].rgbRed = BYTE((sum[i * 4] + n / 2) / n);
            palette[used].rgbGreen = BYTE((sum[i * 4 + 1] + n / 2) / n);
            palette[used].rgbBlue = BYTE((sum[i * 4 + 2] + n / 2) / n);
            ++used;
        }
    }
    // used is 0 only when width or height is 0, since any pixel adds at least one entry.
    if (used == 0)
        used = 1; // an empty image: one black entry
    // Both paths end in the same mapping, over the used entries only.
    return _is5_RGBTo8BitDithered(src, width, height, srcRowBytes, dst, dstRowBytes, used, palette,
                                  ditherMode, quality, flags);
}
