// Windows metafiles (WMF) and enhanced metafiles (EMF) that carry pictures.
//
// Writing stores the image as one bitmap record. Reading renders the bitmap records
// of a metafile (the device-independent bitmaps that programs write when they save a
// picture as a metafile) onto a white page; vector records (lines, shapes, text) are
// not drawn, and a metafile without any bitmap record is refused as not supported.

#include "platform/imagelib/ImageLibIo.h"

#include "platform/base/String.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace gf::imagelib;

namespace
{
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kEmfSignature = 0x464D4520;
// Units per inch of the placeable header and the frame of the EMFs we write: at the
// reader's 100 dots per inch the picture keeps its pixel size.
constexpr uint32_t kWriteUnitsPerInch = 100;

enum : uint32_t
{
    kWmfEof = 0x0000,
    kWmfSetWindowOrg = 0x020B,
    kWmfSetWindowExt = 0x020C,
    kWmfSetDibToDev = 0x0D33,
    kWmfStretchDib = 0x0F43,
    kWmfDibStretchBlt = 0x0B41,
    kEmfHeader = 1,
    kEmfEof = 14,
    kEmfBitBlt = 76,
    kEmfStretchBlt = 77,
    kEmfSetDiBitsToDevice = 80,
    kEmfStretchDiBits = 81
};

// A device-independent bitmap inside a record: header, palette and bits, checked
// against the bytes that hold it.
struct Dib
{
    int32_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bpp = 0;
    const BYTE* palette = nullptr; // 4-byte entries
    uint32_t colors = 0;
    const BYTE* bits = nullptr;
    uint64_t stride = 0;

    // Reads a DIB whose header and palette lie in the n bytes at p. Its bits either follow the
    // palette in the same block or, when bitsAt is given, lie in their own block of bitsLen bytes.
    // Only uncompressed 1, 4, 8, 24 and 32 bpp are accepted, and the header size field must fit in
    // n. A false return can leave the fields partly set.
    bool Parse(const BYTE* p, uint64_t n, const BYTE* bitsAt = nullptr, uint64_t bitsLen = 0)
    {
        if (n < 40 || Le32(p) < 40 || Le32(p) > n)
            return false;
        const uint32_t hs = Le32(p);
        width = int32_t(Le32(p + 4));
        const int32_t h = int32_t(Le32(p + 8));
        bpp = Le16(p + 14);
        const uint32_t compression = Le32(p + 16);
        if (width <= 0 || h == 0 || h == INT32_MIN || compression != 0)
            return false;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
            return false;
        topDown = h < 0;
        height = h < 0 ? -h : h;
        // For 8 bpp, a colour count of 0 or above 256 becomes 256. Bitmaps above 8 bpp get no
        // palette, so they use no palette bytes.
        colors = bpp <= 8 ? Le32(p + 32) : 0;
        if (bpp <= 8 && (colors == 0 || colors > (1u << bpp)))
            colors = 1u << bpp;
        const uint64_t palBytes = uint64_t(colors) * 4;
        if (hs + palBytes > n)
            return false;
        palette = p + hs;
        // Rows are padded to whole 32-bit words. For example, width 3 at 24 bpp gives 72 bits,
        // which rounds up to 96 bits, a stride of 12 bytes.
        stride = (uint64_t(width) * bpp + 31) / 32 * 4;
        if (!bitsAt)
        {
            bitsAt = p + hs + palBytes;
            bitsLen = n - hs - palBytes;
        }
        // All rows must lie in the bits block, so Row and Pixel never read past the record.
        if (stride * uint64_t(height) > bitsLen)
            return false;
        bits = bitsAt;
        return true;
    }

    // Row 0 is always the top row. Bottom-up DIBs, which have a positive height, store it last.
    const BYTE* Row(int32_t y) const { return bits + stride * uint64_t(topDown ? y : height - 1 - y); }

