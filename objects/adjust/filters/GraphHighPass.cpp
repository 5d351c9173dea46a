/*
 * Registers the high-pass node. Process blurs the output copy in place, then works over parallel
 * row bands. It rewrites each colour channel as the blurred minus original value, plus 255,
 * halved, optionally averaged to grey. When Normalize is on, a second pass finds the grey range
 * and a third stretches it through a 256-entry table. Alpha is taken back from the input at the
 * end.
 */
#include "objects/adjust/filters/GraphHighPass.h"

#include "imaging/GaussianBlur.h"
#include "objects/adjust/filters/FilterRows.h"

#include <algorithm>
#include <mutex>

GF_REGISTER_NODE(NODE_HIGHPASS, CGraphHighPass)

namespace
{
constexpr NodeFrame kHighPassFrame{.category = CATEGORY_PROCESSING,
                                   .width = 70,
                                   .box = 0x00CC99,
                                   .text = 0x000000,
                                   .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHighPassRows[] = {
    {u"Radius", TYPE_SLIDER, 3, 0, 20},
    {u"Normalize", TYPE_CHECKBOX, 1, 0, 1},
    {u"Desaturate", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphHighPass::CGraphHighPass()
    : CGraphNode(u"High Pass", u"High Pass Filter, remowe low frequency from the image", u"highpass")
{
    ApplyFrame(*this, kHighPassFrame);
    AddRows(*this, kHighPassRows);
}

void CGraphHighPass::ResetParams()
{
    // Not the declared default:
    ResetRows(*this, {{kRowRadius, 0}});
}

int CGraphHighPass::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    BYTE* out = m_bmpOutput.GetBits();
    const BYTE* in = input->GetBits();
    const double r = GetParamValue(kRowRadius) * m_Size.m_dScale;
    // Both extents are 5 * r, so radius 3 at scale 1 gives 15. A refused kernel ends the run
    // through KernelRefused.
    if (!GaussianBlurBuffer(out, w, h, 5 * r, 5 * r, 4))
        return KernelRefused(*this);
    const bool desaturate = GetParamIsTRUE(kRowDesaturate);
    gf::objects::ForEachRowBand(h, 8.0 * w,
                                [&](int y0, int y1)
                                {
                                    for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w; ++i)
                                    {
                                        BYTE* p = out + i * 4;
                                        const BYTE* s = in + i * 4;
                                        int v[3];
                                        for (int c = 0; c < 3; ++c)
                                            v[c] = (p[c] - s[c] + 255) / 2;
                                        if (desaturate)
                                            v[0] = v[1] = v[2] = (v[0] + v[1] + v[2]) / 3;
                                        for (int c = 0; c < 3; ++c)
                                            p[c] = static_cast<BYTE>(v[c]);
                                    }
                                });
    if (GetParamIsTRUE(kRowNormalize))
    {
        // The grey range over all pixels (minimum and maximum do not depend on the order).
        std::mutex lock;
        int hi = 0, lo = 255;
        gf::objects::ForEachRowBand(h, 4.0 * w,
                                    [&](int y0, int y1)
                                    {
                                        int bandHi = 0, bandLo = 255;
                                        for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w;
                                             ++i)
                                        {
                                            const BYTE* p = out + i * 4;
                                            const int grey = (p[0] + p[1] + p[2]) / 3;
                                            bandHi = std::max(bandHi, grey);
                                            bandLo = std::min(bandLo, grey);
                                        }
                                        const std::lock_guard<std::mutex> hold(lock);
                                        hi = std::max(hi, bandHi);
                                        lo = std::min(lo, bandLo);
                                    });
        // A flat image would make the divisor 0. Widening by one keeps k finite: an all-127 image
        // gives k 255 and maps 127 to 0.
        if (hi == lo)
            hi = lo + 1;
        const float k = 255.0f / static_cast<float>(hi - lo);
        BYTE table[256];
        for (int c = 0; c < 256; ++c)
            table[c] = static_cast<BYTE>(std::clamp(static_cast<float>(c - lo) * k, 0.0f, 255.0f));
        gf::objects::ForEachRowBand(h, 3.0 * w,
                                    [&](int y0, int y1)
                                    {
                                        for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w;
                                             ++i)
                                            for (int c = 0; c < 3; ++c)
                                                out[i * 4 + c] = table[out[i * 4 + c]];
                                    });
    }
    // The loops above touch only channels 0 to 2, so the alpha is restored from the input here.
    m_bmpOutput.CopyAlphaFrom(input);
    return 1;
}
