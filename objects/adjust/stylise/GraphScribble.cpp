/*
 * Wraps the imaging library's oil-paint filter as a graph node. The constructor installs the frame
 * and the five rows. Process converts the input to packed 24-bit RGB and runs _is5_OilPaintRGB
 * into a second buffer, using the scaled brush, the density and the flag bits built from the two
 * checkboxes. It then writes that buffer back as the output with the input's alpha restored.
 */
#include "objects/adjust/stylise/GraphScribble.h"

#include "platform/imagelib/ImageLibFilters.h"

#include <algorithm>
#include <vector>

GF_REGISTER_NODE(NODE_SCRIBBLE, CGraphScribble)

namespace
{
constexpr NodeFrame kScribbleFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .box = 0x663300, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kScribbleRows[] = {
    {u"Brush Width", TYPE_SLIDER, 29, 1, 50, 1},
    {u"Color Density", TYPE_SLIDER, 42, 10, 128},
    {u"Blend Edges", TYPE_CHECKBOX, 1, 0, 1},
    {u"Increase Contrast", TYPE_CHECKBOX, 1, 0, 1},
    {u"You need to zoom to 1:1 to see the exact effect of this filter.", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphScribble::CGraphScribble()
    : CGraphNode(u"Paintery Effect", u"Simple paint-like effect. Creates painted look.", u"painter")
{
    ApplyFrame(*this, kScribbleFrame);
    AddRows(*this, kScribbleRows);
}

void CGraphScribble::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Paintery", u"Paintery Effect", dc, sx, sy, selectedId, z);
}

int CGraphScribble::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    const size_t bytes = static_cast<size_t>(w) * h * 3;
    // Both buffers are packed rows with stride w * 3 and no padding, which is the stride passed to
    // the filter for source and destination.
    std::vector<BYTE> src(bytes), dst(bytes);
    input->ToRGB24(src.data(), w, h);
    // Brush width is multiplied by the size scale and kept at least 1. For example, 29 at scale
    // 0.25 gives 7.25, truncated to 7. At scale 0.01 the product 0.29 is raised to 1 first, so the
    // filter never gets a zero brush.
    const int brush = static_cast<int>(std::max(GetParamValue(kRowBrush) * m_Size.m_dScale, 1.0));
    const int density = static_cast<int>(GetParamValue(kRowDensity));
    const UINT32 flags = (GetParamIsTRUE(kRowBlendEdges) ? IS_OILPAINT_BLEND_EDGES : 0) |
                         (GetParamIsTRUE(kRowContrast) ? IS_OILPAINT_CONTRAST : 0);
    _is5_OilPaintRGB(src.data(), w, h, w * 3, dst.data(), w * 3, brush, density, flags);
    m_bmpOutput.SetFromRGB24(dst.data(), w, h);
    // The RGB24 round trip carries no alpha, so the alpha is copied back from the input.
    m_bmpOutput.CopyAlphaFrom(input);
    return 1;
}
