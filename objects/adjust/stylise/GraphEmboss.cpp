/*
 * Lights the image's grey height field from a direction set by Light Angle and Light Elevation,
 * then combines the shade with the image in one of five modes. Process builds grey rows into a
 * per-band ring of three. EmbossShadeRow turns each triple of rows into a row of shades, and
 * EmbossCombineRow writes that row to the output. The light's components are integers scaled by
 * 255.9, so a flat area gets the shade lz.
 */
#include "objects/adjust/stylise/GraphEmboss.h"

#include "objects/adjust/filters/FilterRows.h"
#include "objects/common/ToneObjectSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

GF_REGISTER_NODE(NODE_EMBOSS, CGraphEmboss)

namespace
{
// The values follow the order of the mode row's labels.
enum Mode
{
    kEmbossOnly,
    kMultiply,
    kSoftLight,
    kOnlyHigher,
    kOnlyLower,
};

struct EmbossLight
{
    int lx, ly, lz; // the light's direction, scaled to 255.9
    int nz2, nzlz;  // the normal's height squared and times lz
};

inline BYTE SoftLight(int s, int c)
{
    // A shade of 128 gives k = 64 and leaves the colour nearly as it was: c = 100 gives
    // 256·100/255, truncated to 100, and c = 200 gives 255 - 254·55/255, truncated to 200. Lower
    // shades darken and higher ones lighten.
    const int k = s >> 1;
    const float inv = 1.0f / 255;
    if (c < 128)
        return static_cast<BYTE>(static_cast<int>((2 * k + 128) * (c * inv)));
    return static_cast<BYTE>(static_cast<int>(255 - 2 * (191 - k) * (255 - c) * inv));
}

// The shade of the pixel whose normal comes from columns x - 1 .. x + 1 of rows r0..r2:
// the light's cosine with (nx, ny, nz), 0 when facing away, lz on flat ground.
inline int ShadeAt(const BYTE* r0, const BYTE* r1, const BYTE* r2, int x, const EmbossLight& light)
{
    // nx is the left column's sum minus the right's, and ny the bottom row's sum minus the top's;
    // each lies in -765..765.
    const int nx = (r0[x - 1] + r1[x - 1] + r2[x - 1]) - (r0[x + 1] + r1[x + 1] + r2[x + 1]);
    const int ny = (r2[x - 1] + r2[x] + r2[x + 1]) - (r0[x - 1] + r0[x] + r0[x + 1]);
    // A flat spot would give nz·lz / nz = lz anyway; returning it early skips the square root.
    if (nx == 0 && ny == 0)
        return light.lz;
    const int d = nx * light.lx + ny * light.ly + light.nzlz;
    return d < 0 ? 0 : static_cast<int>(d / std::sqrt(double(nx * nx + ny * ny + light.nz2)));
}

void EmbossShadeRow(const BYTE* r0, const BYTE* r1, const BYTE* r2, int w, const EmbossLight& light,
                    BYTE* shade)
{
    // Columns 1 .. w - 3 have a normal; the others are flat.
    const int last = w - 3;
    for (int x = 0; x < w; ++x)
        if (x < 1 || x > last)
            shade[x] = static_cast<BYTE>(light.lz);
    int x = 1;
#if defined(__SSE2__)
    // Eight pixels at a time, each computing as ShadeAt does: exact integer sums, the
    // square root and the quotient in double precision, truncated.
    const __m128i zero = _mm_setzero_si128();
    // Every lane holds lx in its low 16 bits and ly in its high 16, so _mm_madd_epi16 on an (nx,
    // ny) pair gives nx·lx + ny·ly. Both factors fit in 16 bits, since their magnitudes are at
    // most 255 and 765.
    const __m128i lxly = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(light.ly) << 16) |
                                                         (static_cast<unsigned>(light.lx) & 0xFFFFu)));
    const __m128i nzlz = _mm_set1_epi32(light.nzlz), nz2 = _mm_set1_epi32(light.nz2),
                  lz = _mm_set1_epi32(light.lz);
    auto load = [&](const BYTE* p)
    { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero); };
    // Shades of the four pixels whose (nx, ny) pairs fill the 32-bit lanes of `pairs`.
    auto four = [&](__m128i pairs)
    {
        const __m128i d = _mm_add_epi32(_mm_madd_epi16(pairs, lxly), nzlz);
        // Multiplying pairs by itself gives nx² + ny², at most 2·765² = 1170450, which fits in 32
        // bits.
        const __m128i q = _mm_add_epi32(_mm_madd_epi16(pairs, pairs), nz2);
        auto two = [](__m128i di, __m128i qi)
        { return _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(di), _mm_sqrt_pd(_mm_cvtepi32_pd(qi)))); };
        const __m128i t = _mm_unpacklo_epi64(two(d, q), two(_mm_shuffle_epi32(d, _MM_SHUFFLE(3, 2, 3, 2)),
                                                            _mm_shuffle_epi32(q, _MM_SHUFFLE(3, 2, 3, 2))));
        // A 32-bit lane is zero only when both nx and ny are, which matches the flat case in
        // ShadeAt.
        const __m128i flat = _mm_cmpeq_epi32(pairs, zero);
        return _mm_or_si128(_mm_and_si128(flat, lz), _mm_andnot_si128(flat, t));
    };
    // The loop runs while columns x..x+7 all lie within last; the widest load then reaches column
    // x + 8, at most last + 1.
    for (; x + 8 <= last + 1; x += 8)
    {
        const __m128i l0 = load(r0 + x - 1), m0 = load(r0 + x), p0 = load(r0 + x + 1);
        const __m128i l1 = load(r1 + x - 1), p1 = load(r1 + x + 1);
        const __m128i l2 = load(r2 + x - 1), m2 = load(r2 + x), p2 = load(r2 + x + 1);
        const __m128i nx =
            _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(l0, l1), l2), _mm_add_epi16(_mm_add_epi16(p0, p1), p2));
        const __m128i ny =
            _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(l2, m2), p2), _mm_add_epi16(_mm_add_epi16(l0, m0), p0));
        const __m128i s = _mm_packs_epi32(four(_mm_unpacklo_epi16(nx, ny)), four(_mm_unpackhi_epi16(nx, ny)));
        // A light from behind (d < 0) gives a negative quotient, which the pack saturates to 0.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(shade + x), _mm_packus_epi16(s, s));
    }
