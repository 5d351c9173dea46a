// Text drawn into pixel buffers. Each line is rendered by Cairo as a coverage mask
// (an A8 surface the size of the line's visible box) and then blended into the buffer
// in whatever layout it has. Windows face names go through the drawing layer's
// mapping (Fonts.h) and then Cairo's fontconfig matching.
//
// A line the buffer cuts holds there the bytes of the line drawn whole, while costing
// what it shows: Cairo's glyph cache would rasterise every glyph whole, tens of
// megabytes each for text zoomed far in. Glyphs drawn reduced are filled as outlines.

#include "platform/imagelib/GlyphCachePart.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"

#include "platform/base/LargeBlocks.h"
#include "platform/base/Parallel.h"
#include "platform/base/String.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiTypes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using gf::imagelib::Fail;

namespace
{
thread_local double t_textTransparency = 1.0;

// Cairo makes image surfaces of up to 32767 pixels a side: wider boxes are drawn in
// strips this wide, a multiple of 32 so that every strip's first byte is aligned.
constexpr int kStripWidth = 32736;

enum : UINT
{
    kCenter = 1,
    kRight = 2,
    kVCenter = 4,
    kBottom = 8,
    kSingleLine = 32
};

struct FontSpec
{
    std::string family; // fontconfig family; empty: the default sans-serif face
    int height = 0;     // LOGFONT convention
    bool bold = false;
    bool italic = false;
    bool smooth = true;
};

FontSpec FromLogFont(const LOGFONTW* lf)
{
    FontSpec f;
    if (!lf)
    {
        f.family = gf::MapFaceName(CString());
        return f;
    }
    size_t n = 0; // the face name need not be terminated within its 32 characters
    while (n < LF_FACESIZE && lf->lfFaceName[n])
        ++n;
    f.family = gf::MapFaceName(CString(std::u16string_view(lf->lfFaceName, n)));
    f.height = lf->lfHeight;
    f.bold = lf->lfWeight >= 600;
    f.italic = lf->lfItalic != 0;
    return f;
}

// The face of `face`'s family and style. Cairo resolves a face through fontconfig once,
// for the first font made from it (fontconfig's rules can turn hinting off below a size),
// and makes a face anew once no font in its caches holds it any longer: text would then
// come out hinted or not by what had been drawn before, on whichever thread. So the faces
// are kept, each resolved once; up to a bound, past which all are let go. Called under
// gf::LockText().
cairo_font_face_t* KeptFace(const FontSpec& face)
{
    constexpr size_t kKeptFaces = 256;
    using Key = std::tuple<std::string, bool, bool>;
    static std::map<Key, cairo_font_face_t*> kept;
    const Key key(face.family.empty() ? "sans-serif" : face.family, face.italic, face.bold);
    if (const auto it = kept.find(key); it != kept.end())
        return it->second;
    if (kept.size() >= kKeptFaces)
    {
        for (const auto& [name, f] : kept)
            cairo_font_face_destroy(f);
        kept.clear();
    }
    cairo_font_face_t* f = cairo_toy_font_face_create(
        std::get<0>(key).c_str(), face.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        face.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    return kept.emplace(key, f).first->second;
}

// A Cairo context on a small surface with the font selected and sized. Cairo's fonts
// are shared by every thread (gf::LockText): the context is made, measures and is
// destroyed under that lock, and whoever draws through cr() holds it meanwhile.
class TextContext
{
public:
    // `unhinted`: outlines exactly as designed, so that a reduced drawing shows what the
    // full one would.
    TextContext(const FontSpec& face, cairo_surface_t* target = nullptr, bool unhinted = false)
    {
        const auto lock = gf::LockText();
        m_surface =
            target ? cairo_surface_reference(target) : cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        m_cr = cairo_create(m_surface);
        cairo_set_font_face(m_cr, KeptFace(face));
        cairo_font_options_t* opt = cairo_font_options_create();
        cairo_font_options_set_antialias(opt, face.smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
        if (unhinted)
            cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(m_cr, opt);
        cairo_font_options_destroy(opt);
        double em = 12.0;
        if (face.height < 0)
            em = -double(face.height);
        else if (face.height > 0)
        {
            // A positive height is the cell height: scale the em so that ascent + descent fit.
            cairo_set_font_size(m_cr, 100.0);
            cairo_font_extents_t fe;
            cairo_font_extents(m_cr, &fe);
            em = fe.ascent + fe.descent > 0 ? face.height * 100.0 / (fe.ascent + fe.descent) : face.height;
        }
        cairo_set_font_size(m_cr, em);
        cairo_font_extents(m_cr, &m_fe);
        m_em = em;
    }
    ~TextContext()
    {
        const auto lock = gf::LockText();
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    TextContext(const TextContext&) = delete;
    TextContext& operator=(const TextContext&) = delete;

    cairo_t* cr() const { return m_cr; }
    double Em() const { return m_em; }
    int LineHeight() const { return int(std::ceil(m_fe.ascent + m_fe.descent - 1e-6)); }
    double Ascent() const { return m_fe.ascent; }

    // Width of a line and the offset of its origin from the box's left edge.
    int LineWidth(const std::string& text, double* originX) const
    {
        if (text.empty())
        {
            *originX = 0;
            return 0;
        }
        cairo_text_extents_t te;
        const auto lock = gf::LockText();
        cairo_text_extents(m_cr, text.c_str(), &te);
        const double left = std::min(0.0, te.x_bearing);
        const double right = std::max(te.x_advance, te.x_bearing + te.width);
        *originX = -left;
        return int(std::ceil(right - left - 1e-6));
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    cairo_font_extents_t m_fe;
    double m_em = 12.0;
};

std::vector<std::string> SplitLines(const std::string& text, UINT format)
{
    std::vector<std::string> lines;
    if (format & kSingleLine)
    {
        std::string one;
        for (char c : text)
            if (c != '\n' && c != '\r')
                one += c;
        lines.push_back(one);
        return lines;
    }
    std::string cur;
    for (char c : text)
    {
        if (c == '\r')
            continue;
        if (c == '\n')
        {
            lines.push_back(cur);
            cur.clear();
        }
        else
            cur += c;
    }
    lines.push_back(cur);
    return lines;
}

// Where each line goes: its box (left, top, width, height), visible part and origin.
struct LineLayout
{
    std::string text;
    LONG left, top;
    int lineW;
    double originX;
    RECT visible; // the line's box inside the rectangle and the buffer, in buffer pixels; may be empty
};

// A coordinate of the layout in buffer pixels, rounded down or up.
LONG Scaled(LONG v, double scale, bool up)
{
    if (scale == 1.0)
        return v;
    const double d = up ? std::ceil(v * scale) : std::floor(v * scale);
    return LONG(std::clamp(d, -1e9, 1e9));
}

std::vector<LineLayout> Layout(const TextContext& measure, UINT width, UINT height, const std::string& text,
                               const RECT& rect, UINT format, double scale)
{
    const int lineH = measure.LineHeight();
    std::vector<LineLayout> out;
    const LONG rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    LONG top = rect.top;
    if (format & kSingleLine)
    {
        if (format & kVCenter)
            top = rect.top + (rh - lineH) / 2;
        else if (format & kBottom)
            top = rect.bottom - lineH;
    }
    for (std::string& line : SplitLines(text, format))
    {
        LineLayout l;
        l.lineW = measure.LineWidth(line, &l.originX);
        l.left = rect.left;
        if (format & kCenter)
            l.left = rect.left + (rw - l.lineW) / 2;
        else if (format & kRight)
            l.left = rect.right - l.lineW;
        l.top = top;
        const LONG left = std::max(l.left, rect.left), right = std::min(LONG(l.left + l.lineW), rect.right);
        const LONG upper = std::max(top, rect.top), lower = std::min(LONG(top + lineH), rect.bottom);
        l.visible = RECT{std::max(Scaled(left, scale, false), LONG(0)), std::max(Scaled(upper, scale, false), LONG(0)),
                         std::min(Scaled(right, scale, true), LONG(width)),
                         std::min(Scaled(lower, scale, true), LONG(height))};
        l.text = std::move(line);
        out.push_back(std::move(l));
        top += lineH;
    }
    return out;
}

bool Visible(const RECT& r)
{
    return r.left < r.right && r.top < r.bottom;
}

// Fills the outlines of the glyphs of `text`, set from (x, y) in user space, that reach
// into the w x h surface; the others are never turned into paths (nor their places into
// the path's fixed-point numbers, which a line zoomed far in would overflow).
void FillVisibleOutlines(cairo_t* cr, const std::string& text, double x, double y, int w, int h, bool smooth)
{
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, x, y, text.c_str(), int(text.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return;
    // The glyphs' ink boxes in user space, tested against the surface in device space.
    double left = 0, top = 0, right = w, bottom = h;
    cairo_device_to_user(cr, &left, &top);
    cairo_device_to_user(cr, &right, &bottom);
    std::vector<cairo_glyph_t> shown;
    for (int i = 0; i < count; ++i)
    {
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font, &glyphs[i], 1, &e);
        const double gx = glyphs[i].x + e.x_bearing, gy = glyphs[i].y + e.y_bearing;
        if (e.width > 0 && e.height > 0 && gx < right && gx + e.width > left && gy < bottom && gy + e.height > top)
            shown.push_back(glyphs[i]);
    }
    cairo_glyph_free(glyphs);
    if (shown.empty())
        return;
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    cairo_glyph_path(cr, shown.data(), int(shown.size()));
    cairo_fill(cr);
}

// A line drawn in part takes at most this much memory for the rows of its widest strip
// at a time, where Cairo fills its glyphs as paths.
constexpr int kBandBytes = 16 << 20;

// The point from which cairo_show_text sets the line in the strip of its box that begins
// `x0` columns in, the box's top left being (0, 0): Cairo starts from the current point,
// which it keeps in 24.8 fixed point.
void StripStart(cairo_t* cr, const LineLayout& l, double ascent, int x0, double* x, double* y)
{
    cairo_new_path(cr);
    cairo_move_to(cr, l.originX - double(x0), ascent);
    cairo_get_current_point(cr, x, y);
    cairo_new_path(cr);
}

// Draws the visible part of line `l` into `mask` (its first byte the part's top left) as
// the line drawn whole gives it there. The whole line is drawn in strips of kStripWidth
// columns, each a cairo_show_text of its own, so every strip the part meets is repeated
// with the glyphs placed as in that strip. Up to Cairo's path scale the glyphs come from
// its cache, reproduced by ShowGlyphsPart. Above it Cairo fills the glyphs' outlines, and
// so does this, over bands of the strip's whole width: how Cairo's scan converter treats
// a row depends on every edge in that row, which a band keeps as the whole box has it and
// a cut across the columns would not. False when the glyphs cannot be reproduced; what
// was drawn is then left for the caller to clear.
bool DrawLinePart(const FontSpec& face, const TextContext& measure, const LineLayout& l, unsigned char* mask,
                  int maskStride)
{
    const auto lock = gf::LockText();
    const RECT& v = l.visible;
    const int lineH = measure.LineHeight();
    const int px0 = int(v.left - l.left), px1 = int(v.right - l.left);
    const int py0 = int(v.top - l.top), py1 = int(v.bottom - l.top);
    cairo_scaled_font_t* font = cairo_get_scaled_font(measure.cr());
    const bool paths = measure.Em() > gf::imagelib::kCairoPathScale;
    for (int x0 = 0; x0 < l.lineW; x0 += kStripWidth)
    {
        const int stripW = std::min(kStripWidth, l.lineW - x0);
        const int from = std::max(px0, x0), to = std::min(px1, x0 + stripW);
        if (from >= to)
            continue;
        double sx = 0, sy = 0;
        StripStart(measure.cr(), l, measure.Ascent(), x0, &sx, &sy);
        if (!paths)
        {
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(font, sx, sy, l.text.c_str(), int(l.text.size()), &glyphs, &count,
                                                 nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
                return false;
            const bool drawn = gf::imagelib::ShowGlyphsPart(font, glyphs, count, stripW, lineH, from - x0, py0,
                                                            to - x0, py1, mask + (from - px0), maskStride);
            cairo_glyph_free(glyphs);
            if (!drawn)
                return false;
            continue;
        }
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, stripW);
        const int rows = std::clamp(kBandBytes / stride, 1, py1 - py0);
        std::unique_ptr<unsigned char, decltype(&std::free)> band(
            static_cast<unsigned char*>(gf::CallocBlock(size_t(rows), size_t(stride))), &std::free);
        if (!band)
            return false;
        for (int b0 = py0; b0 < py1; b0 += rows)
        {
            const int b1 = std::min(py1, b0 + rows);
            std::memset(band.get(), 0, size_t(stride) * (b1 - b0));
            cairo_surface_t* surface =
                cairo_image_surface_create_for_data(band.get(), CAIRO_FORMAT_A8, stripW, b1 - b0, stride);
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
            {
                cairo_surface_destroy(surface);
                return false;
            }
            {
                TextContext draw(face, surface);
                cairo_set_source_rgba(draw.cr(), 0, 0, 0, 1);
                cairo_move_to(draw.cr(), sx, sy - b0);
                cairo_show_text(draw.cr(), l.text.c_str());
            }
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
            for (int y = b0; y < b1; ++y)
                std::memcpy(mask + size_t(y - py0) * maskStride + (from - px0),
                            band.get() + size_t(y - b0) * stride + (from - x0), size_t(to - from));
        }
    }
    return true;
}

// Renders the text's coverage and hands every pixel of each visible line box to
// `put(x, y, coverage)`; `box(rect)` is called first for each box. With `rowsAtOnce`, the
// rows of a box are handed out on several threads at once, for a `put` that touches
// nothing but its own row (a large text zoomed in covers tens of megapixels).
template <typename Box, typename Put>
bool RenderText(UINT width, UINT height, const std::string& text, const FontSpec& face, const RECT& rect,
                UINT format, Box&& box, Put&& put, bool rowsAtOnce = false, double scale = 1.0)
{
    TextContext measure(face);
    for (const LineLayout& l : Layout(measure, width, height, text, rect, format, scale))
    {
        const RECT& v = l.visible;
        if (l.lineW <= 0 || !Visible(v))
            continue;
        box(v);
        // The coverage of a line zoomed in runs to tens of megabytes: its block is offered
        // for huge pages before cairo first touches it.
        const int maskW = int(v.right - v.left), maskH = int(v.bottom - v.top);
        const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, maskW);
        std::unique_ptr<unsigned char, decltype(&std::free)> maskBytes(
            maskStride > 0 ? static_cast<unsigned char*>(gf::CallocBlock(size_t(maskH), size_t(maskStride))) : nullptr,
            &std::free);
        if (!maskBytes)
            return false;
        const bool cut = v.left > l.left || v.top > l.top || v.right < l.left + l.lineW ||
                         v.bottom < l.top + measure.LineHeight();
        bool drawn = false;
        if (scale == 1.0 && cut && face.smooth)
        {
            drawn = DrawLinePart(face, measure, l, maskBytes.get(), maskStride);
            if (!drawn)
                std::memset(maskBytes.get(), 0, size_t(maskStride) * maskH);
        }
        if (!drawn)
        {
            // A box wider than a Cairo surface is drawn in strips, each a surface over its
            // own columns of the block. Glyphs from the cache stand on whole pixels, so a
            // strip holds what one surface would.
            for (int x0 = 0; x0 < maskW; x0 += kStripWidth)
            {
                const int stripW = std::min(kStripWidth, maskW - x0);
                cairo_surface_t* mask = cairo_image_surface_create_for_data(maskBytes.get() + x0, CAIRO_FORMAT_A8,
                                                                            stripW, maskH, maskStride);
                if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS)
                {
                    cairo_surface_destroy(mask);
                    return false;
                }
                {
                    const auto lock = gf::LockText();
                    TextContext draw(face, mask, scale != 1.0);
                    cairo_t* cr = draw.cr();
                    cairo_set_source_rgba(cr, 0, 0, 0, 1);
                    const LONG left = v.left + x0;
                    if (scale == 1.0)
                    {
                        cairo_move_to(cr, l.left + l.originX - left, l.top + draw.Ascent() - v.top);
                        cairo_show_text(cr, l.text.c_str());
                    }
                    else
                    {
                        // Reduced, every glyph is filled as an outline: the glyph cache would
                        // stand each on a whole pixel of the reduced plane, several pixels of
                        // the full one.
                        cairo_translate(cr, -double(left), -double(v.top));
                        cairo_scale(cr, scale, scale);
                        FillVisibleOutlines(cr, l.text, l.left + l.originX, l.top + draw.Ascent(), stripW, maskH,
                                            face.smooth);
                    }
                }
                cairo_surface_flush(mask);
                cairo_surface_destroy(mask);
            }
        }
        const unsigned char* data = maskBytes.get();
        const int stride = maskStride;
        auto rows = [&](long long first, long long last)
        {
            for (LONG y = LONG(v.top + first); y < LONG(v.top + last); ++y)
            {
                const unsigned char* m = data + size_t(y - v.top) * stride;
                for (LONG x = v.left; x < v.right; ++x)
                    put(x, y, m[x - v.left]);
            }
        };
        const long long boxRows = v.bottom - v.top;
        if (rowsAtOnce)
            gf::ParallelFor(boxRows, gf::ThreadsFor(double(boxRows) * (v.right - v.left), 1 << 16), rows);
        else
            rows(0, boxRows);
    }
    return true;
}

auto kNoBox = [](const RECT&) {};

// Text on `Channels` interleaved 8-bit channels whose rows lie rowStep bytes apart
// (negative: bottom-up), in the colour `col` (one value per channel).
template <int Channels>
BOOL DrawOnChannels(BYTE* bits, UINT width, UINT height, ptrdiff_t rowStep, const std::string& text,
                    const FontSpec& face, const RECT* rect, UINT format, const BYTE (&col)[Channels],
                    double scale = 1.0)
{
    if (!bits || !rect || uint64_t(rowStep < 0 ? -rowStep : rowStep) < uint64_t(width) * Channels)
        return Fail(IS_ERR_BADPARAM);
    // Below full transparency the line boxes are darkened before the glyphs go on.
    const double keep = std::clamp(t_textTransparency, 0.0, 1.0);
    auto background = [&](const RECT& b)
    {
        if (keep >= 1.0)
            return;
        for (LONG y = b.top; y < b.bottom; ++y)
        {
            BYTE* p = bits + ptrdiff_t(y) * rowStep + ptrdiff_t(b.left) * Channels;
            for (LONG x = b.left; x < b.right; ++x)
                for (int c = 0; c < Channels; ++c, ++p)
                    *p = BYTE(*p * keep + 0.5);
        }
    };
    bool ok = RenderText(width, height, text, face, *rect, format, background,
                         [&](LONG x, LONG y, unsigned cov)
                         {
                             if (!cov)
                                 return;
                             BYTE* p = bits + ptrdiff_t(y) * rowStep + ptrdiff_t(x) * Channels;
                             for (int c = 0; c < Channels; ++c)
                                 p[c] = BYTE((p[c] * (255 - cov) + col[c] * cov + 127) / 255);
                         },
                         /*rowsAtOnce=*/true, scale);
    if (!ok)
        return Fail(IS_ERR_MEM);
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL DrawOnRGB(BYTE* bits, UINT width, UINT height, UINT rowBytes, const std::string& text,
               const FontSpec& face, const RECT* rect, UINT format, COLORREF color)
{
    const BYTE col[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    return DrawOnChannels<3>(bits, width, height, ptrdiff_t(rowBytes), text, face, rect, format, col);
}

// White on one grey channel: what each channel of DrawOnRGB gives for white.
BOOL DrawOnGrey(BYTE* bits, UINT width, UINT height, ptrdiff_t rowStep, const std::string& text,
                const FontSpec& face, const RECT* rect, UINT format, double scale)
{
    const BYTE white[1] = {255};
    return DrawOnChannels<1>(bits, width, height, rowStep, text, face, rect, format, white, scale);
}

FontSpec FromFace(const char* face, int fontHeight, UINT weight)
{
    FontSpec f;
    f.family = gf::MapFaceName(CString::FromUtf8(face ? face : ""));
    f.height = fontHeight;
    f.bold = weight >= 600;
    return f;
}

std::string Narrow(LPCWSTR text)
{
    return text ? gf::Utf16ToUtf8(std::u16string_view(text)) : std::string();
}
} // namespace

void _is5_SetTextTransparency(double transparency)
{
    t_textTransparency = transparency;
    _is5_SetLastError(IS_ERR_OK);
}

BOOL _is5_GetTextLineSize2(const char* utf8Text, const LOGFONTW* font, const RECT* /*rect*/, UINT /*format*/,
                           int /*quality*/, int* width, int* height)
{
    if (!utf8Text || !width || !height)
        return Fail(IS_ERR_BADPARAM);
    TextContext measure(FromLogFont(font));
    std::string line;
    for (const char* p = utf8Text; *p; ++p)
        if (*p != '\n' && *p != '\r')
            line += *p;
    double ox;
    *width = measure.LineWidth(line, &ox);
    *height = *width > 0 ? measure.LineHeight() : 0;
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL _is5_GetTextLineSize2(LPCWSTR text, const LOGFONTW* font, const RECT* rect, UINT format, int quality,
                           int* width, int* height)
{
    if (!text)
        return Fail(IS_ERR_BADPARAM);
    return _is5_GetTextLineSize2(Narrow(text).c_str(), font, rect, format, quality, width, height);
}

BOOL _is5_DrawSmoothTextOnRGB2(BYTE* bits, UINT width, UINT height, UINT rowBytes, const char* utf8Text,
                               const LOGFONTW* font, int smoothing, const RECT* rect, UINT format,
                               COLORREF color, UINT /*flags*/)
{
    if (!utf8Text)
        return Fail(IS_ERR_BADPARAM);
    FontSpec face = FromLogFont(font);
    face.smooth = smoothing != 0;
    return DrawOnRGB(bits, width, height, rowBytes, utf8Text, face, rect, format, color);
}

BOOL _is5_DrawSmoothTextOnRGB2(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text,
                               const LOGFONTW* font, int smoothing, const RECT* rect, UINT format,
                               COLORREF color, UINT flags)
{
    if (!text)
        return Fail(IS_ERR_BADPARAM);
    return _is5_DrawSmoothTextOnRGB2(bits, width, height, rowBytes, Narrow(text).c_str(), font, smoothing,
                                     rect, format, color, flags);
}

BOOL _is5_DrawSmoothTextOnGrey(BYTE* bits, UINT width, UINT height, ptrdiff_t rowStep, LPCWSTR text,
                               const LOGFONTW* font, int smoothing, const RECT* rect, UINT format, double scale)
{
    if (!text || !(scale > 0 && scale <= 1))
        return Fail(IS_ERR_BADPARAM);
    FontSpec face = FromLogFont(font);
    face.smooth = smoothing != 0;
    return DrawOnGrey(bits, width, height, rowStep, Narrow(text), face, rect, format, scale);
}

BOOL _is5_DrawTextOnRGB(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text, const char* face,
                        int fontHeight, const RECT* rect, UINT weight, UINT format, COLORREF color)
{
    if (!text)
        return Fail(IS_ERR_BADPARAM);
    return DrawOnRGB(bits, width, height, rowBytes, Narrow(text), FromFace(face, fontHeight, weight), rect,
                     format, color);
}

BOOL _is5_DrawTextOn8Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text, const char* face,
                         int fontHeight, const RECT* rect, UINT weight, UINT format, BYTE index,
                         const RGBQUAD* palette, UINT colors)
{
    if (!bits || !text || !rect || rowBytes < width)
        return Fail(IS_ERR_BADPARAM);
    HISCOLORMATCHER m =
        palette && colors > 0 && colors <= 256 ? _is5_CreateColorMatcher(palette, colors) : nullptr;
    const bool blend = m && index < colors;
    bool ok = RenderText(
        width, height, Narrow(text), FromFace(face, fontHeight, weight), *rect, format, kNoBox,
        [&](LONG x, LONG y, unsigned cov)
        {
            BYTE* p = bits + size_t(y) * rowBytes + x;
            if (cov >= 255 || (!blend && cov >= 128))
                *p = index;
            else if (blend && cov > 0 && *p < colors)
            {
                const RGBQUAD& a = palette[*p];
                const RGBQUAD& b = palette[index];
                auto mix = [cov](BYTE u, BYTE v) { return BYTE((u * (255 - cov) + v * cov + 127) / 255); };
                *p = BYTE(_is5_FindClosestColor(m, mix(a.rgbRed, b.rgbRed), mix(a.rgbGreen, b.rgbGreen),
                                                mix(a.rgbBlue, b.rgbBlue)));
            }
        });
    if (m)
        _is5_DestroyColorMatcher(m);
    if (!ok)
        return Fail(IS_ERR_MEM);
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}

BOOL _is5_DrawTextOn1Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text, const char* face,
                         int fontHeight, const RECT* rect, UINT weight, UINT format, BYTE index)
{
    if (!bits || !text || !rect || rowBytes < (width + 7) / 8)
        return Fail(IS_ERR_BADPARAM);
    bool ok =
        RenderText(width, height, Narrow(text), FromFace(face, fontHeight, weight), *rect, format, kNoBox,
                   [&](LONG x, LONG y, unsigned cov)
                   {
                       if (cov < 128)
                           return;
                       BYTE* p = bits + size_t(y) * rowBytes + (x >> 3);
                       const BYTE bit = BYTE(0x80 >> (x & 7));
                       *p = index ? BYTE(*p | bit) : BYTE(*p & ~bit);
                   });
    if (!ok)
        return Fail(IS_ERR_MEM);
    _is5_SetLastError(IS_ERR_OK);
    return TRUE;
}
