/*
 * Smooths anisotropically with the float image's tensor-driven blur, then stretches the result to
 * 0..255. With the recalc row on, the rows are compared with the copy kept from the last call and
 * the input's CRC goes through NeedsRecompute; unchanged input and rows keep the previous output.
 * The tensor rows pass through TensorSizes, which can scale them with the preview zoom.
 */
#include "objects/adjust/filters/GraphSmooth.h"

#include "imaging/FloatImg.h"
#include "objects/adjust/filters/GraphShockSharp.h"

GF_REGISTER_NODE(NODE_SMOOTH, CGraphSmooth)

namespace
{
constexpr NodeFrame kSmoothFrame{
    .category = CATEGORY_PROCESSING, .box = 0x12A9C7, .text = 0x202020, .flags = NodeFlag::LongProcess};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSmoothRows[] = {
    {u"Strength", TYPE_SLIDER, 50, 0, 100},
    {u"Sharpness", TYPE_SLIDER, 0.3, 0.1, 2},
    {u"Smoothing", TYPE_SLIDER, 1, 0.5, 1},
    {u"Tensor Scale", TYPE_SLIDER, 0, 0, 10},
    {u"Tensor Length", TYPE_SLIDER, 3, 0.5, 10},
    {u"Quality/Speed", TYPE_SLIDER, 80, 0, 200},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
    {u"Recalc only when necessary", TYPE_CHECKBOX, 1, 0, 1},
    {u"Scale with zoom", TYPE_CHECKBOX, 1, 0, 1},
    {u"You need to zoom to 1:1 to see the exact effect on details", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphSmooth::CGraphSmooth()
    : CGraphNode(u"Shock Smoothing",
                 u"Anisotropic Smoothing.<br>This is a VERY long process and on full image it can easily "
                 u"take couple "
                 u"of minutes to finish. It is advised to apply it only on a resized image.",
                 u"shocksmooth")
{
    ApplyFrame(*this, kSmoothFrame);
    AddRows(*this, kSmoothRows);
}

void CGraphSmooth::TensorSizes(double z, double row3, double row4, bool withZoom, float* scale, float* length)
{
    double a = row3, s = row4;
    if (withZoom)
    {
        // At z = 0.5, d = 0.5*0.4 + 0.5 = 0.7, so tensor scale 2 becomes 0.5*2*0.7 = 0.7 and
        // length 3 becomes 1.05. At z = 1 the rows pass unchanged.
        const double d = z == 1 ? 1 : (1 - z) * 0.4 + z;
        a = z * row3 * d;
        s = z * row4 * d;
    }
    *scale = static_cast<float>(a);
    *length = static_cast<float>(s);
    // Only the length has a floor: row 0.5 at z = 0.1 gives 0.1*0.5*0.46 = 0.023, which is raised
    // to 0.05.
    if (*length < 0.05f)
        *length = 0.05f;
}

int CGraphSmooth::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    if (GetParamIsTRUE(kRowRecalc))
    {
        const bool same = m_Params.ValuesEqual(m_LastParams, -1) != 0;
        // The copy is taken after the comparison and before the CRC test, so the next call
        // compares against these rows whether or not this one recomputes.
        m_LastParams.Copy(m_Params);
        if (!NeedsRecompute(*this, *input, &m_dwLastCRC, !same))
            return 1;
    }
    m_bRanBypassed = 0;
    BeginProcess(*this, input);
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    float scale = 0, length = 0;
    TensorSizes(m_Size.m_dScale, GetParamValue(kRowTensorScale), GetParamValue(kRowTensorLength),
                GetParamIsTRUE(kRowScaleWithZoom) != 0, &scale, &length);
    CFloatImg image;
    image.SetFromBGRA(m_bmpOutput.GetBits(), w, h);
    // Strength 50 passes 500 and quality 80 passes 110, while the other numbers are fixed.
    image.BlurAnisotropic(static_cast<float>(GetParamValue(kRowStrength) * 10),
                          static_cast<float>(GetParamValue(kRowSharpness)),
                          static_cast<float>(GetParamValue(kRowSmoothing)), scale, length, 0.8f,
                          static_cast<float>(GetParamValue(kRowQuality) + 30), 1.45f, 0, true);
    // Normalize stretches to the full range, where the shock sharpen clamps instead.
    image.Normalize(0, 255);
    image.ToBGRA(m_bmpOutput.GetBits(), w, h);
    return 1;
}

void CGraphSmooth::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Shock Smooth", nullptr, dc, sx, sy, selectedId, z);
}

void CGraphSmooth::ResetParams()
{
    // The checkboxes keep their state, and the tensor length is set separately.
    ResetToDefaults(*this, kSmoothRows,
                    {kRowStrength, kRowSharpness, kRowSmoothing, kRowTensorScale, kRowQuality});
    // Not the declared default:
    ResetRows(*this, {{kRowTensorLength, 2.9}});
}

int CGraphSmooth::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowReset);
}
