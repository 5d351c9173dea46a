// Cairo 1.16's image backend draws a glyph from its cache: FreeType loads the glyph at the
// font's scale with the load flags Cairo derived from the font options and fontconfig,
// FT_Render_Glyph rasterises the whole outline into an image the size of its control box
// widened to whole pixels, and the compositor sets that image down at the glyph's place
// rounded to whole pixels. Several glyphs are added up in a mask first when their boxes
// overlap, and are otherwise laid over each other. Everything here repeats those steps
// with FreeType's smooth rasteriser run in direct mode, clipped to the part asked for:
// the rasteriser accumulates each cell from the outline alone, so the coverage of a
// pixel inside the clip is the byte the whole image holds there.

#include "platform/imagelib/GlyphCachePart.h"

#include "platform/gdi/Fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Cairo's 24.8 fixed point: the nearest 1/256, halves to even.
int32_t ToFixed(double d)
{
    return static_cast<int32_t>(std::nearbyint(d * 256.0));
}

int FixedFloor(int32_t f)
{
    return f >> 8;
}

int FixedCeil(int32_t f)
{
    return -((-f) >> 8);
}

// Cairo's rounding of a glyph's place to whole pixels.
int RoundPlace(double d)
{
    return static_cast<int>(std::floor(d + 0.5));
}

// pixman's product of two 8-bit values over 255, rounded.
unsigned Mul255(unsigned a, unsigned b)
{
    const unsigned t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

struct Rect
{
    int left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
    Rect Meet(const Rect& o) const
    {
        return Rect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                    std::min(bottom, o.bottom)};
    }
};

