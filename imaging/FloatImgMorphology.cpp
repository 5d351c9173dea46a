// Grey-level erosion and dilation with a rectangular element, one axis at a time.

#include "imaging/FloatImg.h"
#include "imaging/FloatImgLines.h"

#include <algorithm>
#include <limits>

namespace
{
// Running extreme of every lane over the window [i - back, i + fwd - 1], clipped to the
// line. The line is padded with the neutral value on both sides and cut into blocks of
// the window length; the extreme of a window is then that of the suffix of one block and
// the prefix of the next (van Herk, Gil and Werman).
template <bool Max>
void ExtremeLanes(float* p, unsigned n, unsigned lanes, float* scratch, unsigned back, unsigned fwd)
{
    const float neutral =
        Max ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    auto ext = [](float a, float b) { return Max ? (b > a ? b : a) : (b < a ? b : a); };
    const unsigned s = back + fwd;
    const size_t len = static_cast<size_t>(n) + s - 1;
    float* pad = scratch;
    float* pre = pad + len;
    float* suf = pre + len;
    for (unsigned j = 0; j < lanes; ++j)
    {
        for (size_t t = 0; t < len; ++t)
        {
            const long long i = static_cast<long long>(t) - back;
            pad[t] = i >= 0 && i < n ? p[static_cast<size_t>(i) * lanes + j] : neutral;
        }
        for (size_t t = 0; t < len; ++t)
            pre[t] = t % s == 0 ? pad[t] : ext(pre[t - 1], pad[t]);
        for (size_t t = len; t-- > 0;)
            suf[t] = (t + 1) % s == 0 || t + 1 == len ? pad[t] : ext(suf[t + 1], pad[t]);
        for (unsigned i = 0; i < n; ++i)
            p[static_cast<size_t>(i) * lanes + j] = ext(suf[i], pre[i + s - 1]);
    }
}

template <bool Max> void Morph(CFloatImg& img, unsigned sx, unsigned sy, unsigned sz)
{
    if (img.IsEmpty())
        return;
    const unsigned sizes[3] = {sx, sy, sz};
    const unsigned lengths[3] = {img.Width(), img.Height(), img.Depth()};
    const char axes[3] = {'x', 'y', 'z'};
    for (int a = 0; a < 3; ++a)
    {
        const unsigned s = sizes[a], L = lengths[a];
        if (s <= 1 || L <= 1)
            continue;
        const unsigned h = s / 2;
        // Erosion reaches one value further back, dilation one further forward.
        unsigned fwd = Max ? h + 1 : s - h;
        unsigned back = Max ? s - h - 1 : h;
        fwd = std::min(fwd, L);
        back = std::min(back, L);
        const size_t scratch = 3 * (static_cast<size_t>(L) + back + fwd);
        gf::floatimg::RunLines(img, axes[a], scratch,
                               [&](float* p, unsigned n, unsigned lanes, float* tmp)
                               { ExtremeLanes<Max>(p, n, lanes, tmp, back, fwd); });
    }
}
} // namespace

CFloatImg& CFloatImg::Erode(unsigned sx, unsigned sy, unsigned sz)
{
    Morph<false>(*this, sx, sy, sz);
    return *this;
}

CFloatImg& CFloatImg::Dilate(unsigned sx, unsigned sy, unsigned sz)
{
    Morph<true>(*this, sx, sy, sz);
    return *this;
}
