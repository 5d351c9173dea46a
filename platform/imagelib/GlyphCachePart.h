#pragma once
// A part of what Cairo's glyph cache draws, without rasterising any glyph whole: for text
// zoomed far in, a glyph of the cache is an image of tens of megabytes, of which a part
// of the screen shows a sliver.

#include <cairo.h>

namespace gf::imagelib
{
// Writes into `out` (the pixel (left, top) first, rows `stride` bytes apart, zeroed by the
// caller) the pixels [left, right) x [top, bottom) of what cairo_show_glyphs(`glyphs`)
// draws in opaque black over a zeroed A8 image surface of `surfaceW` x `surfaceH` pixels
// made over the caller's memory, with `font`, whose scale must be at most
// kCairoPathScale (above it Cairo fills the glyphs' paths instead). Each glyph is loaded
// by FreeType as Cairo loads it for its cache, rasterised by FreeType's smooth rasteriser
// where it meets the part only (which gives there the bytes of the whole glyph's image),
// and placed and combined as Cairo's image compositor does. Returns false, `out`
// untouched, for a font or options this does not reproduce (no scalable outlines, colour
// or variable fonts, embedded bitmaps, subpixel or monochrome rendering, load flags that
// cannot be confirmed against Cairo's own outlines); the caller then draws with Cairo.
bool ShowGlyphsPart(cairo_scaled_font_t* font, const cairo_glyph_t* glyphs, int count, int surfaceW, int surfaceH,
                    int left, int top, int right, int bottom, unsigned char* out, int stride);

// Above this scale Cairo draws text by filling the glyphs' outlines, not from its cache.
constexpr double kCairoPathScale = 10240;
} // namespace gf::imagelib
