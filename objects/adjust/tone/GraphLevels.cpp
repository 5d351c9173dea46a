#include "objects/adjust/tone/GraphLevels.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_LEVELS, CGraphLevels);

namespace
{
// Writes over its input: one table lookup per byte, read before written.
constexpr NodeFrame kLevelsFrame{.category = CATEGORY_PROCESSING,
                                 .height = 70,
                                 .flags = NodeFlag::UpdateImmediately | NodeFlag::WritesOverInput |
                                          NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kLevelsRows[] = {
    {u"RGB Channels|Red Channel|Green Channel|Blue Channel", TYPE_COMBO, 0, 0, 3},
    {u"Input Levels", TYPE_LABEL, 0, 0, 1},
    {u"Shadow", TYPE_SLIDER, 0, 0, 255},
    // The special value is where the parameter editor keeps its gamma slider (0..10).
    {u"Midtones (Gamma)", TYPE_GAMMASLIDER, 1, CGraphLevels::kMinGamma, 10},
    {u"Highlights", TYPE_SLIDER, 255, 0, 255},
    {u"Output Levels", TYPE_LABEL, 0, 0, 1},
    {u"Shadow", TYPE_SLIDER, 0, 0, 255},
    {u"Highlights", TYPE_SLIDER, 255, 0, 255},
    {u"Reset All|Reset Gamma", TYPE_PUSHBUTTON, 0, 0, 2},
};
} // namespace

CGraphLevels::CGraphLevels()
    : CGraphNode(u"Levels", u"Adjusts and Manipulates the tonal range of an image using Histogram view.",
                 u"Levels")
{
    ApplyFrame(*this, kLevelsFrame);
    AddRows(*this, kLevelsRows);
}

int CGraphLevels::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    m_nLevelLow = static_cast<int>(GetParamValue(kRowShadow));
    m_nLevelHigh = static_cast<int>(GetParamValue(kRowHighlights));
    // The editor keeps its gamma slider at 0 to 10; a special set past that by other means
    // (a recalled or bound value) is held there too.
    const double slider = GetParamSpecial(kRowMidtonesGamma);
    m_nLevelMid = static_cast<int>((std::isnan(slider) ? 0.0 : std::clamp(slider, 0.0, 10.0)) * 0.1 * 255);
    if (m_nLevelMid == 0)
        m_nLevelMid = 1;
    m_bHistogramOfInput = 1;
    m_nLastColorModel = input->m_nColorModel;
    const int channel = AdaptChannelChoice(*this, 0, input);
    m_nHistoChannel = channel;
    if (!m_bFullSize)
        ShowHistogramIcon(*this, input);

    const int inBlack = static_cast<int>(GetParamValue(kRowShadow)),
              inWhite = static_cast<int>(GetParamValue(kRowHighlights));
    const int outBlack = static_cast<int>(GetParamValue(kRowShadow2)),
              outWhite = static_cast<int>(GetParamValue(kRowHighlights2));
    // A stored gamma between 0 and the row's minimum is taken as the minimum: 1 / gamma
    // stays finite. A gamma of exactly 0 keeps its meaning of no power at all.
    double gamma = GetParamValue(kRowMidtonesGamma);
    if (gamma > 0 && gamma < kMinGamma)
        gamma = kMinGamma;
    m_Lut.Reset();
    if (channel == 0 || channel == 1)
        m_Lut.SetRedLevels(inBlack, inWhite, outBlack, outWhite, gamma);
    if (channel == 0 || channel == 2)
        m_Lut.SetGreenLevels(inBlack, inWhite, outBlack, outWhite, gamma);
    if (channel == 0 || channel == 3)
        m_Lut.SetBlueLevels(inBlack, inWhite, outBlack, outWhite, gamma);
    tone::ChannelTables t;
    for (int i = 0; i < 256; ++i)
    {
        t.red[i] = static_cast<BYTE>(m_Lut.m_pRed[i]);
        t.green[i] = static_cast<BYTE>(m_Lut.m_pGreen[i]);
        t.blue[i] = static_cast<BYTE>(m_Lut.m_pBlue[i]);
    }
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::ApplyChannelTables(input->GetBits(), out, PixelCount(*input), t);
    return 1;
}

void CGraphLevels::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_clrBox = 0x483D38;
    m_clrText = 0x828282;
    if (m_nLastColorModel != COLORMODEL_RGB)
    {
        m_clrBox = GetColorSpaceColor(m_nLastColorModel, FALSE);
        m_clrText = 0x202020;
    }
    DrawIconFace(*this, dc, sx, sy, selectedId, z);
}

void CGraphLevels::ResetParams()
{
    ResetToDefaults(
        *this, kLevelsRows,
        {kRowRGBChannels, kRowShadow, kRowMidtonesGamma, kRowHighlights, kRowShadow2, kRowHighlights2});
}

int CGraphLevels::OnButton(int param, int subButton)
{
    if (param == 8)
    {
        if (subButton == 1)
            ResetParams();
        else
            SetParamValue(kRowMidtonesGamma, 1);
    }
    return 1;
}

int CGraphLevels::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double, double,
                             double, double, double)
{
    m_bFullSize = IsFullSizeBroadcast(refWidth, refHeight, imageWidth, imageHeight);
    return 0;
}
