/*
 * Registers the colour-reduction node. Process reads the colour count and the method before
 * preparing the output. Method 0 quantizes a 24-bit copy with the binary-split quantizer and
 * writes it back. Any other method runs the octree quantizer in place on the 32-bit bits.
 */
#include "objects/adjust/filters/GraphMorphoSegment.h"

#include "imaging/MyQuantize.h"
#include "imaging/OctreeQuantize.h"

#include <vector>

GF_REGISTER_NODE(NODE_MORPHOSEGMENT, CGraphMorphoSegment);

namespace
{
constexpr NodeFrame kMorphoSegmentFrame{.category = CATEGORY_PROCESSING};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMorphoSegmentRows[] = {
    {u"Colors", TYPE_SLIDER, 18, 2, 128, 1},
    {u"Filter Mask", TYPE_LABEL, 0, 0, 1},
    {u"Binary Split |Recursive Octree (slow)", TYPE_ONEOFMANY, 0, 0, 1},
};
} // namespace

CGraphMorphoSegment::CGraphMorphoSegment()
    : CGraphNode(u"Reduce Colors", u"Median and Morphological Color Reduction of image", u"reducecol")
{
    ApplyFrame(*this, kMorphoSegmentFrame);
    AddRows(*this, kMorphoSegmentRows);
}

int CGraphMorphoSegment::Process(CQuickBitmap* input)
{
    const int colours = static_cast<int>(GetParamValue(kRowColors));
    const int method = static_cast<int>(GetParamValue(kRowBinarySplit));
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    // 0 is the first choice of the one-of-many row, Binary Split.
    if (method == 0)
    {
        // Through a 24-bit copy: the result comes back opaque.
        std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
        // The buffer holds three bytes per pixel with no row padding, w * h * 3 in all.
        m_bmpOutput.ToRGB24(rgb.data(), w, h);
        CMyQuantize quantizer;
        quantizer.Quantize(rgb.data(), w, h, colours);
        m_bmpOutput.SetFromRGB24(rgb.data(), w, h);
    }
    else
        OctreeQuantize(m_bmpOutput.GetBits(), w, h, colours);
    return 1;
}

void CGraphMorphoSegment::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Reduce Colors", nullptr, dc, sx, sy, selectedId, z);
}

void CGraphMorphoSegment::ResetParams()
{
    // Only the method row takes its declared default. The colour count is set to 6 next, and the
    // label row is left alone.
    ResetToDefaults(*this, kMorphoSegmentRows, {kRowBinarySplit});
    // Not the declared default:
    ResetRows(*this, {{kRowColors, 6}});
}