    // Writes one pixel as R, G, B into rgb. Bitmaps of 24 and 32 bpp store blue first, and for 32
    // bpp the fourth byte is skipped.
    void Pixel(const BYTE* row, int32_t x, BYTE* rgb) const
    {
        if (bpp >= 24)
        {
            const BYTE* q = row + uint64_t(x) * (bpp / 8);
            rgb[0] = q[2], rgb[1] = q[1], rgb[2] = q[0];
            return;
        }
        // At 4 bpp the high nibble is the left pixel. At 1 bpp the most significant bit is the
        // left pixel.
        unsigned i = bpp == 8   ? row[x]
                     : bpp == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                : (row[x / 8] >> (7 - x % 8)) & 1;
        // An index beyond the palette uses entry 0 instead of reading past the palette.
        if (i >= colors)
            i = 0;
        rgb[0] = palette[4 * i + 2], rgb[1] = palette[4 * i + 1], rgb[2] = palette[4 * i];
    }
};

// A page of width × height pixels, 3 bytes each, rows from the top. With bits null, Blit only sets
// drew and adds to painted, which is how the reader's dry run works.
struct Canvas
{
    uint32_t width, height;
    BYTE* bits;
    // Logical rectangle that maps onto the whole canvas.
    double orgX = 0, orgY = 0, extX = 1, extY = 1;
    bool drew = false;
    uint64_t painted = 0; // pixels the records paint, counted by the dry run

    // Draws src rectangle (sx, sy, sw, sh) of the DIB into logical rectangle (dx, dy, dw, dh),
    // nearest neighbour, clipped to the canvas.
    void Blit(const Dib& d, double dx, double dy, double dw, double dh, int32_t sx, int32_t sy, int32_t sw,
              int32_t sh)
    {
        // A negative dw or dh is allowed and mirrors the picture, because the mapping keeps x0 and
        // x1 in their given order.
        if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0)
            return;
        drew = true;
        // Logical units map linearly onto the page. For example, with org 0, ext 200 and a page
        // width of 100, dx 50 and dw 100 give x0 25 and x1 75.
        const double x0 = (dx - orgX) * width / extX, x1 = (dx + dw - orgX) * width / extX;
        const double y0 = (dy - orgY) * height / extY, y1 = (dy + dh - orgY) * height / extY;
        const double lx = std::min(x0, x1), hx = std::max(x0, x1), ly = std::min(y0, y1),
                     hy = std::max(y0, y1);
        // Edges are rounded to the nearest pixel boundary and then clipped to the page.
        const int64_t cx0 = std::max<int64_t>(0, int64_t(std::floor(lx + 0.5)));
        const int64_t cx1 = std::min<int64_t>(width, int64_t(std::floor(hx + 0.5)));
        const int64_t cy0 = std::max<int64_t>(0, int64_t(std::floor(ly + 0.5)));
        const int64_t cy1 = std::min<int64_t>(height, int64_t(std::floor(hy + 0.5)));
        if (!bits)
        {
            // The dry run looks for something to draw and counts the pixels to paint.
            if (cx1 > cx0 && cy1 > cy0)
                painted += uint64_t(cx1 - cx0) * uint64_t(cy1 - cy0);
            return;
        }
        if (cx1 <= cx0 || cy1 <= cy0)
            return;
        // The source column of every canvas column, -1 outside the bitmap.
        std::vector<int32_t> columns(size_t(cx1 - cx0));
        for (int64_t x = cx0; x < cx1; ++x)
        {
            // Each canvas pixel centre is taken as a fraction of the way from x0 to x1, so when x1
            // < x0 the source columns run backwards. For example, with x0 25, x1 75 and sw 10,
            // column 25 gives fx 0.01, which is source column sx + 0.
            const double fx = (x + 0.5 - x0) / (x1 - x0);
            const int64_t sxx = sx + int64_t(std::floor(fx * sw));
            columns[size_t(x - cx0)] = (sxx < 0 || sxx >= d.width) ? -1 : int32_t(sxx);
        }
        for (int64_t y = cy0; y < cy1; ++y)
        {
            const double fy = (y + 0.5 - y0) / (y1 - y0);
            const int64_t syy = sy + int64_t(std::floor(fy * sh));
            // Source rows or columns outside the bitmap leave the white page showing.
            if (syy < 0 || syy >= d.height)
                continue;
            BYTE* row = bits + (uint64_t(y) * width + uint64_t(cx0)) * 3;
            const BYTE* src = d.Row(int32_t(syy));
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i] >= 0)
                    d.Pixel(src, columns[i], row + 3 * i);
        }
    }
};

