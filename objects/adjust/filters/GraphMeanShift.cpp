/*
 * Registers the mean-shift node. Process converts the whole input to YIQ once and builds a disk of
 * offsets from the radius row. Then, over parallel row bands, it moves each pixel's position and
 * colour to the mean of the disk neighbours within the colour limit, until the step is small or
 * the iteration cap is reached. Bytes 0 to 2 of each output pixel receive the final colour.
 */
#include "objects/adjust/filters/GraphMeanShift.h"

#include "objects/adjust/filters/FilterRows.h"

#include <algorithm>
#include <vector>

GF_REGISTER_NODE(NODE_MEANSHIFT, CGraphMeanShift)

namespace
{
constexpr int kMaxIterations = 100;
// Compared against a squared sum that mixes position and colour moves, not against a distance.
constexpr float kStopStep = 3;

struct Yiq
{
    float y, i, q;
};

BYTE ToByte(float v)
{
    const int n = static_cast<int>(v); // toward zero
    return static_cast<BYTE>(std::clamp(n, 0, 255));
}
} // namespace

namespace
{
constexpr NodeFrame kMeanShiftFrame{.category = CATEGORY_PROCESSING,
                                    .tags = u"smoothing",
                                    .width = 80,
                                    .box = 0x26BDDB,
                                    .text = 0x202020,
                                    .flags = NodeFlag::LongProcess};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMeanShiftRows[] = {
    {u"Radius", TYPE_SLIDER, 50, 0, 100},
    {u"Pixel Distance", TYPE_SLIDER, 50, 0, 100},
    {u"You need to Zoom to 1:1 to correctly see the effect of segmentation", TYPE_TEXT, 0, 0, 0},
};
} // namespace

CGraphMeanShift::CGraphMeanShift()
    : CGraphNode(u"Mean Shift", u"Smoothing image using mean shift", u"meanshift")
{
    ApplyFrame(*this, kMeanShiftFrame);
    AddRows(*this, kMeanShiftRows);
}

void CGraphMeanShift::ResetParams()
{
    // Not the declared defaults:
    ResetRows(*this, {{kRowRadius, 3.125}, {kRowDistance, 28.125}});
}

int CGraphMeanShift::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    SetLongProcess();
    const int w = input->GetWidth(), h = input->GetHeight();
    // Radius 50 at scale 1 gives 5 pixels. The reset value 3.125 gives 0.3125, which truncates to
    // 0, leaving a disk of only the pixel itself.
    const int radius = static_cast<int>(GetParamValue(kRowRadius) * 0.01 * 10 * m_Size.m_dScale);
    // Distance 50 gives q 21 and limit 441. The reset value 28.125 gives q 12.25 and limit
    // 150.0625.
    const float q = static_cast<float>(GetParamValue(kRowDistance) * 0.01) * 40 + 1;
    const float limit = q * q;

    // Radius 1 yields five offsets, the centre and its four direct neighbours; radius 0 yields
    // only (0,0).
    std::vector<CPoint> disk;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius)
                disk.emplace_back(dx, dy);

    const BYTE* src = input->GetBits();
    // Converted once before the bands start, so every band reads the same unchanged source colours
    // while writing only its own output rows.
    std::vector<Yiq> yiq(static_cast<size_t>(w) * h);
    for (size_t k = 0; k < yiq.size(); ++k)
    {
        const float b = src[k * 4], g = src[k * 4 + 1], r = src[k * 4 + 2];
        yiq[k] = {0.299f * r + 0.587f * g + 0.114f * b, 0.5957f * r - 0.2744f * g - 0.3212f * b,
                  0.2114f * r - 0.5226f * g + 0.3111f * b};
    }

    BYTE* dst = m_bmpOutput.GetBits();
    gf::objects::ForEachRowBand(
        h, 20.0 * disk.size() * w,
        [&](int y0, int y1)
        {
            for (int row = y0; row < y1; ++row)
                for (int col = 0; col < w; ++col)
                {
                    int x = col, y = row;
                    Yiq cur = yiq[static_cast<size_t>(row) * w + col];
                    // Each iteration averages source colours around the current position and never
                    // reads other pixels' results, so bands can run in any order.
                    for (int iteration = 0; iteration < kMaxIterations; ++iteration)
                    {
                        int count = 0;
                        float sx = 0, sy = 0, sY = 0, sI = 0, sQ = 0;
                        for (const CPoint& o : disk)
                        {
                            const int nx = x + o.x, ny = y + o.y;
                            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                                continue;
                            const Yiq& n = yiq[static_cast<size_t>(ny) * w + nx];
                            const float di = cur.i - n.i, dY = cur.y - n.y, dq = cur.q - n.q;
                            if (di * di + dY * dY + dq * dq > limit)
                                continue;
                            ++count;
                            sx += static_cast<float>(nx);
                            sy += static_cast<float>(ny);
                            sY += n.y;
                            sI += n.i;
                            sQ += n.q;
                        }
                        // No neighbour within the colour limit (the mean moved away from
                        // them all): the colour found so far stays, rather than the empty
                        // sums sending the pixel to black at the image's corner.
                        if (count == 0)
                            break;
                        const float c = 1.0f / static_cast<float>(count);
                        // Adding 0.5 before truncation rounds to the nearest pixel, since
                        // neighbour coordinates are never negative.
                        const int newX = static_cast<int>(c * sx + 0.5f), newY = static_cast<int>(c * sy + 0.5f);
                        const Yiq next = {c * sY, c * sI, c * sQ};
                        const float ddx = static_cast<float>(newX - x), ddy = static_cast<float>(newY - y);
                        // Squared position move plus squared colour move. Example: a one-pixel
                        // move with colour change 1 gives 2, which stops the loop.
                        const float step = ddx * ddx + ddy * ddy + (next.y - cur.y) * (next.y - cur.y) +
                                           (next.i - cur.i) * (next.i - cur.i) + (next.q - cur.q) * (next.q - cur.q);
                        x = newX;
                        y = newY;
                        cur = next;
                        if (step <= kStopStep)
                            break;
                    }
                    BYTE* p = dst + (static_cast<size_t>(row) * w + col) * 4;
                    // The inverse YIQ transform, written back as B, G, R at bytes 0, 1 and 2, the
                    // same order read at the start.
                    p[2] = ToByte(cur.y + 0.9563f * cur.i + 0.621f * cur.q);
                    p[1] = ToByte(cur.y - 0.2721f * cur.i - 0.6473f * cur.q);
                    p[0] = ToByte(cur.y - 1.107f * cur.i + 1.7046f * cur.q);
                }
        });
    return 1;
}

void CGraphMeanShift::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Mean Shift", nullptr, dc, sx, sy, selectedId, z);
}
