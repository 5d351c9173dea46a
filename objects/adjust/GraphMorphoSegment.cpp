/*
 * Reduces the number of colours in the image, either by binary splitting through CMyQuantize or by
 * recursive octree quantisation. Process reads the colour count and method first, then lets
 * BeginProcess prepare m_bmpOutput. It then quantises that buffer: through a temporary 24-bit copy
 * for the split method, or in place on the 32-bit pixels for the octree method.
 */
#include "objects/adjust/GraphMorphoSegment.h"

#include "imaging/MyQuantize.h"
#include "imaging/OctreeQuantize.h"

#include <vector>

GF_REGISTER_NODE(NODE_MORPHOSEGMENT, CGraphMorphoSegment);

CGraphMorphoSegment::CGraphMorphoSegment()
    : CGraphNode(u"Reduce Colors", u"Median and Morphological Color Reduction of image", u"reducecol")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 100;
    AddParameter(u"Colors", 18, 2, 128, TYPE_SLIDER, 1);
    AddParameter(u"Filter Mask", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Binary Split |Recursive Octree (slow)", 0, 0, 1, TYPE_ONEOFMANY);
}

int CGraphMorphoSegment::Process(CQuickBitmap* input)
{
    // Both parameters are read before BeginProcess; they do not depend on the input.
    const int colours = static_cast<int>(GetParamValue(0));
    const int method = static_cast<int>(GetParamValue(2));
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    if (method == 0)
    {
        // Through a 24-bit copy: the result comes back opaque.
        std::vector<BYTE> rgb(static_cast<size_t>(w) * h * 3);
        m_bmpOutput.ToRGB24(rgb.data(), w, h);
        CMyQuantize quantizer;
        // The colour count comes straight from the slider range, 2..128.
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
    // Reset sets the colour count to 6, not to the constructor's 18, and selects the binary split
    // method.
    ResetRows(*this, {{0, 6}, {2, 0}});
}