// A FreeType library and face of our own over the file Cairo's face comes from: Cairo's
// FT_Face is shared with every thread that draws text.
class OwnFace
{
public:
    ~OwnFace()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    bool Open(const std::string& path, FT_Long index)
    {
        return FT_Init_FreeType(&m_library) == 0 && FT_New_Face(m_library, path.c_str(), index, &m_face) == 0;
    }
    FT_Library Library() const { return m_library; }
    FT_Face Face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The file and face index behind a Cairo scaled font.
bool CairoFaceFile(cairo_scaled_font_t* font, std::string& path, FT_Long& index)
{
    if (cairo_scaled_font_get_type(font) != CAIRO_FONT_TYPE_FT)
        return false;
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (!face)
        return false;
    const bool named = face->stream && face->stream->pathname.pointer;
    if (named)
    {
        path = static_cast<const char*>(face->stream->pathname.pointer);
        index = face->face_index;
    }
    cairo_ft_scaled_font_unlock_face(font);
    return named;
}

// How Cairo sizes its face for a scale: the character size from the scale's basis
// factors, and a transform of the scale over those factors. Computed in doubles the
// transform need not come to exactly one (1 / 3098 * 3098 does not), and truncated to
// 16.16 it then shrinks the outlines by a 65536th; it is repeated here as it is done.
struct Sizing
{
    FT_F26Dot6 size;
    FT_Matrix shape;
};

Sizing CairoSizing(double scale)
{
    // A scale matrix without shear: its major factor is the scale itself (the length of
    // its first column), its minor one the determinant over that.
    const double major = std::abs(scale);
    const double minor = major != 0 ? scale * scale / major : 0.0;
    const double xScale = std::max(major, 1.0), yScale = std::max(minor, 1.0);
    const double xx = 1.0 / xScale * scale, yy = 1.0 / yScale * scale;
    return Sizing{FT_F26Dot6(xScale * 64.0 + .5), FT_Matrix{FT_Fixed(xx * 65536.0), 0, 0, FT_Fixed(yy * 65536.0)}};
}

// A size of the face set as Cairo sets it, made current with its transform.
bool UseSizing(FT_Face face, FT_Size size, const Sizing& sizing)
{
    if (FT_Activate_Size(size) != 0)
        return false;
    FT_Matrix shape = sizing.shape;
    FT_Set_Transform(face, &shape, nullptr);
    return true;
}

// How the glyphs are loaded: FreeType's load flags and Cairo's synthetic bold.
struct Loading
{
    FT_Int32 flags;
    bool embolden;
};

bool operator==(const Loading& a, const Loading& b)
{
    return a.flags == b.flags && a.embolden == b.embolden;
}

// The loading Cairo derives for the font from its options and fontconfig's answer, as
// the first to try, and whether Cairo renders the glyphs in grey at all. Cairo resolves a
// face's pattern once, with the options of the first font made from it, so the hinting
// found here is confirmed against Cairo's outlines before it is used.
bool DerivedLoading(cairo_scaled_font_t* font, double scale, Loading& first)
{
    cairo_font_face_t* face = cairo_scaled_font_get_font_face(font);
    if (cairo_font_face_get_type(face) != CAIRO_FONT_TYPE_TOY)
        return false;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(font, options);
    const cairo_antialias_t antialias = cairo_font_options_get_antialias(options);
    const cairo_hint_style_t asked = cairo_font_options_get_hint_style(options);

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(cairo_toy_font_face_get_family(face)));
    const cairo_font_slant_t slant = cairo_toy_font_face_get_slant(face);
    FcPatternAddInteger(pattern, FC_SLANT,
                        slant == CAIRO_FONT_SLANT_ITALIC    ? FC_SLANT_ITALIC
                        : slant == CAIRO_FONT_SLANT_OBLIQUE ? FC_SLANT_OBLIQUE
                                                            : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        cairo_toy_font_face_get_weight(face) == CAIRO_FONT_WEIGHT_BOLD ? FC_WEIGHT_BOLD
                                                                                       : FC_WEIGHT_MEDIUM);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, scale);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    // Where the configuration leaves antialiasing open, Cairo fills it in from the options of
    // whichever font came first.
    FcValue value;
    const bool settled = FcPatternGet(pattern, FC_ANTIALIAS, 0, &value) == FcResultMatch;
    cairo_ft_font_options_substitute(options, pattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    cairo_font_options_destroy(options);
    if (!match)
        return false;

    FcBool smooth = FcTrue, hinting = FcTrue, autohint = FcFalse, embolden = FcFalse;
    int rgba = FC_RGBA_UNKNOWN, hintStyle = FC_HINT_FULL;
    FcPatternGetBool(match, FC_ANTIALIAS, 0, &smooth);
    FcPatternGetInteger(match, FC_RGBA, 0, &rgba);
    FcPatternGetBool(match, FC_HINTING, 0, &hinting);
    FcPatternGetInteger(match, FC_HINT_STYLE, 0, &hintStyle);
    FcPatternGetBool(match, FC_AUTOHINT, 0, &autohint);
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcPatternDestroy(match);
    const bool grey = settled && smooth && antialias != CAIRO_ANTIALIAS_NONE &&
                      antialias != CAIRO_ANTIALIAS_SUBPIXEL && antialias != CAIRO_ANTIALIAS_BEST &&
                      (rgba == FC_RGBA_UNKNOWN || rgba == FC_RGBA_NONE);
    if (!grey)
        return false;

    if (!hinting)
        hintStyle = FC_HINT_NONE;
    cairo_hint_style_t style = asked;
    if (style == CAIRO_HINT_STYLE_DEFAULT || hintStyle == FC_HINT_NONE)
        style = hintStyle == FC_HINT_NONE     ? CAIRO_HINT_STYLE_NONE
                : hintStyle == FC_HINT_SLIGHT ? CAIRO_HINT_STYLE_SLIGHT
                : hintStyle == FC_HINT_FULL   ? CAIRO_HINT_STYLE_FULL
                                              : CAIRO_HINT_STYLE_MEDIUM;
    FT_Int32 flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_COLOR;
    if (autohint)
        flags |= FT_LOAD_FORCE_AUTOHINT;
    if (style == CAIRO_HINT_STYLE_NONE)
        flags |= FT_LOAD_NO_HINTING;
    else if (style == CAIRO_HINT_STYLE_SLIGHT)
        flags |= FT_LOAD_TARGET_LIGHT;
    first = Loading{flags, embolden != FcFalse};
    return true;
}

