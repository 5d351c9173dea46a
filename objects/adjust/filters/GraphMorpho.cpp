/*
 * Registers the erode/dilate node. Process converts the output copy to a float image, erodes or
 * dilates it with a square element of the Element Size row times the preview scale, and converts
 * it back. Draw picks its title from the same operation row.
 */
#include "objects/adjust/filters/GraphMorpho.h"

#include "imaging/FloatImg.h"

GF_REGISTER_NODE(NODE_MORPHO, CGraphMorpho)

namespace
{
constexpr NodeFrame kMorphoFrame{.category = CATEGORY_BUILDINGBLOCK, .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMorphoRows[] = {
    {u"Erode|Dilate", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Element Size", TYPE_SLIDER, 10, 0, 100},
};
} // namespace

CGraphMorpho::CGraphMorpho()
    : CGraphNode(u"Morpho Erode/Dilate", u"Simple rectgangular Erode and Dilate functions", u"morpho")
{
    ApplyFrame(*this, kMorphoFrame);
    AddRows(*this, kMorphoRows);
}

void CGraphMorpho::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool dilate = static_cast<int>(GetParamValue(kRowOperation)) != 0;
    DrawWithTitle(*this, dilate ? u"Dilate" : u"Erode", u"Basic Morphological Functions", dc, sx, sy,
                  selectedId, z);
}

int CGraphMorpho::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Size 10 at scale 0.25 gives 2. Results of 0 or below become 1 and return early, leaving the
    // output as BeginProcess prepared it.
    int s = static_cast<int>(GetParamValue(kRowSize) * m_Size.m_dScale);
    if (s <= 0)
        s = 1;
    if (s == 1)
        return 1; // a 1 x 1 element changes nothing
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CFloatImg image;
    image.SetFromBGRA(m_bmpOutput.GetBits(), w, h);
    // 0 selects erosion and any other value dilation, the same test Draw uses for its title.
    if (static_cast<int>(GetParamValue(kRowOperation)) == 0)
        image.Erode(s, s, 1);
    else
        image.Dilate(s, s, 1);
    image.ToBGRA(m_bmpOutput.GetBits(), w, h);
    return 1;
}