int16_t S16(const BYTE* p)
{
    return int16_t(Le16(p));
}

// Fills data with the whole file. On a failed open it returns false without setting an error here.
bool ReadAll(LPCWSTR path, std::vector<BYTE>& data)
{
    HISSRC s = _is5_OpenFileSourceW(path);
    if (!s)
        return false;
    // Metafiles are small; a huge one is refused before it is read.
    if (s->Size() > (uint64_t(1) << 30))
    {
        _is5_CloseSource(s);
        _is5_SetLastError(IS_ERR_MEM);
        return false;
    }
    data.resize(size_t(s->Size()));
    const bool ok = s->ReadExact(data.data(), data.size());
    _is5_CloseSource(s);
    if (!ok)
        _is5_SetLastError(IS_ERR_FILEREAD);
    return ok;
}

// Turns a length in file units into pixels, with negatives clamped to 0. For example, 2540
// hundredths of a millimetre at 96 dpi gives 96.
double SizeFor(double units, double unitsPerInch, UINT32 dpi)
{
    return std::max(0.0, std::round(units * dpi / unitsPerInch));
}

// A frame of a few metres would make a page of hundreds of megapixels for a picture
// that is one small bitmap: such a page is scaled down to this many pixels, keeping
// its proportions.
constexpr uint64_t kMaxPagePixels = uint64_t(1) << 22;
// Pictures paint their page once or a few times over; records that paint it over and
// over beyond this many pixels only cost time.
constexpr uint64_t kMaxPaintedPixels = kMaxPagePixels * 4;

// The page for a width and height in pixels; 0 for an empty one.
void FitPage(double w, double h, UINT32& pw, UINT32& ph)
{
    pw = ph = 0;
    // The negated test also rejects NaN.
    if (!(w >= 1 && h >= 1))
        return;
    const double pixels = w * h;
    // For example, 4000 × 3000 is above 4,194,304 pixels. The factor f is about 0.5912, which
    // gives a page of 2364 × 1773.
    if (pixels > double(kMaxPagePixels))
    {
        const double f = std::sqrt(double(kMaxPagePixels) / pixels);
        w = std::max(1.0, std::floor(w * f));
        h = std::max(1.0, std::floor(h * f));
    }
    // Each side is also capped at 65535.
    pw = UINT32(std::min(w, 65535.0)), ph = UINT32(std::min(h, 65535.0));
}

// WMF records from `at`; the first pass finds the window, the second draws.
bool PlayWmf(const std::vector<BYTE>& f, size_t at, Canvas* c, double& winW, double& winH)
{
    // The 18-byte WMF header must give its own size as 9 words.
    if (at + 18 > f.size() || Le16(f.data() + at + 2) != 9)
        return false;
    size_t p = at + 18;
    while (p + 6 <= f.size())
    {
        // Record sizes count 16-bit words and include the 6-byte record header. A size under 3
        // words is refused, which also guarantees that p advances.
        const uint64_t words = Le32(f.data() + p);
        const uint32_t fn = Le16(f.data() + p + 4);
        if (words < 3 || p + words * 2 > f.size())
            return false;
        const BYTE* r = f.data() + p + 6;
        const uint64_t n = words * 2 - 6;
        // Only an EOF record makes the play succeed. Running out of bytes gives false at the end.
        if (fn == kWmfEof)
            return true;
        // WMF parameters are stored last-first, so y comes before x. The first pass, which has no
        // canvas, ignores the origin.
        if (fn == kWmfSetWindowOrg && n >= 4)
        {
            if (c)
                c->orgY = S16(r), c->orgX = S16(r + 2);
        }
        else if (fn == kWmfSetWindowExt && n >= 4)
        {
            // The extent is reported even in the first pass. On the canvas a zero extent becomes 1
            // so Blit never divides by zero. In both passes a record here overrides the window set
            // from the placeable header.
            winH = S16(r), winW = S16(r + 2);
            if (c)
                c->extY = winH ? winH : 1, c->extX = winW ? winW : 1;
        }
        else if (c && fn == kWmfStretchDib && n >= 22)
        {
            Dib d;
            // The parameters are the raster operation (4 bytes), the colour usage, then source
            // height, width, y, x and destination height, width, y, x. The packed DIB starts at
            // byte 22.
            if (d.Parse(r + 22, n - 22))
                c->Blit(d, S16(r + 20), S16(r + 18), S16(r + 16), S16(r + 14), S16(r + 12), S16(r + 10),
                        S16(r + 8), S16(r + 6));
        }
        else if (c && fn == kWmfDibStretchBlt && n >= 20)
        {
            Dib d;
            // The same layout as above without the colour usage word, so the DIB starts at byte
            // 20.
            if (d.Parse(r + 20, n - 20))
                c->Blit(d, S16(r + 18), S16(r + 16), S16(r + 14), S16(r + 12), S16(r + 10), S16(r + 8),
                        S16(r + 6), S16(r + 4));
        }
        else if (c && fn == kWmfSetDibToDev && n >= 18)
        {
            Dib d;
            if (d.Parse(r + 18, n - 18))
            {
                // The same width and height serve as both source and destination size, so the
                // bitmap is copied one logical unit per pixel.
                const int16_t w = S16(r + 10), h = S16(r + 12);
                c->Blit(d, S16(r + 16), S16(r + 14), w, h, S16(r + 8), S16(r + 6), w, h);
            }
        }
        p += size_t(words * 2);
    }
    return false;
}

