#include "objects/compose/sources/GraphDrawText.h"

#include "imaging/GaussianRecBlur.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <new>

GF_REGISTER_NODE(NODE_DRAWTEXT, CGraphDrawText)

namespace
{
// Longest face name a font takes.
constexpr int kFaceChars = LF_FACESIZE - 1;
} // namespace

namespace
{
// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kDrawTextRows[] = {
    {u"The Text", TYPE_MULTIEDIT, 0, 0, 0},
    {u"Position", TYPE_POSITION, 49, 0, 100, 47},
    {u"Font Size", TYPE_SLIDER, 10, 1, 30},
    {u"Bold", TYPE_CHECKBOX, 0, 0, 1},
    {u"Italics", TYPE_CHECKBOX, 0, 0, 1},
    {u"Default ", TYPE_FONTCOMBO, 0, 0, 1},
    {u"Text Color ", TYPE_COLOR, 65279, 0, 16777215, 9868167},
    {u"Opacity", TYPE_SLIDER, 100, 0, 100},
    {u"Shadow/Glow", TYPE_CHECKBOX, 1, 0, 1},
    {u"Shadow Color ", TYPE_COLOR, 0, 0, 16777215},
    {u"Shadow Blur", TYPE_SLIDER, 5, 0, 10},
    {u"Shadow Offset", TYPE_SLIDER, 5, 0, 10},
};
} // namespace

CGraphDrawText::CGraphDrawText() : CGraphNode(u"Draw Text", u"Draw text line", u"drawtext")
{
    SetCategory(CATEGORY_BUILDINGBLOCK);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 50;
    m_nHeight = 50;
    m_clrBox = 0x483D38;
    m_clrText = 0x828282;
    SetUpdateImmediately();
    AddRows(*this, kDrawTextRows);
}

void CGraphDrawText::ResetParams()
{
    ResetToDefaults(*this, kDrawTextRows, {kRowPosition, kRowBold, kRowItalic, kRowOpacity});
    // Not the declared defaults:
    ResetRows(*this, {{kRowFontSize, 5}, {kRowColor, 0}});
}

void CGraphDrawText::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Text", nullptr, dc, sx, sy, selectedId, z);
}

void CGraphDrawText::RenderGlyphs(const CString& text, const CString& face, int height, int bold, int italic)
{
    LOGFONTW font;
    GetMenuFont(font);
    font.lfHeight = -height;
    font.lfWidth = 0;
    font.lfWeight = bold ? 700 : 400;
    font.lfItalic = italic ? 1 : 0;
    if (face != u"default")
    {
        const int n = std::min(face.GetLength(), kFaceChars);
        for (int i = 0; i < n; ++i)
            font.lfFaceName[i] = face[i];
        font.lfFaceName[n] = 0;
    }
    const RECT measure = {0, 0, 100000, 100000};
    int tw = 0, th = 0;
    _is5_GetTextLineSize2(text, &font, &measure, 32, 4, &tw, &th);
    _is5_SetTextTransparency(1.0);
    if (tw > 0 && th > 0)
    {
        const int b = static_cast<int>(0.2 * height);
        const int pw = tw + 6 * b, ph = th + b;
        // Zoomed in, the glyphs are rendered at the zoomed size: tens of megapixels. The
        // plane is the grey of white text drawn on black, bottom-up: it is drawn straight
        // onto the fresh plane, which comes zeroed.
        m_Glyphs.Create(pw, ph);
        m_Shadow.Free();
        if (!m_Glyphs.IsValid())
            throw std::bad_alloc();
        const RECT box = {0, 0, pw, ph};
        _is5_DrawSmoothTextOnGrey(m_Glyphs.GetData() + static_cast<size_t>(ph - 1) * pw, pw, ph, -ptrdiff_t(pw), text,
                                  &font, 2, &box, 37);
    }
    m_bBold = bold;
    m_bItalic = italic;
    m_strFace = face;
    m_nFontHeight = height;
    m_strText = text;
}