// The loadings to try: the derived one, then every other hinting with and without the
// synthetic bold.
std::vector<Loading> LoadingsToTry(const Loading& first)
{
    std::vector<Loading> all{first};
    const FT_Int32 base = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_COLOR;
    const FT_Int32 hints[] = {FT_LOAD_TARGET_LIGHT, FT_LOAD_NO_HINTING, FT_LOAD_TARGET_NORMAL,
                              FT_Int32(FT_LOAD_TARGET_LIGHT | FT_LOAD_FORCE_AUTOHINT),
                              FT_Int32(FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT)};
    for (const FT_Int32 hint : hints)
        for (const bool bold : {first.embolden, !first.embolden})
        {
            const Loading l{base | hint, bold};
            if (std::find(all.begin(), all.end(), l) == all.end())
                all.push_back(l);
        }
    return all;
}

bool LoadGlyph(FT_Face face, FT_UInt index, const Loading& loading)
{
    if (FT_Load_Glyph(face, index, loading.flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    if (loading.embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    return true;
}

// The ends of an outline's segments in Cairo's fixed point with y downwards, all of them
// and those of the curves.
struct Ends
{
    std::vector<std::pair<int32_t, int32_t>> all, curves;
    void Sort() { std::sort(all.begin(), all.end()); }
    bool Has(const std::pair<int32_t, int32_t>& p) const { return std::binary_search(all.begin(), all.end(), p); }
};

std::pair<int32_t, int32_t> FixedPoint(double x, double y)
{
    return {ToFixed(x), ToFixed(y)};
}

// FreeType's 26.6 point in Cairo's fixed point, y turned downwards.
std::pair<int32_t, int32_t> FixedPoint(const FT_Vector* v)
{
    return {int32_t(v->x * 4), int32_t(-v->y * 4)};
}

Ends CairoEnds(cairo_scaled_font_t* font, unsigned long index)
{
    Ends ends;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_scaled_font(cr, font);
    const cairo_glyph_t glyph{index, 0, 0};
    cairo_glyph_path(cr, &glyph, 1);
    cairo_path_t* path = cairo_copy_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS)
        for (int i = 0; i < path->num_data; i += path->data[i].header.length)
        {
            const cairo_path_data_t* d = &path->data[i];
            const int last = d->header.type == CAIRO_PATH_CURVE_TO ? 3 : 1;
            if (d->header.type != CAIRO_PATH_CLOSE_PATH)
                ends.all.push_back(FixedPoint(d[last].point.x, d[last].point.y));
        }
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    ends.Sort();
    return ends;
}

Ends FreeTypeEnds(FT_Outline* outline)
{
    Ends ends;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user)
    {
        static_cast<Ends*>(user)->all.push_back(FixedPoint(to));
        return 0;
    };
    funcs.line_to = funcs.move_to;
    funcs.conic_to = [](const FT_Vector*, const FT_Vector* to, void* user)
    {
        static_cast<Ends*>(user)->all.push_back(FixedPoint(to));
        static_cast<Ends*>(user)->curves.push_back(FixedPoint(to));
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user)
    {
        static_cast<Ends*>(user)->all.push_back(FixedPoint(to));
        static_cast<Ends*>(user)->curves.push_back(FixedPoint(to));
        return 0;
    };
    FT_Outline_Decompose(outline, &funcs, &ends);
    ends.Sort();
    return ends;
}

// Whether the glyph as loaded has the outline Cairo made its path from: every end of
// Cairo's segments is an end of ours (Cairo drops repeated points and joins straight runs),
// and every curve of ours ends where one of Cairo's segments does.
bool SameOutline(const Ends& cairo, const Ends& ours)
{
    for (const auto& p : cairo.all)
        if (!ours.Has(p))
            return false;
    for (const auto& p : ours.curves)
        if (!cairo.Has(p))
            return false;
    return true;
}

// A glyph's image as FT_Render_Glyph lays it out: the outline's control box widened to
// whole pixels, its left and top in FreeType's pixels (y up).
struct Image
{
    int left = 0, top = 0, width = 0, rows = 0;
};

bool ImageOf(const FT_Outline& outline, Image& image)
{
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const FT_Pos xMin = box.xMin >> 6, yMin = box.yMin >> 6;
    const FT_Pos xMax = (box.xMax >> 6) + (((box.xMax & 63) + 63) >> 6);
    const FT_Pos yMax = (box.yMax >> 6) + (((box.yMax & 63) + 63) >> 6);
    // FreeType refuses to render images beyond 16-bit places.
    if (xMin < -0x8000 || xMax > 0x7FFF || yMin < -0x8000 || yMax > 0x7FFF)
        return false;
    image = Image{int(xMin), int(yMax), int(xMax - xMin), int(yMax - yMin)};
    return true;
}

// The glyph's box from its metrics as Cairo keeps it, relative to its origin in 24.8
// fixed point: Cairo takes metrics at the em size (hint metrics off) and scales them.
struct Box
{
    int32_t x1, y1, x2, y2;
};

bool MetricsBox(cairo_scaled_font_t* font, FT_Face face, FT_UInt index, const Loading& loading, double scale, Box& box)
{
    if (!LoadGlyph(face, index, loading))
        return false;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    const double factor = 1 / double(face->units_per_EM);
    const double width = double(m.width) / 64.0 * factor, height = double(m.height) / 64.0 * factor;
    const double bearingX = double(m.horiBearingX) / 64.0 * factor, bearingY = double(-m.horiBearingY) / 64.0 * factor;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (double hm = 0.0; hm <= 1.0; hm += 1.0)
        for (double wm = 0.0; wm <= 1.0; wm += 1.0)
        {
            const double x = (bearingX + width * wm) * scale, y = (bearingY + height * hm) * scale;
            if (first)
            {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
            }
            else
            {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    box = Box{ToFixed(minX), ToFixed(minY), ToFixed(maxX), ToFixed(maxY)};
    // Cairo's own extents of the glyph start where these do.
    cairo_text_extents_t e;
    const cairo_glyph_t glyph{index, 0, 0};
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &e);
    return maxX == minX || maxY == minY || (e.x_bearing == minX && e.y_bearing == minY);
}

// Where the spans of one glyph go.
struct SpanTarget
{
    unsigned char* out;
    int stride;
    int outLeft, outTop; // the surface pixel of out's first byte
    int imageLeft, imageTop, rows; // the glyph image's top left on the surface, its height
    bool add;                      // added into a mask, else laid over
};

void PutSpans(int y, int count, const FT_Span* spans, void* user)
{
    const SpanTarget& t = *static_cast<const SpanTarget*>(user);
    unsigned char* row = t.out + ptrdiff_t(t.imageTop + t.rows - 1 - y - t.outTop) * t.stride;
    for (int i = 0; i < count; ++i)
    {
        const unsigned m = spans[i].coverage;
        if (!m)
            continue;
        unsigned char* p = row + (t.imageLeft + spans[i].x - t.outLeft);
        for (int n = spans[i].len; n > 0; --n, ++p)
            *p = t.add ? static_cast<unsigned char>(std::min(255u, *p + m))
                       : static_cast<unsigned char>(m + Mul255(*p, 255 - m));
    }
}

// Where `index` stands in the sorted `distinct`.
size_t IndexOf(const std::vector<FT_UInt>& distinct, FT_UInt index)
{
    return size_t(std::lower_bound(distinct.begin(), distinct.end(), index) - distinct.begin());
}

struct Placed
{
    FT_UInt index;
    double x, y;
};
} // namespace

namespace gf::imagelib
{
bool ShowGlyphsPart(cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, int surfaceW, int surfaceH,
                    int left, int top, int right, int bottom, unsigned char* out, int stride)
{
    const auto lock = gf::LockText();
    cairo_matrix_t m;
    cairo_scaled_font_get_scale_matrix(font, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx != m.yy || !(m.xx >= 1) || m.xx > kCairoPathScale)
        return false;
    const double scale = m.xx;
    const Rect surface{0, 0, surfaceW, surfaceH};
    const Rect part = Rect{left, top, right, bottom}.Meet(surface);
    if (part.Empty())
        return true;

    // The glyphs Cairo keeps: those whose origin lies within ten ems of the surface.
    const double reach = 10 * scale;
    std::vector<Placed> kept;
    for (int i = 0; i < count; ++i)
        if (-reach <= glyphs[i].x && glyphs[i].x <= surfaceW + reach && -reach <= glyphs[i].y &&
            glyphs[i].y <= surfaceH + reach)
            kept.push_back(Placed{FT_UInt(glyphs[i].index), glyphs[i].x, glyphs[i].y});
    if (kept.empty())
        return true;

    std::string path;
    FT_Long faceIndex = 0;
    Loading derived{};
    if (!CairoFaceFile(font, path, faceIndex) || !DerivedLoading(font, scale, derived))
        return false;
    OwnFace own;
    if (!own.Open(path, faceIndex))
        return false;
    FT_Face face = own.Face();
    if (!FT_IS_SCALABLE(face) || face->num_fixed_sizes > 0 || FT_HAS_MULTIPLE_MASTERS(face) || FT_HAS_COLOR(face) ||
        face->units_per_EM == 0)
        return false;
    // The em size for the metrics, the font's scale for the images, as Cairo sets them.
    const Sizing emSizing = CairoSizing(double(face->units_per_EM)), scaleSizing = CairoSizing(scale);
    FT_Size emSize = nullptr, scaleSize = nullptr;
    if (FT_New_Size(face, &emSize) || !UseSizing(face, emSize, emSizing) ||
        FT_Set_Char_Size(face, emSizing.size, emSizing.size, 0, 0) || FT_New_Size(face, &scaleSize) ||
        !UseSizing(face, scaleSize, scaleSizing) || FT_Set_Char_Size(face, scaleSizing.size, scaleSizing.size, 0, 0))
        return false;

    // The loading whose outlines are Cairo's: tried on every distinct glyph kept.
    std::vector<FT_UInt> distinct;
    for (const Placed& g : kept)
        distinct.push_back(g.index);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<Ends> cairoEnds;
    for (FT_UInt index : distinct)
        cairoEnds.push_back(CairoEnds(font, index));
    const Loading* chosen = nullptr;
    const std::vector<Loading> tries = LoadingsToTry(derived);
    for (const Loading& loading : tries)
    {
        bool all = true;
        for (size_t i = 0; i < distinct.size() && all; ++i)
            all = LoadGlyph(face, distinct[i], loading) && SameOutline(cairoEnds[i], FreeTypeEnds(&face->glyph->outline));
        if (all)
        {
            chosen = &loading;
            break;
        }
    }
    if (!chosen)
        return false;

    // The glyphs' boxes from their metrics: their union bounds what Cairo composites, and
    // a glyph that meets the union of those before it makes Cairo add them up in a mask.
    if (!UseSizing(face, emSize, emSizing))
        return false;
    std::vector<Box> boxes(distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i)
        if (!MetricsBox(font, face, distinct[i], *chosen, scale, boxes[i]))
            return false;
    int32_t ux1 = INT32_MAX, uy1 = INT32_MAX, ux2 = INT32_MIN, uy2 = INT32_MIN;
    bool overlap = false;
    for (const Placed& g : kept)
    {
        const int32_t x = RoundPlace(g.x) * 256, y = RoundPlace(g.y) * 256;
        const Box& b = boxes[IndexOf(distinct, g.index)];
        const int32_t x1 = x + b.x1, x2 = x + b.x2, y1 = y + b.y1, y2 = y + b.y2;
        if (!overlap && x1 != x2 && y1 != y2)
            overlap = x2 > ux1 && x1 < ux2 && y2 > uy1 && y1 < uy2;
        ux1 = std::min(ux1, x1);
        ux2 = std::max(ux2, x2);
        uy1 = std::min(uy1, y1);
        uy2 = std::max(uy2, y2);
    }
    Rect extents{0, 0, 0, 0};
    if (kept.size() == 1 || ux1 < ux2)
        extents = Rect{FixedFloor(ux1), FixedFloor(uy1), FixedCeil(ux2), FixedCeil(uy2)};
    const Rect bounded = extents.Meet(surface);
    if (bounded.Empty())
        return true;
    const bool mask = kept.size() > 1 && overlap;
    // Glyphs laid straight on the surface are clipped to the glyphs' box only when that box
    // reaches beyond the surface; added up in a mask, always.
    const bool inside = extents.left >= 0 && extents.top >= 0 && extents.right <= surfaceW && extents.bottom <= surfaceH;
    const Rect clip = (mask || !inside ? bounded : surface).Meet(part);
    if (clip.Empty())
        return true;

    // The glyphs' images, and those that meet the part, found before anything is drawn.
    if (!UseSizing(face, scaleSize, scaleSizing))
        return false;
    std::vector<Image> images(distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i)
        if (!LoadGlyph(face, distinct[i], *chosen) || (face->glyph->outline.flags & FT_OUTLINE_OVERLAP) ||
            !ImageOf(face->glyph->outline, images[i]))
            return false; // outlines marked as overlapping FT_Render_Glyph renders oversampled
    struct Draw
    {
        FT_UInt index;
        Image image;
        int x, y;
        Rect rect;
    };
    std::vector<Draw> draws;
    for (const Placed& g : kept)
    {
        const Image& image = images[IndexOf(distinct, g.index)];
        if (image.width == 0 || image.rows == 0)
            continue;
        const int x = RoundPlace(g.x - double(-image.left)), y = RoundPlace(g.y - double(image.top));
        const Rect rect = Rect{x, y, x + image.width, y + image.rows}.Meet(clip);
        if (!rect.Empty())
            draws.push_back(Draw{g.index, image, x, y, rect});
    }
    for (const Draw& d : draws)
    {
        FT_Outline* outline = &face->glyph->outline;
        bool drawn = LoadGlyph(face, d.index, *chosen);
        if (drawn)
        {
            // Moved as FT_Render_Glyph moves it into its image, whose rows count from the bottom.
            FT_Outline_Translate(outline, -64 * FT_Pos(d.image.left), 64 * (FT_Pos(d.image.rows) - d.image.top));
            SpanTarget target{out, stride, part.left, part.top, d.x, d.y, d.image.rows, mask};
            FT_Raster_Params params{};
            params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
            params.gray_spans = PutSpans;
            params.user = &target;
            params.clip_box = FT_BBox{d.rect.left - d.x, d.image.rows - (d.rect.bottom - d.y), d.rect.right - d.x,
                                      d.image.rows - (d.rect.top - d.y)};
            drawn = FT_Outline_Render(own.Library(), outline, &params) == 0;
        }
        if (!drawn)
        {
            for (int y = part.top; y < part.bottom; ++y)
                std::memset(out + ptrdiff_t(y - part.top) * stride, 0, size_t(part.right - part.left));
            return false;
        }
    }
    return true;
}
} // namespace gf::imagelib
