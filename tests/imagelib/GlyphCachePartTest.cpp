// A part of what Cairo's glyph cache draws, reproduced without the whole glyphs.

#include "platform/imagelib/GlyphCachePart.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <vector>

using gf::imagelib::ShowGlyphsPart;

namespace
{
// A Cairo context over a zeroed A8 surface of w x h pixels (rows `stride` apart in
// `bytes`), with a toy font face set as the library sets its fonts.
class Drawing
{
public:
    Drawing(const char* family, bool bold, bool italic, double em, int w, int h,
            cairo_antialias_t antialias = CAIRO_ANTIALIAS_GRAY, cairo_hint_style_t hint = CAIRO_HINT_STYLE_DEFAULT)
        : w(w), h(h), stride(cairo_format_stride_for_width(CAIRO_FORMAT_A8, w)), bytes(size_t(stride) * h, 0)
    {
        m_surface = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, w, h, stride);
        m_cr = cairo_create(m_surface);
        cairo_select_font_face(m_cr, family, italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, antialias);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, hint);
        cairo_set_font_options(m_cr, options);
        cairo_font_options_destroy(options);
        cairo_set_font_size(m_cr, em);
        cairo_set_source_rgba(m_cr, 0, 0, 0, 1);
    }
    ~Drawing()
    {
        cairo_glyph_free(m_glyphs);
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    cairo_scaled_font_t* Font() const { return cairo_get_scaled_font(m_cr); }

    // Places the glyphs of `text` from (x, y) and draws them with cairo_show_glyphs.
    void Show(const char* text, double x, double y)
    {
        ASSERT_EQ(cairo_scaled_font_text_to_glyphs(Font(), x, y, text, -1, &m_glyphs, &count, nullptr, nullptr,
                                                   nullptr),
                  CAIRO_STATUS_SUCCESS);
        cairo_show_glyphs(m_cr, m_glyphs, count);
        cairo_surface_flush(m_surface);
    }
    const cairo_glyph_t* Glyphs() const { return m_glyphs; }

    const int w, h, stride;
    std::vector<unsigned char> bytes;
    int count = 0;

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    cairo_glyph_t* m_glyphs = nullptr;
};

struct Part
{
    int left, top, right, bottom;
};

// The part drawn by ShowGlyphsPart against the same pixels of the whole drawing.
void ExpectPartOfWhole(const Drawing& d, const Part& p)
{
    SCOPED_TRACE(testing::Message() << "part " << p.left << "," << p.top << " to " << p.right << "," << p.bottom);
    const int pw = p.right - p.left, ph = p.bottom - p.top;
    std::vector<unsigned char> part(size_t(pw) * ph, 0);
    ASSERT_TRUE(ShowGlyphsPart(d.Font(), d.Glyphs(), d.count, d.w, d.h, p.left, p.top, p.right, p.bottom,
                               part.data(), pw));
    for (int y = 0; y < ph; ++y)
        ASSERT_EQ(std::memcmp(&part[size_t(y) * pw], &d.bytes[size_t(p.top + y) * d.stride + p.left], pw), 0)
            << "row " << p.top + y;
}
} // namespace

TEST(GlyphCachePart, PartsHoldTheBytesOfTheGlyphsDrawnWhole)
{
    // Each text is set so that its glyphs reach past the surface's top and right edges
    // (Cairo then clips them to the box of their metrics), and drawn in parts: the halves,
    // a band across the glyphs' tops, a column and a pixel. Faces with TrueType and with
    // cubic outlines, a family without a bold (Cairo makes it bold itself), glyphs whose
    // boxes overlap (added up in a mask) and sizes whose scale Cairo turns into a
    // transform a 65536th short of one (197, 3098).
    struct Case
    {
        const char* family;
        bool bold, italic;
        double em;
        const char* text;
    };
    const Case cases[] = {
        {"Liberation Sans", false, false, 12, "Wave fj"},  {"Liberation Sans", true, false, 197, "WAVE glyph"},
        {"Liberation Sans", false, true, 150, "ffjjf AV"}, {"Liberation Serif", true, true, 103, "fj Wg"},
        {"DejaVu Sans", false, false, 61, "glow W"},      {"Nimbus Roman", false, true, 250, "fj AV"},
        {"Z003", true, false, 120, "Wfjg"},               {"Liberation Sans", false, false, 3098, "W"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.em << " " << c.text);
        const int w = int(c.em * 0.6 * std::strlen(c.text)), h = int(c.em * 1.1);
        Drawing d(c.family, c.bold, c.italic, c.em, w, h);
        d.Show(c.text, -c.em * 0.07, c.em * 0.65);
        long long ink = 0;
        for (unsigned char v : d.bytes)
            ink += v;
        ASSERT_GT(ink, 255LL * w * h / 50) << "the text is drawn";
        const Part parts[] = {{0, 0, w, h},         {0, 0, w / 2, h},     {w / 2, 0, w, h},
                              {0, 0, w, h / 5},     {w / 3, 0, w / 3 + 1, h}, {w / 2, h / 2, w / 2 + 1, h / 2 + 1}};
        for (const Part& p : parts)
            ExpectPartOfWhole(d, p);
    }
}

TEST(GlyphCachePart, FollowsTheHintingCairoResolvedAFaceWith)
{
    // Cairo resolves a face's fontconfig pattern with the options of the first font made
    // from it: a font asked for unhinted first leaves the face unhinted for every font
    // after it. The part follows the outlines Cairo actually draws.
    Drawing unhinted("Nimbus Sans Narrow", true, true, 41, 8, 8, CAIRO_ANTIALIAS_GRAY, CAIRO_HINT_STYLE_NONE);
    unhinted.Show("a", 0, 6);
    Drawing d("Nimbus Sans Narrow", true, true, 37, 300, 44);
    d.Show("Hinting gap", 2, 33);
    for (const Part& p : {Part{0, 0, 300, 44}, Part{41, 7, 213, 30}})
        ExpectPartOfWhole(d, p);
}

TEST(GlyphCachePart, DeclinesWhatItDoesNotReproduceAndLeavesThePartAlone)
{
    // Monochrome and subpixel glyphs come from other rasterisers, and above Cairo's path
    // scale Cairo fills outlines instead of using its cache.
    struct Case
    {
        cairo_antialias_t antialias;
        double em;
    };
    for (const Case c : {Case{CAIRO_ANTIALIAS_NONE, 40}, Case{CAIRO_ANTIALIAS_SUBPIXEL, 40},
                         Case{CAIRO_ANTIALIAS_GRAY, gf::imagelib::kCairoPathScale + 1}})
    {
        SCOPED_TRACE(testing::Message() << c.antialias << " " << c.em);
        Drawing d("Liberation Sans", false, false, c.em, 4, 4, c.antialias);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        ASSERT_EQ(cairo_scaled_font_text_to_glyphs(d.Font(), 0, c.em * 0.8, "Wg", -1, &glyphs, &count, nullptr,
                                                   nullptr, nullptr),
                  CAIRO_STATUS_SUCCESS);
        std::vector<unsigned char> part(64, 0x5A);
        EXPECT_FALSE(ShowGlyphsPart(d.Font(), glyphs, count, 200, 200, 0, 0, 8, 8, part.data(), 8));
        cairo_glyph_free(glyphs);
        for (unsigned char v : part)
            ASSERT_EQ(v, 0x5A);
    }
}