int CGraphDrawText::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    DefaultFullSize(m_Size, m_bmpOutput);
    const CString text = GetParamLabel(kRowText);
    if (text.IsEmpty())
        return 1;
    CString face = GetParamLabel(kRowFace);
    face.Trim();
    face.MakeLower();
    const double W = m_Size.m_nFullWidth, H = m_Size.m_nFullHeight, s = m_Size.m_dScale;
    const int u = static_cast<int>(std::max(5.0, GetParamValue(kRowFontSize) * 0.01 * W * s));
    const int bold = GetParamIsTRUE(kRowBold), italic = GetParamIsTRUE(kRowItalic);
    if (!m_Glyphs.IsValid() || bold != m_bBold || italic != m_bItalic || face != m_strFace || u != m_nFontHeight ||
        text != m_strText)
        RenderGlyphs(text, face, u, bold, italic);
    if (!m_Glyphs.IsValid())
        return 1;

    const int pw = m_Glyphs.GetWidth(), ph = m_Glyphs.GetHeight();
    const int x0 = static_cast<int>(
        (static_cast<int>(GetParamValue(kRowPosition) * 0.01 * W) - static_cast<int>(pw / s) / 2) * s -
        static_cast<int>(W * m_Size.m_dLeft) * s);
    const int y0 = static_cast<int>(
        (static_cast<int>(GetParamSpecial(kRowPosition) * 0.01 * H) - static_cast<int>(ph / s) / 2) * s -
        static_cast<int>(H * m_Size.m_dTop) * s);

    if (GetParamIsTRUE(kRowShadow))
    {
        const double g = GetParamValue(kRowShadowBlur) * 0.1;
        if (!m_Shadow.IsValid() || g != m_dBlur)
        {
            m_Shadow.CopyFrom(&m_Glyphs);
            if (g > 0.1)
                CGaussianRecBlur().BlurPlane(m_Shadow.GetData(), pw, ph, 0.2 * u * g);
            m_dBlur = g;
        }
    }
    else
        m_Shadow.Free();
    const int offset = static_cast<int>(u * GetParamValue(kRowShadowOffset) * 0.1 * 0.09);
    const double o = GetParamValue(kRowOpacity) / 100;
    const COLORREF tc = static_cast<COLORREF>(GetParamValue(kRowColor));
    const COLORREF sc = static_cast<COLORREF>(GetParamValue(kRowShadowColor));
    // Output order B, G, R.
    const double text3[3] = {double(GetBValue(tc)), double(GetGValue(tc)), double(GetRValue(tc))};
    const double shadow3[3] = {double(GetBValue(sc)), double(GetGValue(sc)), double(GetRValue(sc))};
    const bool shadow = m_Shadow.IsValid();

    // Only the glyph rows and columns that land inside the output are visited: zoomed in,
    // the glyphs are far larger than the visible part.
    const int gyBegin = std::max(0, -y0), gyEnd = static_cast<int>(std::min<long long>(ph, static_cast<long long>(h) - y0));
    const int gxBegin = std::max(0, -x0), gxEnd = static_cast<int>(std::min<long long>(pw, static_cast<long long>(w) - x0));
    for (int gy = gyBegin; gy < gyEnd; ++gy)
    {
        const int oyTop = y0 + gy;
        BYTE* row = m_bmpOutput.GetBits() + static_cast<size_t>(h - 1 - oyTop) * w * 4;
        const BYTE* glyphs = m_Glyphs.GetData() + static_cast<size_t>(ph - 1 - gy) * pw;
        const int sy = gy - offset;
        const BYTE* shade =
            shadow && sy >= 0 && sy < ph ? m_Shadow.GetData() + static_cast<size_t>(ph - 1 - sy) * pw : nullptr;
        for (int gx = gxBegin; gx < gxEnd; ++gx)
        {
            const int ox = x0 + gx;
            BYTE* d = row + static_cast<size_t>(ox) * 4;
            double c[3] = {double(d[0]), double(d[1]), double(d[2])};
            const int sx = gx - offset;
            if (shade && sx >= 0 && sx < pw)
            {
                const double as = shade[sx] * o * o / 255;
                for (int k = 0; k < 3; ++k)
                    c[k] = std::min(255.0, c[k] * (1 - as) + shadow3[k] * as);
            }
            const double at = glyphs[gx] * o / 255;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<BYTE>(static_cast<int>(std::min(255.0, c[k] * (1 - at) + text3[k] * at)));
        }
    }
    return 1;
}