#endif
    for (; x <= last; ++x)
        shade[x] = static_cast<BYTE>(ShadeAt(r0, r1, r2, x, light));
}

void EmbossCombineRow(const BYTE* src, const BYTE* shade, int w, int mode, int lz, BYTE* dst)
{
    switch (mode)
    {
    case kEmbossOnly:
        gf::objects::SpreadGreyRow(src, shade, w, dst);
        return;
    case kMultiply:
        for (int x = 0; x < w; ++x, src += 4, dst += 4)
        {
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<BYTE>((src[c] * shade[x]) >> 8);
            dst[3] = src[3];
        }
        return;
    default:
        for (int x = 0; x < w; ++x, src += 4, dst += 4)
        {
            // Only Higher centres the shades on 128, so flat areas (shade lz) map to 128 and stay
            // nearly unchanged while brighter slopes lighten. Only Lower caps the shades at lz, so
            // only slopes darker than flat have an effect.
            const int s = mode == kSoftLight    ? shade[x]
                          : mode == kOnlyHigher ? std::max(shade[x] - lz, 0) + 128
                                                : std::min<int>(shade[x], lz);
            for (int c = 0; c < 3; ++c)
                dst[c] = SoftLight(s, src[c]);
            dst[3] = src[3];
        }
    }
}
} // namespace

