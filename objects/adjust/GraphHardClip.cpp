/*
 * Registers the Hard Clip node. Process takes a start and width either from the sliders or, in
 * automatic mode, from tone::HardClipAutoLevels. It builds a 256-entry table from them and the
 * exclusion and smooth checkboxes, then applies it to the chosen channel with tone::HardClip. The
 * last colour model seen is kept for Draw's box colour.
 */
#include "objects/adjust/GraphHardClip.h"

#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneObjectSupport.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_HARDCLIP, CGraphHardClip);

CGraphHardClip::CGraphHardClip()
    : CGraphNode(
          u"Hard Clip",
          u"Clips the image. The Clipping Width will adjust the range of tones. Smaller width increases the "
          u"contrast or hardness of the clipping",
          u"clip")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 50;
    SetUpdateImmediately();
    m_bHistogramOfInput = 1;
    AddParameter(u"RGB|Red|Green|Blue|Alpha", 0, 0, 4, TYPE_ONEOFMANY);
    AddParameter(u"Start Clipping", 95, 0, 255, TYPE_SLIDER);
    AddParameter(u"Clipping Width", 95, 0, 255, TYPE_SLIDER);
    AddParameter(u"Exlusion", 0, 0, 1, TYPE_CHECKBOX);
    // Row 4 enables row 3 ("Exlusion") while it is off.
    AddParameter(u"Smooth Tonal Range", 1, 0, 1, TYPE_CHECKBOX, -4);
    AddParameter(u"Automatic with 5% tolerance", 0, 0, 1, TYPE_CHECKBOX);
    AddParameter(u"Desaturate Image", 0, 0, 1, TYPE_CHECKBOX);
}

int CGraphHardClip::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    int low, width;
    // Automatic levels are written back into rows 1 and 2 so the sliders show what was used.
    if (GetParamIsTRUE(5))
    {
        int high;
        tone::HardClipAutoLevels(input->GetBits(), w, h, low, high);
        SetParamValue(1, low);
        SetParamValue(2, high - low);
        width = high - low;
    }
    else
    {
        low = static_cast<int>(GetParamValue(1));
        width = static_cast<int>(GetParamValue(2));
    }
    // Row 0's choices follow the input's colour model, which is also kept for Draw.
    m_Params.SetLabel(0, GetChannelList(input->m_nColorModel, TRUE, TRUE));
    m_nLastColorModel = input->m_nColorModel;
    // Start plus width is capped at 255, e.g. start 200 and width 95 give 255.
    const int high = std::min(low + width, 255);
    m_nLevelLow = low;
    m_nLevelHigh = high;

    const bool smooth = GetParamIsTRUE(4);
    BYTE table[256];
    // Exclusion passes 255 to the table builder, otherwise 0.
    tone::HardClipTable(low, high, smooth, GetParamIsTRUE(3) ? 255 : 0, table);
    const int channel = static_cast<int>(GetParamValue(0));
    const bool grey = GetParamIsTRUE(6);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::HardClip(input->GetBits(), out, PixelCount(*input), table, channel, grey, !smooth);
    return 1;
}

void CGraphHardClip::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_clrBox = GetColorSpaceColor(m_nLastColorModel, FALSE);
    DrawWithTitle(*this, u"Clip", nullptr, dc, sx, sy, selectedId, z);
}

void CGraphHardClip::ResetParams()
{
    ResetRows(*this, {{0, 0}, {1, 0}, {2, 255}});
}

int CGraphHardClip::OnParamChanged(int param)
{
    if (param == 5)
    {
        const BOOL automatic = GetParamIsTRUE(5);
        // Rows 1 and 2 are greyed out while automatic mode sets them.
        m_Params.Enable(1, !automatic);
        m_Params.Enable(2, !automatic);
    }
    return 0;
}