// Walks EMF records from the file start; the header record is stepped over like any other record.
// Each record's size is in bytes and must be a multiple of 4. As with WMF, only an EOF record
// returns true.
bool PlayEmf(const std::vector<BYTE>& f, Canvas& c)
{
    size_t p = 0;
    while (p + 8 <= f.size())
    {
        const uint32_t type = Le32(f.data() + p), size = Le32(f.data() + p + 4);
        if (size < 8 || size % 4 || p + size > f.size())
            return false;
        const BYTE* r = f.data() + p;
        if (type == kEmfEof)
            return true;
        // Both record types hold the destination and source origins, the source size, and the
        // offsets and sizes of the bitmap header and bits. Only the stretching record carries its
        // own destination size, at byte 72.
        if ((type == kEmfStretchDiBits && size >= 80) || (type == kEmfSetDiBitsToDevice && size >= 76))
        {
            const bool stretch = type == kEmfStretchDiBits;
            const int32_t xd = int32_t(Le32(r + 24)), yd = int32_t(Le32(r + 28));
            const int32_t xs = int32_t(Le32(r + 32)), ys = int32_t(Le32(r + 36));
            const int32_t cxs = int32_t(Le32(r + 40)), cys = int32_t(Le32(r + 44));
            const uint32_t offBmi = Le32(r + 48), cbBmi = Le32(r + 52), offBits = Le32(r + 56),
                           cbBits = Le32(r + 60);
            const int32_t cxd = stretch ? int32_t(Le32(r + 72)) : cxs,
                          cyd = stretch ? int32_t(Le32(r + 76)) : cys;
            Dib d;
            // The offsets count from the record start. Both blocks must lie inside the record
            // before the DIB is parsed.
            if (uint64_t(offBmi) + cbBmi <= size && uint64_t(offBits) + cbBits <= size &&
                d.Parse(r + offBmi, cbBmi, r + offBits, cbBits))
                c.Blit(d, xd, yd, cxd, cyd, xs, ys, cxs, cys);
        }
        else if ((type == kEmfStretchBlt && size >= 108) || (type == kEmfBitBlt && size >= 100))
        {
            const bool stretch = type == kEmfStretchBlt;
            const int32_t xd = int32_t(Le32(r + 24)), yd = int32_t(Le32(r + 28));
            const int32_t cxd = int32_t(Le32(r + 32)), cyd = int32_t(Le32(r + 36));
            const int32_t xs = int32_t(Le32(r + 44)), ys = int32_t(Le32(r + 48));
            const uint32_t offBmi = Le32(r + 84), cbBmi = Le32(r + 88), offBits = Le32(r + 92),
                           cbBits = Le32(r + 96);
            const int32_t cxs = stretch ? int32_t(Le32(r + 100)) : cxd,
                          cys = stretch ? int32_t(Le32(r + 104)) : cyd;
            Dib d;
            // A blit whose bitmap header size is 0 carries no bitmap and is skipped. The transform
            // in these records is not applied.
            if (cbBmi && uint64_t(offBmi) + cbBmi <= size && uint64_t(offBits) + cbBits <= size &&
                d.Parse(r + offBmi, cbBmi, r + offBits, cbBits))
                c.Blit(d, xd, yd, cxd, cyd, xs, ys, cxs, cys);
        }
        p += size;
    }
    return false;
}

