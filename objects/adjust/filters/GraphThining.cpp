/*
 * Skeletonises a thresholded image with Zhang-Suen thinning. Process can first shrink the output
 * bicubically so its longer side is Max. Calc Size. It turns the average of bytes 0 to 2 into a
 * plane of 0 and 1 bytes by the threshold and the pattern choice, then thins that plane with
 * ZhangSuen. The plane is written back as 0 or 255 into the colour bytes, and the image is resized
 * to the input's size. ZhangSuen repeats pairs of SubPass calls until a pair clears nothing; each
 * call reads a snapshot and clears pixels in the live plane.
 */
#include "objects/adjust/filters/GraphThining.h"

#include "objects/common/BitmapResize.h"
#include "objects/adjust/filters/FilterRows.h"
#include "objects/common/PixelLoop.h"

#include <algorithm>
#include <atomic>

GF_REGISTER_NODE(NODE_THINING, CGraphThining)

namespace
{
// One sub-pass on the snapshot `in`, clearing pixels in `out`; returns how many it cleared.
long long SubPass(const std::vector<BYTE>& in, std::vector<BYTE>& out, int w, int h, bool second)
{
    // Bands run in parallel; each counts into a local and adds it once, so the atomic is touched
    // once per band.
    std::atomic<long long> changed{0};
    gf::objects::ForEachRowBand(h, 12.0 * w,
                         [&](int y0, int y1)
                         {
                             long long mine = 0;
                             // Rows 0 and h - 1 and, below, columns 0 and w - 1 are skipped, so
                             // every neighbour read stays inside the plane and the border never
                             // changes.
                             for (int y = std::max(y0, 1); y < std::min(y1, h - 1); ++y)
                             {
                                 const BYTE* below = &in[size_t(y - 1) * w];
                                 const BYTE* row = &in[size_t(y) * w];
                                 const BYTE* above = &in[size_t(y + 1) * w];
                                 for (int x = 1; x < w - 1; ++x)
                                 {
                                     if (!row[x])
                                         continue;
                                     // The eight neighbours in order around the pixel, starting at
                                     // the same column in row y - 1. The sum and the transition
                                     // test below hold only if each value is 0 or 1.
                                     const int p2 = below[x], p3 = below[x + 1], p4 = row[x + 1],
                                               p5 = above[x + 1], p6 = above[x], p7 = above[x - 1],
                                               p8 = row[x - 1], p9 = below[x - 1];
                                     const int n = p2 + p3 + p4 + p5 + p6 + p7 + p8 + p9;
                                     // Only pixels with 2 to 6 set neighbours can be cleared.
                                     if (n < 2 || n > 6)
                                         continue;
                                     const int seq[9] = {p2, p3, p4, p5, p6, p7, p8, p9, p2};
                                     int transitions = 0;
                                     // Counts 0-to-1 steps around the closed ring; seq repeats p2
                                     // at the end to close it. For example, p2, p3, p4 set and the
                                     // rest 0 gives one step, from p9 to p2, so the pixel passes.
                                     for (int i = 0; i < 8; ++i)
                                         transitions += seq[i] == 0 && seq[i + 1] != 0;
                                     if (transitions != 1)
                                         continue;
                                     // The first sub-pass spares pixels whose p2, p4, p6 or p4,
                                     // p6, p8 are all set; the second sub-pass uses p2, p4, p8 and
                                     // p2, p6, p8 instead.
                                     const bool keep = second ? ((p2 && p4 && p8) || (p2 && p6 && p8))
                                                              : ((p2 && p4 && p6) || (p4 && p6 && p8));
                                     if (keep)
                                         continue;
                                     // Clears only in out; in is the snapshot, so every decision
                                     // in one sub-pass sees the plane as it was before that
                                     // sub-pass.
                                     out[size_t(y) * w + x] = 0;
                                     ++mine;
                                 }
                             }
                             changed += mine;
                         });
    return changed;
}
} // namespace

namespace
{
constexpr NodeFrame kThiningFrame{.category = CATEGORY_BUILDINGBLOCK,
                                  .tags = u"thinning",
                                  .width = 70,
                                  .box = 0x663399,
                                  .text = 0x000000,
                                  .flags = NodeFlag::LongProcess};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kThiningRows[] = {
    {u"Method", TYPE_LABEL, 0, 0, 1},
    {u"Zhang-Suen", TYPE_ONEOFMANY, 0, 0, 0},
    {u"Limits", TYPE_LABEL, 0, 0, 1},
    {u"Max. Calc Size", TYPE_INTEGER, 600, 0, 1200},
    {u"Threshold", TYPE_SLIDER, 128, 0, 255},
    {u"Thin Black Patterns|Thin White Patterns", TYPE_ONEOFMANY, 0, 0, 1},
};
} // namespace

