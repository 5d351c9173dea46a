// The transform list and its one kind of transform, the bump-map displacement: each
// destination pixel samples the source at a point moved by the slope of a grey relief.

#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>

using namespace gf::filters;

namespace
{

// One displacement. Its relief is sampled in image coordinates, so it only applies to images of
// exactly width by height pixels.
struct BumpMap
{
    int width = 0, height = 0;
    float scale = 0.0f;       // strength / 16, divided by 8 for the Sobel kernel's weight
    std::vector<BYTE> relief; // width x height, stretched to the image

    int At(int x, int y) const
    {
        // Clamping repeats the edge pixels, so the 3x3 kernel read around border pixels stays
        // inside the relief.
        return relief[size_t(ClampInt(y, 0, height - 1)) * width + ClampInt(x, 0, width - 1)];
    }

    // Moves the point (x, y) by the relief's slope at the nearest pixel.
    void Move(float& x, float& y) const
    {
        // Rounds half up, then clamps to the relief.
        const int px = ClampInt(int(std::floor(x + 0.5f)), 0, width - 1);
        const int py = ClampInt(int(std::floor(y + 0.5f)), 0, height - 1);
        // Sobel slopes: the right column minus the left, and the bottom row minus the top, with
        // weights 1, 2, 1. Each lies in ±1020. For example, a left column of 0 and a right column
        // of 255 give gx = 1020; at strength 16 the scale is 1/128, so x moves 7.97 pixels.
        const int gx = (At(px + 1, py - 1) + 2 * At(px + 1, py) + At(px + 1, py + 1)) -
                       (At(px - 1, py - 1) + 2 * At(px - 1, py) + At(px - 1, py + 1));
        const int gy = (At(px - 1, py + 1) + 2 * At(px, py + 1) + At(px + 1, py + 1)) -
                       (At(px - 1, py - 1) + 2 * At(px, py - 1) + At(px + 1, py - 1));
        x += scale * float(gx);
        y += scale * float(gy);
    }
};

// Each thread keeps its own list: clearing, adding and processing happen back to back on
// the thread that evaluates a flow.
thread_local std::vector<BumpMap> t_transforms;

// Fills rows y0 to y1 of dst. Each pixel's sample point passes through every transform in list
// order, and each transform reads its slope at the point the previous ones produced.
template <int BPP>
void SampleBand(const BYTE* src, int width, int height, int srcRowBytes, BYTE* dst, int dstRowBytes,
                const std::vector<BumpMap>& list, bool bilinear, bool clamp, int y0, int y1)
{
    auto pixel = [&](int x, int y, const BYTE*& p)
    {
        // Outside the image, without clamping it reports no pixel; with clamping it snaps to the
        // nearest edge pixel.
        if (x < 0 || y < 0 || x >= width || y >= height)
        {
            if (!clamp)
                return false;
            x = ClampInt(x, 0, width - 1);
            y = ClampInt(y, 0, height - 1);
        }
        p = src + size_t(y) * srcRowBytes + size_t(x) * BPP;
        return true;
    };
    for (int y = y0; y < y1; ++y)
    {
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < width; ++x, d += BPP)
        {
            float sx = float(x), sy = float(y);
            for (const BumpMap& t : list)
                t.Move(sx, sy);
            const BYTE* p = nullptr;
            if (!bilinear)
            {
                // In nearest mode a sample point outside the image without clamping writes zero to
                // every channel.
                if (pixel(int(std::floor(sx + 0.5f)), int(std::floor(sy + 0.5f)), p))
                    for (int c = 0; c < BPP; ++c)
                        d[c] = p[c];
                else
                    for (int c = 0; c < BPP; ++c)
                        d[c] = 0;
                continue;
            }
            const float fx0 = std::floor(sx), fy0 = std::floor(sy);
            const float fx = sx - fx0, fy = sy - fy0;
            const int x0 = int(fx0), y0i = int(fy0);
            // The weights of the four neighbours sum to 1. For example, sx = 2.25 and sy = 3.5
            // give 0.375, 0.125, 0.375, 0.125.
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            float acc[BPP] = {};
            for (int i = 0; i < 4; ++i)
            {
                // Zero-weight neighbours are skipped, so an integer point reads one pixel.
                // Neighbours outside the image without clamping just drop their share, which fades
                // edge pixels toward zero.
                if (w[i] == 0.0f || !pixel(x0 + (i & 1), y0i + (i >> 1), p))
                    continue;
                for (int c = 0; c < BPP; ++c)
                    acc[c] += w[i] * float(p[c]);
            }
            // Adds 0.5 and truncates, which rounds the non-negative sums to the nearest byte.
            for (int c = 0; c < BPP; ++c)
                d[c] = ClampByte(int(acc[c] + 0.5f));
        }
    }
}

} // namespace