namespace
{
constexpr NodeFrame kEmbossFrame{
    .category = CATEGORY_PROCESSING, .width = 60, .box = 0x5F223F, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kEmbossRows[] = {
    {u"Height", TYPE_SLIDER, 30, 0, 100},
    {u"Light Angle", TYPE_SLIDER, 225, 0, 360},
    {u"Light Elevation", TYPE_SLIDER, 30, 0, 90},
    {u"Emboss Only|Multiply with Image|Soft Light with Image|Only Higher|Only Lower", TYPE_ONEOFMANY, 0, 0,
     4},
    {u"Set Elevation to Middle Gray", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphEmboss::CGraphEmboss() : CGraphNode(u"Emboss", u"Emboss image", u"Emboss")
{
    ApplyFrame(*this, kEmbossFrame);
    AddRows(*this, kEmbossRows);
}

void CGraphEmboss::ResetParams()
{
    ResetToDefaults(*this, kEmbossRows, {kRowElevation, kRowMode});
    // Not the declared defaults:
    ResetRows(*this, {{kRowHeight, 1}, {kRowAngle, 135}});
}

int CGraphEmboss::OnButton(int, int)
{
    // 30° gives lz = int(0.5·255.9) = 127, near middle grey, so in the soft-light modes flat areas
    // come out nearly unchanged.
    SetParamValue(kRowElevation, 30);
    return 1;
}

int CGraphEmboss::Process(CQuickBitmap* input)
{
    BYTE* bits = BeginKernelOutput(*this, input);
    if (!bits)
        return 0;
    // The height is at least 1, so nz = 1530 / height stays finite. A larger height gives a
    // smaller nz and steeper normals: a height of 30 gives nz = 51.
    const float height = std::max(static_cast<float>(GetParamValue(kRowHeight) * m_Size.m_dScale), 1.0f);
    const float azimuth = static_cast<float>(GetParamValue(kRowAngle) * 3.1415926536 * (1.0 / 180));
    const float elevation = static_cast<float>(GetParamValue(kRowElevation) * 3.1415926536 * (1.0 / 180));
    const int mode = static_cast<int>(GetParamValue(kRowMode));
    const int w = input->GetWidth(), h = input->GetHeight();

    EmbossLight light;
    // With the reset angle of 135° and an elevation of 30°, this gives lx = -156, ly = 156 and lz
    // = 127.
    light.lx = static_cast<int>(std::cos(azimuth) * std::cos(elevation) * 255.9);
    light.ly = static_cast<int>(std::sin(azimuth) * std::cos(elevation) * 255.9);
    light.lz = static_cast<int>(std::sin(elevation) * 255.9);
    const int nz = static_cast<int>(1530 / height);
    light.nz2 = nz * nz;
    light.nzlz = nz * light.lz;

    const BYTE* src = input->GetBits();
    const size_t stride = static_cast<size_t>(w) * 4;
    // Each band makes its own ring and shade buffers, so bands share only the input, which they
    // read, and write only their own output rows.
    gf::objects::ForEachRowBand(
        h, 20.0 * w,
        [&](int y0, int y1)
        {
            // The grey rows of the height field, three at a time, and the row's shades.
            std::vector<BYTE> ring(static_cast<size_t>(w) * 3), shade(static_cast<size_t>(w));
            // Grey row y lives in slot y % 3, so rows y, y + 1 and y + 2 never share a slot.
            auto greyRow = [&](int y) { return &ring[static_cast<size_t>(w) * (y % 3)]; };
            int next = y0; // the next grey row to make
            for (int y = y0; y < y1; ++y)
            {
                // Row 0, and rows whose triple y..y+2 would run past the image, get the flat shade
                // lz. The normal taken from rows y..y+2 is centred on row y + 1.
                if (y >= 1 && y <= h - 3)
                {
                    // next only moves forward, so after a band's first row each y makes one new
                    // grey row and reuses the two already in the ring.
                    for (next = std::max(next, y); next <= y + 2; ++next)
                        gf::objects::GreyRow(src + stride * next, w, greyRow(next));
                    EmbossShadeRow(greyRow(y), greyRow(y + 1), greyRow(y + 2), w, light, shade.data());
                }
                else
                    std::fill(shade.begin(), shade.end(), static_cast<BYTE>(light.lz));
                EmbossCombineRow(src + stride * y, shade.data(), w, mode, light.lz, bits + stride * y);
            }
        });
    return 1;
}
