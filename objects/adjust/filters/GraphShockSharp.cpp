/*
 * Sharpens with the float image's shock filter and holds NeedsRecompute, the CRC-based change test
 * shared with other slow objects. Process checks the input and may keep the last output; otherwise
 * it converts the output's pixels to floats, sharpens, clamps to 0..255 and converts back.
 */
#include "objects/adjust/filters/GraphShockSharp.h"

#include "imaging/CRC32fast.h"
#include "imaging/FloatImg.h"

GF_REGISTER_NODE(NODE_SHOCKSHARP, CGraphShockSharp)

bool NeedsRecompute(CGraphNode& node, const CQuickBitmap& input, DWORD* lastCRC, bool paramsChanged)
{
    const int w = input.GetWidth(), h = input.GetHeight();
    // The CRC covers all four bytes of each pixel, alpha included.
    const DWORD crc = CCRC32fast().Compute(input.GetBits(), w * h * 4);
    const CQuickBitmap& out = node.m_bmpOutput;
    const bool recompute = !out.IsValid() || out.GetWidth() != w || out.GetHeight() != h || crc != *lastCRC ||
                           node.m_bRanBypassed || paramsChanged;
    *lastCRC = crc;
    return recompute;
}

namespace
{
constexpr NodeFrame kShockSharpFrame{
    .category = CATEGORY_PROCESSING, .box = 0x12A9C7, .text = 0x202020, .flags = NodeFlag::LongProcess};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kShockSharpRows[] = {
    {u"Recalc only when necessary", TYPE_CHECKBOX, 1, 0, 1},
};
} // namespace

CGraphShockSharp::CGraphShockSharp()
    : CGraphNode(u"Shock Sharpen", u"Anisotropic Sharpenning.", u"shocksharp")
{
    ApplyFrame(*this, kShockSharpFrame);
    AddRows(*this, kShockSharpRows);
}

int CGraphShockSharp::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    if (GetParamIsTRUE(kRowRecalcOnlyWhenNecessary) && !NeedsRecompute(*this, *input, &m_dwLastCRC, false))
        return 1;
    // Cleared so that the next change test is not forced by an earlier bypass.
    m_bRanBypassed = 0;
    BeginProcess(*this, input);
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CFloatImg image;
    // The float image is built from the output's bits, so the filter works on what BeginProcess
    // left there.
    image.SetFromBGRA(m_bmpOutput.GetBits(), w, h);
    image.Sharpen(100, true, 10, 0, 0);
    image.Cut(0, 255);
    image.ToBGRA(m_bmpOutput.GetBits(), w, h);
    return 1;
}

void CGraphShockSharp::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Shock Sharp", nullptr, dc, sx, sy, selectedId, z);
}