CGraphThining::CGraphThining()
    : CGraphNode(
          u"Skeleton",
          u"Thin black on white patterns into the skeleton. This is computational expensive process so the "
          u"Limits will size down the image to the 'Max. Calc Size' first, calculate, then resize back. The "
          u"resizing can be bypassed by setting 'Max. Calc Size' to 0, but then final export may take a very "
          u"long time. ",
          u"skeleton")
{
    ApplyFrame(*this, kThiningFrame);
    AddRows(*this, kThiningRows);
}

void CGraphThining::ResetParams()
{
    // Method and pattern choice return to their declared values. Max. Calc Size and Threshold are
    // set to 0, so a reset node works at full size and, for black patterns, marks no pixel.
    ResetToDefaults(*this, kThiningRows, {kRowMethod, kRowPatterns});
    // Not the declared defaults:
    ResetRows(*this, {{kRowMaxSize, 0}, {kRowThreshold, 0}});
}

void CGraphThining::ZhangSuen(std::vector<BYTE>& plane, int width, int height)
{
    // A plane narrower or shorter than 3 has no inner pixels and is left as it is.
    if (width < 3 || height < 3)
        return;
    std::vector<BYTE> snapshot(plane.size());
    for (;;)
    {
        long long changed = 0;
        for (bool second : {false, true})
        {
            // Each sub-pass needs a fresh snapshot that includes what the previous sub-pass
            // cleared.
            snapshot = plane;
            changed += SubPass(snapshot, plane, width, height, second);
        }
        // Pixels are only ever cleared, so the loop ends after at most as many rounds as there are
        // set pixels.
        if (changed == 0)
            return;
    }
}

int CGraphThining::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int limit = static_cast<int>(GetParamValue(kRowMaxSize));
    const int threshold = static_cast<int>(GetParamValue(kRowThreshold));
    const int mode = static_cast<int>(GetParamValue(kRowPatterns));
    const int w = input->GetWidth(), h = input->GetHeight();
    // A limit of 0 turns the reduction off. Otherwise the longer side becomes the limit and the
    // other side keeps the aspect, truncated: 1200 x 800 with limit 600 gives 600 x 400, and 800 x
    // 1200 gives 400 x 600.
    if (limit > 0 && std::max(w, h) > limit)
    {
        const double aspect = static_cast<double>(w) / h;
        if (w > h)
            ResizeBitmapInPlaceWithFilter(this, &m_bmpOutput, limit, static_cast<int>(limit / aspect),
                                          kResizeModeBicubic);
        else
            ResizeBitmapInPlaceWithFilter(this, &m_bmpOutput, static_cast<int>(limit * aspect), limit,
                                          kResizeModeBicubic);
    }
    const int cw = m_bmpOutput.GetWidth(), ch = m_bmpOutput.GetHeight();
    const size_t count = static_cast<size_t>(cw) * ch;
    BYTE* bits = m_bmpOutput.GetBits();
    std::vector<BYTE> plane(count);
    tone::ForPixels(count,
                    [&](size_t first, size_t end)
                    {
                        for (size_t i = first; i < end; ++i)
                        {
                            const BYTE* p = bits + i * 4;
                            const int grey = (p[0] + p[1] + p[2]) / 3;
                            // Pattern pixels become 1. With threshold 128, black patterns take
                            // grey 0 to 127 and white patterns take grey 127 to 255.
                            plane[i] = mode == 0 ? grey < threshold : grey >= 255 - threshold;
                        }
                    });
    ZhangSuen(plane, cw, ch);
    tone::ForPixels(count,
                    [&](size_t first, size_t end)
                    {
                        for (size_t i = first; i < end; ++i)
                        {
                            // Pattern pixels are written as 255 on 0 for black patterns and as 0
                            // on 255 for white patterns; alpha is not written.
                            const BYTE v = mode == 0 ? BYTE(255 * plane[i]) : BYTE(255 - 255 * plane[i]);
                            BYTE* p = bits + i * 4;
                            p[0] = p[1] = p[2] = v;
                        }
                    });
    // The image is resized back only when the working size differs from the input's.
    if (cw != w || ch != h)
        ResizeBitmapInPlaceWithFilter(this, &m_bmpOutput, w, h, kResizeModeBicubic);
    return 1;
}