// Writes a 40-byte header for an uncompressed 24-bpp DIB with a positive height, then the rows
// bottom-up with R and B swapped.
void PutDib(ByteWriter& w, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes)
{
    // For example, a width of 5 gives 15 bytes per row, padded to 16.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    w.Le32(40);
    w.Le32(width);
    w.Le32(height);
    w.Le16(1);
    w.Le16(24);
    w.Le32(0);
    w.Le32(stride * height);
    w.Le32(0);
    w.Le32(0);
    w.Le32(0);
    w.Le32(0);
    // Padding bytes stay zero, because only the first width × 3 bytes of row are overwritten.
    std::vector<BYTE> row(stride, 0);
    for (UINT32 fy = 0; fy < height; ++fy)
    {
        const BYTE* in = bits + size_t(rowBytes) * (height - 1 - fy);
        for (UINT32 x = 0; x < width; ++x)
            row[3 * x] = in[3 * x + 2], row[3 * x + 1] = in[3 * x + 1], row[3 * x + 2] = in[3 * x];
        w.Raw(row.data(), row.size());
    }
}
} // namespace

// Returns an RGB page, rows from the top, or null with the last error set. Nonzero *width and
// *height on entry force the page size; otherwise the size comes from the file at dpiX × dpiY,
// where 0 means 96.
BYTE* _is5_ReadMetafile(LPCWSTR path, UINT32* width, UINT32* height, UINT32 dpiX, UINT32 dpiY, UINT32, UINT32)
{
    if (!path || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    std::vector<BYTE> f;
    if (!ReadAll(path, f))
        return nullptr;
    dpiX = dpiX ? dpiX : 96;
    dpiY = dpiY ? dpiY : 96;
    // An EMF is recognised by a first record of type 1 with the signature at byte 40. A placeable
    // WMF is recognised by the key. Anything else must start with a plain WMF header of type 1 or
    // 2.
    const bool emf = f.size() >= 88 && Le32(f.data()) == kEmfHeader && Le32(f.data() + 40) == kEmfSignature;
    const bool placeable = f.size() >= 22 && Le32(f.data()) == kPlaceableKey;
    double fw = 0, fh = 0; // the page size the file asks for
    Canvas c{};
    if (emf)
    {
        const int32_t bl = int32_t(Le32(f.data() + 8)), bt = int32_t(Le32(f.data() + 12));
        const int32_t br = int32_t(Le32(f.data() + 16)), bb = int32_t(Le32(f.data() + 20));
        const int32_t fl = int32_t(Le32(f.data() + 24)), ft = int32_t(Le32(f.data() + 28));
        const int32_t fr = int32_t(Le32(f.data() + 32)), fb = int32_t(Le32(f.data() + 36));
        // The frame is in hundredths of a millimetre, inclusive.
        fw = SizeFor(double(fr) - fl, 2540.0, dpiX);
        fh = SizeFor(double(fb) - ft, 2540.0, dpiY);
        // The EMF bounds are inclusive, so a bounds rectangle of 0..199 maps 200 logical units
        // across the page.
        c.orgX = bl, c.orgY = bt, c.extX = double(br) - bl + 1, c.extY = double(bb) - bt + 1;
    }
    else if (placeable)
    {
        const int16_t l = S16(f.data() + 6), t = S16(f.data() + 8), r = S16(f.data() + 10),
                      b = S16(f.data() + 12);
        const uint32_t inch = Le16(f.data() + 14);
        // A units-per-inch value of 0 would divide by zero in SizeFor.
        if (inch == 0)
            return FailBits(IS_ERR_BADFILE);
        fw = SizeFor(double(r) - l, inch, dpiX);
        fh = SizeFor(double(b) - t, inch, dpiY);
        c.orgX = l, c.orgY = t, c.extX = double(r) - l, c.extY = double(b) - t;
    }
    else if (f.size() >= 18 && (Le16(f.data()) == 1 || Le16(f.data()) == 2))
    {
        double ww = 0, wh = 0;
        // A plain WMF has no header to give the page size, so the records are first walked without
        // a canvas to find the window extent. The file must reach its EOF record.
        if (!PlayWmf(f, 0, nullptr, ww, wh))
            return FailBits(IS_ERR_BADFILE);
        // Without a placeable header the window extent is the size, at 96 units per inch.
        fw = SizeFor(std::abs(ww), 96.0, dpiX);
        fh = SizeFor(std::abs(wh), 96.0, dpiY);
        c.extX = ww ? ww : 1, c.extY = wh ? wh : 1;
    }
    else
        return FailBits(IS_ERR_BADFILE);
    UINT32 w = 0, h = 0;
    if (*width && *height)
        w = *width, h = *height;
    else
        FitPage(fw, fh, w, h);
    // A zero size is refused here. It can come from an empty frame or window, or from a page that
    // FitPage left empty.
    if (w == 0 || h == 0 || c.extX == 0 || c.extY == 0)
        return FailBits(IS_ERR_BADFILE);
    c.width = w, c.height = h;
    double ww = 0, wh = 0;
    // A dry run first: a file with nothing this reader can draw costs no page.
    Canvas dry = c;
    // The dry run uses the same records as the real pass. A file that does not reach EOF is
    // refused as bad, and one without any bitmap the reader can draw is refused as not supported.
    const bool played = emf ? PlayEmf(f, dry) : PlayWmf(f, placeable ? 22 : 0, &dry, ww, wh);
    if (!played || !dry.drew)
        return FailBits(played ? IS_ERR_NOTSUPPORTED : IS_ERR_BADFILE);
    // Records that together would paint more than 16,777,216 pixels are refused before any page is
    // allocated.
    if (dry.painted > kMaxPaintedPixels)
        return FailBits(IS_ERR_BADFILE);
    BYTE* out = AllocBlock(uint64_t(w) * 3, h);
    if (!out)
        return nullptr;
    // The page starts white, so undrawn areas and vector records stay white.
    std::memset(out, 255, size_t(w) * h * 3);
    c.bits = out;
    // The return value is not checked, because the dry run already walked these same bytes to EOF.
    if (emf)
        PlayEmf(f, c);
    else
        PlayWmf(f, placeable ? 22 : 0, &c, ww, wh);
    *width = w;
    *height = h;
    _is5_SetLastError(IS_ERR_OK);
    return out;
}

UINT32 _is5_WriteRGBToMetafile(HISDEST dest, const BYTE* bits, UINT32 width, UINT32 height, UINT32 rowBytes,
                               UINT32 emf, UINT32)
{
    // WMF coordinates are signed 16-bit, which limits both sides to 32767.
    if (!WriterArgsOk(dest, bits, width, height, rowBytes, 24) || width > 32767 || height > 32767)
        return Fail(IS_ERR_BADPARAM);
    // The starting extent lets the return value count only the bytes this call writes.
    const uint64_t start = dest->Extent();
    const uint64_t dibBytes = 40 + uint64_t((width * 3 + 3) & ~3u) * height;
    ByteWriter w;
    if (!emf)
    {
        // WMF record and file sizes are 32-bit word counts, so the bitmap is kept well below 2^31
        // bytes.
        if (dibBytes > 0x7FFFFFF0)
            return Fail(IS_ERR_BADPARAM);
        ByteWriter ph;
        ph.Le32(kPlaceableKey);
        ph.Le16(0);
        ph.Le16(0);
        ph.Le16(0);
        ph.Le16(width);
        ph.Le16(height);
        ph.Le16(kWriteUnitsPerInch);
        ph.Le32(0);
        uint16_t sum = 0;
        // The checksum is the XOR of the first ten 16-bit words: the key (two words), the handle,
        // the four bounds, the units per inch and the reserved field (two words).
        for (int i = 0; i < 10; ++i)
            sum ^= Le16(ph.bytes.data() + 2 * i);
        ph.Le16(sum);
        // The record is 6 header bytes, 22 parameter bytes and the DIB. dibBytes is always even,
        // so the halving is exact.
        const uint64_t stretchWords = (6 + 22 + dibBytes) / 2;
        // The total counts the 9-word header, the window origin and extent records of 5 words
        // each, the bitmap record and the 3-word EOF record.
        const uint64_t totalWords = 9 + 5 + 5 + stretchWords + 3;
        w.Raw(ph.bytes.data(), ph.bytes.size());
        w.Le16(1);
        w.Le16(9);
        w.Le16(0x0300);
        w.Le32(uint32_t(totalWords));
        w.Le16(0);
        w.Le32(uint32_t(stretchWords));
        w.Le16(0);
        w.Le32(5), w.Le16(kWmfSetWindowOrg), w.Le16(0), w.Le16(0);
        // Height is written before width, the last-first order PlayWmf reads.
        w.Le32(5), w.Le16(kWmfSetWindowExt), w.Le16(height), w.Le16(width);
        w.Le32(uint32_t(stretchWords));
        w.Le16(kWmfStretchDib);
        w.Le32(kSrcCopy);
        w.Le16(0); // DIB_RGB_COLORS
        // Source and destination are both the full bitmap at 0,0, so the reader maps it one unit
        // per pixel inside the placeable bounds.
        w.Le16(height), w.Le16(width), w.Le16(0), w.Le16(0);
        w.Le16(height), w.Le16(width), w.Le16(0), w.Le16(0);
        PutDib(w, bits, width, height, rowBytes);
        w.Le32(3), w.Le16(kWmfEof);
    }
    else
    {
        const uint64_t recSize = 80 + dibBytes;
        // The total is the 88-byte header, the bitmap record and a 20-byte EOF record.
        const uint64_t total = 88 + recSize + 20;
        if (total > 0xFFFFFFF0)
            return Fail(IS_ERR_BADPARAM);
        // The frame is in hundredths of a millimetre: for example, 200 pixels at 100 per inch
        // gives 5080.
        const int32_t frameW = int32_t(std::lround(double(width) * 2540 / kWriteUnitsPerInch));
        const int32_t frameH = int32_t(std::lround(double(height) * 2540 / kWriteUnitsPerInch));
        w.Le32(kEmfHeader), w.Le32(88);
        // The bounds are inclusive, hence the −1.
        w.Le32(0), w.Le32(0), w.Le32(width - 1), w.Le32(height - 1);
        w.Le32(0), w.Le32(0), w.Le32(uint32_t(frameW)), w.Le32(uint32_t(frameH));
        w.Le32(kEmfSignature), w.Le32(0x10000), w.Le32(uint32_t(total)), w.Le32(3);
        w.Le16(1), w.Le16(0), w.Le32(0), w.Le32(0), w.Le32(0);
        w.Le32(1920), w.Le32(1080), w.Le32(508), w.Le32(286);
        w.Le32(kEmfStretchDiBits), w.Le32(uint32_t(recSize));
        w.Le32(0), w.Le32(0), w.Le32(width - 1), w.Le32(height - 1);
        w.Le32(0), w.Le32(0), w.Le32(0), w.Le32(0), w.Le32(width), w.Le32(height);
        // The bitmap header follows the 80-byte record at offset 80, and its bits follow at 120.
        w.Le32(80), w.Le32(40), w.Le32(120), w.Le32(uint32_t(dibBytes - 40));
        w.Le32(0), w.Le32(kSrcCopy), w.Le32(width), w.Le32(height);
        PutDib(w, bits, width, height, rowBytes);
        // The EOF record has no palette and repeats its 20-byte size at its end.
        w.Le32(kEmfEof), w.Le32(20), w.Le32(0), w.Le32(16), w.Le32(20);
    }
    if (!Put(dest, w))
        return 0;
    // If Put fails, the function returns 0. Otherwise it returns the number of bytes added since
    // start.
    return WrittenSince(dest, start);
}
