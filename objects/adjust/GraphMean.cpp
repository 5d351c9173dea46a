/*
 * Applies an arithmetic mean (box) filter from the image library to a 32-bit image. The window
 * size is scaled by the preview scale, and a checkbox decides whether the alpha channel is
 * filtered as well. Process reads the input and writes into m_bmpOutput after BeginProcess has
 * prepared it.
 */
#include "objects/adjust/GraphMean.h"

#include "platform/imagelib/ImageLibFilters.h"

GF_REGISTER_NODE(NODE_MEAN, CGraphMean)

namespace
{
enum
{
    kRowCaption,
    kRowSize,
    kRowAlpha,
};
} // namespace

CGraphMean::CGraphMean() : CGraphNode(u"Mean Filter", u"Arithmetic Mean Filter", u"mean")
{
    SetCategory(CATEGORY_PROCESSING);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 60;
    m_nHeight = 50;
    m_clrBox = 0x483D38;
    m_clrText = 0x828282;
    AddParameter(u"Arithmetic Mean Filter", 0, 0, 2, TYPE_LABEL, 0);
    AddParameter(u"Filter Size", 3, 3, 50, TYPE_SLIDER, 1);
    AddParameter(u"Apply to Alpha", 0, 0, 1, TYPE_CHECKBOX, 0);
}

void CGraphMean::ResetParams()
{
    // The alpha checkbox is not part of the reset.
    ResetRows(*this, {{kRowCaption, 0}, {kRowSize, 3}});
}

int CGraphMean::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    // The window follows the preview scale; a size of 3 at scale 0.5 truncates to 1.
    const int window = static_cast<int>(GetParamValue(kRowSize) * m_Size.m_dScale);
    // The alpha checkbox selects one of these two flag values for the library call.
    const UINT32 flags = GetParamValue(kRowAlpha) != 0 ? 15 : 7;
    // Both buffers use 4 bytes per pixel with a stride of 4 * w.
    _is5_ArithmeticMeanFilter(input->GetBits(), w, h, 4, 4 * w, m_bmpOutput.GetBits(), 4 * w, window, flags);
    return 1;
}

void CGraphMean::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Mean", nullptr, dc, sx, sy, selectedId, z);
}