BOOL _is5_ClearAllTransforms()
{
    // Clears only the calling thread's list; shrink_to_fit also releases its storage.
    t_transforms.clear();
    t_transforms.shrink_to_fit();
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL _is5_AddBumpMapDisplacementTransform(int width, int height, double strength, const BYTE* pMap,
                                          int mapWidth, int mapHeight)
{
    // The map must be tightly packed, with a row stride equal to mapWidth.
    if (width <= 0 || height <= 0 || !std::isfinite(strength) ||
        !CheckBuffer(pMap, mapWidth, mapHeight, 1, mapWidth))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    return Guarded(
        [&]
        {
            BumpMap t;
            t.width = width;
            t.height = height;
            // Strength is clamped to ±10000 before scaling. For example, strength 64 gives a scale
            // of 0.5 pixels per Sobel unit.
            t.scale = float(std::clamp(strength, -1.0e4, 1.0e4) / 16.0 / 8.0);
            t.relief.resize(size_t(width) * height);
            for (int y = 0; y < height; ++y)
            {
                // Nearest-neighbour stretch of the map to the image size. For a map 100 wide and
                // an image 400 wide, x = 399 reads map column 99. The long long product avoids int
                // overflow.
                const BYTE* m = pMap + size_t((long long)y * mapHeight / height) * mapWidth;
                BYTE* r = &t.relief[size_t(y) * width];
                for (int x = 0; x < width; ++x)
                    r[x] = m[(long long)x * mapWidth / width];
            }
            t_transforms.push_back(std::move(t));
            return true;
        });
}

BOOL _is5_TransformProcess(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                           BYTE* pDst, int dstRowBytes, UINT32 mode, UINT32 /*reserved1*/,
                           UINT32 /*reserved2*/)
{
    if (!CheckBuffer(pSrc, width, height, bytesPerPixel, srcRowBytes) ||
        !CheckBuffer(pDst, width, height, bytesPerPixel, dstRowBytes))
        return FALSE;
    // Rejects any mode bit other than the bilinear and clamp flags.
    if (mode & ~UINT32(IS_TRANSFORM_BILINEAR | IS_TRANSFORM_CLAMP))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    // Every relief must match the image size. With an empty list each pixel samples its own
    // position, so the result is a copy.
    for (const BumpMap& t : t_transforms)
        if (t.width != width || t.height != height)
        {
            _is5_SetLastError(IS_ERR_BADPARAM);
            return FALSE;
        }
    const bool bilinear = (mode & IS_TRANSFORM_BILINEAR) != 0;
    const bool clamp = (mode & IS_TRANSFORM_CLAMP) != 0;
    return Guarded(
        [&]
        {
            // keep lives until the bands finish, so any buffer SourceFor places in it outlives the
            // reads.
            std::vector<BYTE> keep;
            const BYTE* src =
                SourceFor(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, keep);
            const std::vector<BumpMap>& list = t_transforms;
            // The estimated cost per pixel grows with the number of transforms, so longer lists
            // split into more bands.
            const int bands =
                BandCount(height, 32, double(width) * height * bytesPerPixel * (4.0 + 4.0 * list.size()));
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                switch (bytesPerPixel)
                                {
                                case 1:
                                    SampleBand<1>(src, width, height, srcRowBytes, pDst, dstRowBytes, list,
                                                  bilinear, clamp, y0, y1);
                                    break;
                                case 2:
                                    SampleBand<2>(src, width, height, srcRowBytes, pDst, dstRowBytes, list,
                                                  bilinear, clamp, y0, y1);
                                    break;
                                case 3:
                                    SampleBand<3>(src, width, height, srcRowBytes, pDst, dstRowBytes, list,
                                                  bilinear, clamp, y0, y1);
                                    break;
                                // The default branch runs the 4-byte sampler.
                                default:
                                    SampleBand<4>(src, width, height, srcRowBytes, pDst, dstRowBytes, list,
                                                  bilinear, clamp, y0, y1);
                                    break;
                                }
                            });
            return true;
        });
}
