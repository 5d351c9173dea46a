#include "objects/compose/sources/GraphDrawText.h"

#include "imaging/GaussianRecBlur.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

GF_REGISTER_NODE(NODE_DRAWTEXT, CGraphDrawText)

namespace
{
// Longest face name a font takes.
constexpr int kFaceChars = LF_FACESIZE - 1;

// How far beyond the part of the shadow the output reads its blur must run, in sigmas.
// The recursive Gaussian treats a plane's edge as if the edge pixel went on for ever:
// where the plane is cut inside the line, that error dies away with the filter's tail,
// below double rounding after kExactReach sigmas (so the bytes are those of the whole
// line blurred; eight were enough in every case tried) and to about a tenth of a level
// after kNearReach (the bytes then at most one level off).
constexpr double kExactReach = 16;
constexpr double kNearReach = 4;

// Rectangles of the plane in 64 bits: placements zoomed in run far beyond the output.
struct Span
{
    long long left = 0, top = 0, right = 0, bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
    long long Width() const { return right - left; }
    long long Height() const { return bottom - top; }
    long long Area() const { return Empty() ? 0 : Width() * Height(); }
    Span Cut(const Span& o) const
    {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    Span Bound(const Span& o) const
    {
        if (o.Empty())
            return *this;
        if (Empty())
            return o;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    Span Grown(long long d) const { return {left - d, top - d, right + d, bottom + d}; }
    Span Moved(long long d) const { return {left + d, top + d, right + d, bottom + d}; }
    bool Within(const RECT& r) const { return left >= r.left && top >= r.top && right <= r.right && bottom <= r.bottom; }
    // Only for spans cut to the plane, whose sides are ints.
    RECT Rect() const { return {LONG(left), LONG(top), LONG(right), LONG(bottom)}; }
};

long long Reach(double sigma, double sigmas)
{
    return sigma > 0 ? static_cast<long long>(std::ceil(sigmas * sigma)) + 3 : 0;
}

// The least reduction f that brings a w x h plane to `budget` pixels.
int Reduction(long long w, long long h, long long budget)
{
    auto cells = [&](long long f) { return ((w + f - 1) / f) * ((h + f - 1) / f); };
    long long f = std::max(2LL, static_cast<long long>(std::sqrt(double(w) * double(h) / double(budget))));
    while (cells(f) > budget)
        ++f;
    return static_cast<int>(f);
}
} // namespace

long long CGraphDrawText::s_nPlanePixels = 16LL << 20;

namespace
{
constexpr NodeFrame kDrawTextFrame{
    .category = CATEGORY_BUILDINGBLOCK, .width = 50, .flags = NodeFlag::UpdateImmediately};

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
    ApplyFrame(*this, kDrawTextFrame);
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

void CGraphDrawText::MakeFont(LOGFONTW& font) const
{
    GetMenuFont(font);
    font.lfHeight = -m_nFontHeight;
    font.lfWidth = 0;
    font.lfWeight = m_bBold ? 700 : 400;
    font.lfItalic = m_bItalic ? 1 : 0;
    if (m_strFace != u"default")
    {
        const int n = std::min(m_strFace.GetLength(), kFaceChars);
        for (int i = 0; i < n; ++i)
            font.lfFaceName[i] = m_strFace[i];
        font.lfFaceName[n] = 0;
    }
}

void CGraphDrawText::MeasureLine(const CString& text, const CString& face, int height, int bold, int italic)
{
    m_bBold = bold;
    m_bItalic = italic;
    m_strFace = face;
    m_nFontHeight = height;
    m_strText = text;
    m_Glyphs.Free();
    m_Shadow.Free();
    m_nPlaneWidth = m_nPlaneHeight = 0;
    LOGFONTW font;
    MakeFont(font);
    const RECT measure = {0, 0, 100000, 100000};
    int tw = 0, th = 0;
    _is5_GetTextLineSize2(text, &font, &measure, 32, 4, &tw, &th);
    _is5_SetTextTransparency(1.0);
    if (tw > 0 && th > 0)
    {
        const int b = static_cast<int>(0.2 * height);
        m_nPlaneWidth = tw + 6 * b;
        m_nPlaneHeight = th + b;
    }
}

void CGraphDrawText::RenderGlyphs(const RECT& part)
{
    // The plane is the grey of white text drawn on black, bottom-up: it is drawn straight
    // onto the fresh plane, which comes zeroed. The line is laid out in the whole plane's
    // rectangle, moved so that the part's top left falls on the plane's.
    m_Glyphs.Create(part.right - part.left, part.bottom - part.top);
    m_rcGlyphs = part;
    DrawPlanePart(m_Glyphs, part, 1.0);
}

void CGraphDrawText::DrawPlanePart(CQuickBitmap8& into, const RECT& part, double scale) const
{
    const int w = into.GetWidth(), h = into.GetHeight();
    LOGFONTW font;
    MakeFont(font);
    _is5_SetTextTransparency(1.0);
    const RECT box = {-part.left, -part.top, m_nPlaneWidth - part.left, m_nPlaneHeight - part.top};
    _is5_DrawSmoothTextOnGrey(into.GetData() + static_cast<size_t>(h - 1) * w, w, h, -ptrdiff_t(w), m_strText, &font,
                              2, &box, 37, scale);
}

void CGraphDrawText::MakeShadow(const RECT& source, const RECT& needed, int reduction, double g)
{
    const double sigma = 0.2 * m_nFontHeight * g;
    m_dBlur = g;
    m_nShadowReduction = reduction;
    if (reduction == 1)
    {
        // A blurred copy of the glyph plane, which holds the source.
        m_Shadow.CopyFrom(&m_Glyphs);
        if (g > 0.1)
            CGaussianRecBlur().BlurPlane(m_Shadow.GetData(), m_Glyphs.GetWidth(), m_Glyphs.GetHeight(), sigma);
        m_rcShadow = m_rcShadowSource = m_rcGlyphs;
        return;
    }
    // The source drawn reduced (each cell the coverage of f x f plane pixels, the first at
    // the source's top left), blurred there as the full plane would be, and read back
    // bilinearly for the part needed, cut into bytes as the full blur's last pass cuts them.
    const int f = reduction;
    const int sw = source.right - source.left, sh = source.bottom - source.top;
    const int rw = (sw + f - 1) / f, rh = (sh + f - 1) / f;
    CQuickBitmap8 small;
    small.Create(rw, rh);
    DrawPlanePart(small, source, 1.0 / f);
    std::vector<float> cells(static_cast<size_t>(rw) * rh);
    CGaussianRecBlur().BlurReducedPlane(small.GetData(), rw, rh, g > 0.1 ? sigma : 0, f, cells.data());

    const int nw = needed.right - needed.left, nh = needed.bottom - needed.top;
    m_Shadow.Create(nw, nh);
    m_rcShadow = needed;
    m_rcShadowSource = source;
    // Cell c's centre lies at plane pixel source + (c + 0.5) f - 0.5.
    auto cell = [f](long long p, int count, int& c0, double& t)
    {
        const double c = (static_cast<double>(p) + 0.5) / f - 0.5;
        const double clamped = std::clamp(c, 0.0, double(count - 1));
        c0 = std::min(static_cast<int>(clamped), count - 1);
        t = clamped - c0;
    };
    std::vector<int> cx0(nw);
    std::vector<double> tx(nw);
    for (int x = 0; x < nw; ++x)
        cell(needed.left + x - source.left, rw, cx0[x], tx[x]);
    for (int y = 0; y < nh; ++y)
    {
        int cy0 = 0;
        double ty = 0;
        cell(needed.top + y - source.top, rh, cy0, ty);
        const int cy1 = std::min(cy0 + 1, rh - 1);
        const float* r0 = cells.data() + static_cast<size_t>(rh - 1 - cy0) * rw; // rows bottom-up
        const float* r1 = cells.data() + static_cast<size_t>(rh - 1 - cy1) * rw;
        BYTE* out = m_Shadow.GetData() + static_cast<size_t>(nh - 1 - y) * nw;
        for (int x = 0; x < nw; ++x)
        {
            const int c0 = cx0[x], c1 = std::min(c0 + 1, rw - 1);
            const double top = r0[c0] + (r0[c1] - r0[c0]) * tx[x];
            const double bottom = r1[c0] + (r1[c1] - r1[c0]) * tx[x];
            const double v = top + (bottom - top) * ty;
            out[x] = v >= 255 ? 255 : v > 0 ? static_cast<BYTE>(v) : 0;
        }
    }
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
    if (bold != m_bBold || italic != m_bItalic || face != m_strFace || u != m_nFontHeight || text != m_strText)
        MeasureLine(text, face, u, bold, italic);
    const int pw = m_nPlaneWidth, ph = m_nPlaneHeight;
    if (pw <= 0 || ph <= 0)
        return 1;

    const int x0 = static_cast<int>(
        (static_cast<int>(GetParamValue(kRowPosition) * 0.01 * W) - static_cast<int>(pw / s) / 2) * s -
        static_cast<int>(W * m_Size.m_dLeft) * s);
    const int y0 = static_cast<int>(
        (static_cast<int>(GetParamSpecial(kRowPosition) * 0.01 * H) - static_cast<int>(ph / s) / 2) * s -
        static_cast<int>(H * m_Size.m_dTop) * s);

    // The part of the plane that lands inside the output; nothing else is drawn.
    const Span plane{0, 0, pw, ph};
    const Span shown = plane.Cut({-static_cast<long long>(x0), -static_cast<long long>(y0),
                                  static_cast<long long>(w) - x0, static_cast<long long>(h) - y0});
    const bool shadowOn = GetParamIsTRUE(kRowShadow);
    if (!shadowOn)
        m_Shadow.Free();
    if (shown.Empty())
        return 1;
    const double g = GetParamValue(kRowShadowBlur) * 0.1;
    const int offset = static_cast<int>(u * GetParamValue(kRowShadowOffset) * 0.1 * 0.09);

    // The part of the shadow plane the output reads, and what its blur reaches: far enough
    // for the bytes of the whole line when the planes stay within the budget, else for
    // less than a level, on a reduced copy when even that is too large.
    Span needed, source;
    int reduction = 1;
    if (shadowOn)
    {
        const double sigma = g > 0.1 ? 0.2 * u * g : 0;
        const long long budget = std::max(s_nPlanePixels, 4LL * w * h);
        needed = plane.Cut(shown.Moved(-offset));
        if (!needed.Empty())
        {
            source = plane.Cut(needed.Grown(Reach(sigma, kExactReach)));
            if (shown.Bound(source).Area() > budget)
            {
                source = plane.Cut(needed.Grown(Reach(sigma, kNearReach)));
                if (shown.Bound(source).Area() > budget)
                    reduction = Reduction(source.Width(), source.Height(), std::max(1LL, budget / 4));
            }
        }
    }
    const Span glyphs = reduction == 1 ? shown.Bound(source) : shown;
    if (!m_Glyphs.IsValid() || !glyphs.Within(m_rcGlyphs))
        RenderGlyphs(glyphs.Rect());
    if (!needed.Empty() &&
        (!m_Shadow.IsValid() || g != m_dBlur || reduction != m_nShadowReduction || !source.Within(m_rcShadowSource) ||
         !needed.Within(m_rcShadow)))
        MakeShadow(source.Rect(), needed.Rect(), reduction, g);

    const double o = GetParamValue(kRowOpacity) / 100;
    const COLORREF tc = static_cast<COLORREF>(GetParamValue(kRowColor));
    const COLORREF sc = static_cast<COLORREF>(GetParamValue(kRowShadowColor));
    // Output order B, G, R.
    const double text3[3] = {double(GetBValue(tc)), double(GetGValue(tc)), double(GetRValue(tc))};
    const double shadow3[3] = {double(GetBValue(sc)), double(GetGValue(sc)), double(GetRValue(sc))};
    const bool shadow = !needed.Empty() && m_Shadow.IsValid();

    // Plane pixel (gx, gy) lands on output pixel (x0 + gx, y0 + gy) and reads the shadow
    // at (gx - N, gy - N) when that lies inside the plane; the shadow plane holds every
    // such pixel.
    const RECT& gr = m_rcGlyphs;
    const RECT& sr = m_rcShadow;
    const int gw = m_Glyphs.GetWidth(), gh = m_Glyphs.GetHeight();
    const int sw = m_Shadow.GetWidth(), sh = m_Shadow.GetHeight();
    for (int gy = static_cast<int>(shown.top); gy < shown.bottom; ++gy)
    {
        const int oyTop = y0 + gy;
        BYTE* row = m_bmpOutput.GetBits() + static_cast<size_t>(h - 1 - oyTop) * w * 4;
        const BYTE* glyphRow = m_Glyphs.GetData() + static_cast<size_t>(gh - 1 - (gy - gr.top)) * gw;
        const int sy = gy - offset;
        const BYTE* shadeRow = shadow && sy >= sr.top && sy < sr.bottom
                                   ? m_Shadow.GetData() + static_cast<size_t>(sh - 1 - (sy - sr.top)) * sw
                                   : nullptr;
        for (int gx = static_cast<int>(shown.left); gx < shown.right; ++gx)
        {
            const int ox = x0 + gx;
            BYTE* d = row + static_cast<size_t>(ox) * 4;
            double c[3] = {double(d[0]), double(d[1]), double(d[2])};
            const int sx = gx - offset;
            if (shadeRow && sx >= sr.left && sx < sr.right)
            {
                const double as = shadeRow[sx - sr.left] * o * o / 255;
                for (int k = 0; k < 3; ++k)
                    c[k] = std::min(255.0, c[k] * (1 - as) + shadow3[k] * as);
            }
            const double at = glyphRow[gx - gr.left] * o / 255;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<BYTE>(static_cast<int>(std::min(255.0, c[k] * (1 - at) + text3[k] * at)));
        }
    }
    return 1;
}
