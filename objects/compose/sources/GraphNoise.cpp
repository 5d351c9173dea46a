/*
 * Registers the Noise object and builds its output. Each run reads the three rows and maps the
 * list entry to an imaging-library noise kind. It regenerates the 24-bit cache only when the kind,
 * size, colour or working size differ from what the cache was made with. The cache is then copied
 * into the output, so runs with unchanged rows reuse the same noise pattern.
 */
#include "objects/compose/sources/GraphNoise.h"

#include "platform/imagelib/ImageLibFilters.h"

GF_REGISTER_NODE(NODE_NOISE, CGraphNoise)

namespace
{
constexpr int kPerlinEntry = 4;
} // namespace

namespace
{
constexpr NodeFrame kNoiseFrame{
    .category = CATEGORY_BUILDINGBLOCK, .inputs = 0, .width = 60, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kNoiseRows[] = {
    {u"Gaussian|Negative Exponential|Rayleigh|Uniform|Perlin", TYPE_ONEOFMANY, 0, 0, 4},
    {u"Size", TYPE_SLIDER, 20, 1, 100},
    {u"Base Color", TYPE_COLOR, 0xFFFFFF, 0, 16777215, 9868167},
};
} // namespace

CGraphNoise::CGraphNoise() : CGraphNode(u"Noise", u"Noise Generator", u"noise")
{
    ApplyFrame(*this, kNoiseFrame);
    AddRows(*this, kNoiseRows);
}

void CGraphNoise::ResetParams()
{
    ResetToDefaults(*this, kNoiseRows, {kRowKind, kRowSize, kRowColor});
}

int CGraphNoise::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    const int entry = static_cast<int>(GetParamValue(kRowKind));
    // Entries 0 to 3 become kinds 2 to 5: Gaussian gives 2 and Uniform gives 5. The Perlin entry 4
    // takes the library's own Perlin code instead.
    const int kind = entry == kPerlinEntry ? IS_NOISE_PERLIN : entry + 2;
    const int size = static_cast<int>(GetParamValue(kRowSize));
    const int colour = static_cast<int>(GetParamValue(kRowColor));
    // A cache that is invalid or of another size is remade even when all three rows match.
    if (kind != m_nCacheKind || size != m_nCacheSize || colour != m_nCacheColor || !m_Cache.IsValid() ||
        m_Cache.GetWidth() != w || m_Cache.GetHeight() != h)
    {
        m_Cache.Create(w, h);
        // The row stride is w * 3 because the cache is packed R, G, B with no row padding.
        _is5_GenerateColoredNoise(m_Cache.GetData(), w, h, w * 3, static_cast<COLORREF>(colour), size, kind);
    }
    m_nCacheKind = kind;
    m_nCacheSize = size;
    m_nCacheColor = colour;
    m_bmpOutput.SetFromRGB24(m_Cache.GetData(), w, h);
    return 1;
}
