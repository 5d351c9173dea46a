/*
 * Applies a levels adjustment: input black and white points, gamma, and output black and white
 * points, to all RGB channels or to one of them. Process fills m_Lut only for the chosen
 * channel(s) and narrows its three 256-entry tables to bytes. It then runs one table lookup per
 * byte. Process also records the histogram levels, the input's colour model for Draw, and the
 * histogram icon state. OnSizeInfo sets m_bFullSize, which decides whether the icon is refreshed.
 * Row 8's button either resets every row or resets only the gamma.
 */
#include "objects/adjust/GraphLevels.h"

#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_LEVELS, CGraphLevels);

CGraphLevels::CGraphLevels()
    : CGraphNode(u"Levels", u"Adjusts and Manipulates the tonal range of an image using Histogram view.",
                 u"Levels")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 100;
    m_nHeight = 70;
    SetUpdateImmediately();
    SetWritesOverInput(); // one table lookup per byte, read before written
    m_bHistogramOfInput = 1;
    AddParameter(u"RGB Channels|Red Channel|Green Channel|Blue Channel", 0, 0, 3, TYPE_COMBO);
    AddParameter(u"Input Levels", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Shadow", 0, 0, 255, TYPE_SLIDER);
    // The special value is where the parameter editor keeps its gamma slider (0..10).
    AddParameter(u"Midtones (Gamma)", 1, 0.1, 10, TYPE_GAMMASLIDER);
    AddParameter(u"Highlights", 255, 0, 255, TYPE_SLIDER);
    AddParameter(u"Output Levels", 0, 0, 1, TYPE_LABEL);
    AddParameter(u"Shadow", 0, 0, 255, TYPE_SLIDER);
    AddParameter(u"Highlights", 255, 0, 255, TYPE_SLIDER);
    AddParameter(u"Reset All|Reset Gamma", 0, 0, 2, TYPE_PUSHBUTTON);
}

int CGraphLevels::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    m_nLevelLow = static_cast<int>(GetParamValue(2));
    m_nLevelHigh = static_cast<int>(GetParamValue(4));
    // The gamma row's special value (0..10) is rescaled to a 0..255 level; a special value of 1
    // gives 25.
    m_nLevelMid = static_cast<int>(GetParamSpecial(3) * 0.1 * 255);
    // Special values below about 0.04 truncate to 0, so the level is held at 1 or above.
    if (m_nLevelMid == 0)
        m_nLevelMid = 1;
    m_bHistogramOfInput = 1;
    m_nLastColorModel = input->m_nColorModel;
    // The combo value picks the channel: 0 means all three, and 1, 2 and 3 mean red, green and
    // blue. The adapted value drives both the histogram and the tables below.
    const int channel = AdaptChannelChoice(*this, 0, input);
    m_nHistoChannel = channel;
    // The icon histogram is refreshed only when the last size broadcast was not full size.
    if (!m_bFullSize)
        ShowHistogramIcon(*this, input);

    const int inBlack = static_cast<int>(GetParamValue(2)), inWhite = static_cast<int>(GetParamValue(4));
    const int outBlack = static_cast<int>(GetParamValue(6)), outWhite = static_cast<int>(GetParamValue(7));
    const double gamma = GetParamValue(3);
    // Reset comes first, so channels the choice leaves out keep the reset table rather than the
    // levels from an earlier run.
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
    // The tables are built before the output buffer is begun; if that fails, nothing is written.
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
    // A non-RGB input recolours the face with its colour-space colour, and dark text is used for
    // contrast.
    if (m_nLastColorModel != COLORMODEL_RGB)
    {
        m_clrBox = GetColorSpaceColor(m_nLastColorModel, FALSE);
        m_clrText = 0x202020;
    }
    DrawIconFace(*this, dc, sx, sy, selectedId, z);
}

void CGraphLevels::ResetParams()
{
    // Each pair is a row and its default; row 3 (gamma) returns to 1 and both white points to 255.
    ResetRows(*this, {{0, 0}, {2, 0}, {3, 1}, {4, 255}, {6, 0}, {7, 255}});
}

int CGraphLevels::OnButton(int param, int subButton)
{
    // Row 8 is the reset button. Sub-button 1 resets every row; any other sub-button puts the
    // gamma back to 1.
    if (param == 8)
    {
        if (subButton == 1)
            ResetParams();
        else
            SetParamValue(3, 1);
    }
    return 1;
}

int CGraphLevels::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double, double,
                             double, double, double)
{
    // Only the full-size flag is kept; the scale and offset arguments are ignored, and 0 is always
    // returned.
    m_bFullSize = IsFullSizeBroadcast(refWidth, refHeight, imageWidth, imageHeight);
    return 0;
}
