// Format detection by content.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>

using namespace gf::imagelib;

namespace gf::imagelib
{
bool ParseWbmp(IS5Source* src, uint32_t& width, uint32_t& height, bool exact);
bool IsPhotoCd(IS5Source* src);
} // namespace gf::imagelib

namespace
{
// Returns the text after the last dot, with ASCII capitals lowered and other characters kept. It
// is empty when the path is null, has no dot, or its last dot comes before the last slash or
// backslash, meaning the dot belongs to a folder name. For example, "C:\Pics.v2\Scan.TGA" gives
// "tga", and "dir.x/file" gives an empty string.
std::u16string LowerExtension(LPCWSTR path)
{
    if (!path)
        return {};
    std::u16string p(path);
    const size_t dot = p.find_last_of(u'.');
    const size_t slash = p.find_last_of(u"/\\");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && slash > dot))
        return {};
    std::u16string e = p.substr(dot + 1);
    for (char16_t& c : e)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return e;
}

// Checks the 18-byte TGA header. The colour map type must be 0 or 1 and the little-endian width
// and height must be nonzero. Image types 1 and 9 (colour-mapped) need a map and 8 bits, 2 and 10
// (true colour) need 15, 16, 24 or 32 bits, and 3 and 11 (grey) need 8 bits.
bool PlausibleTga(const BYTE* h, size_t n)
{
    if (n < 18)
        return false;
    const unsigned mapType = h[1], type = h[2], depth = h[16];
    const unsigned w = Le16(h + 12), ht = Le16(h + 14);
    if (mapType > 1 || w == 0 || ht == 0)
        return false;
    switch (type)
    {
    case 1:
    case 9:
        return mapType == 1 && depth == 8;
    case 2:
    case 10:
        return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    case 3:
    case 11:
        return depth == 8;
    default:
        return false;
    }
}
} // namespace

UINT32 _is5_GuessFileType(HISSRC source, LPCWSTR path)
{
    if (!source)
        return Fail(IS_ERR_BADPARAM);
    // Zeroing the array means bytes past a short read are zero; each test still checks n first.
    BYTE h[64] = {};
    // Reads from the start and then rewinds, so a later parser or probe begins at offset zero.
    source->SeekTo(0);
    const size_t n = source->Read(h, sizeof h);
    source->SeekTo(0);
    _is5_SetLastError(IS_ERR_OK);
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)
        return IS_FMT_JPG;
    if (n >= 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0)
        return IS_FMT_PNG;
    if (n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0))
        return IS_FMT_GIF;
    if (n >= 4 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0))
        return IS_FMT_TIFF;
    if (n >= 6 && std::memcmp(h, "8BPS", 4) == 0 && Be16(h + 4) == 1)
        return IS_FMT_PSD;
    if (n >= 18 && h[0] == 'B' && h[1] == 'M' &&
        (Le32(h + 14) == 12 || (Le32(h + 14) >= 40 && Le32(h + 14) <= 124)))
        return IS_FMT_BMP;
    if (n >= 4 && Le32(h) == 0x9AC6CDD7)
        return IS_FMT_WMF; // placeable metafile
    // A standard metafile header: type 1 or 2, a header size of 9 words, and version 0x100 or
    // 0x300.
    if (n >= 18 && (Le16(h) == 1 || Le16(h) == 2) && Le16(h + 2) == 9 &&
        (Le16(h + 4) == 0x100 || Le16(h + 4) == 0x300))
        return IS_FMT_WMF;
    // An EMF file starts with record type 1 and carries " EMF" at offset 40.
    if (n >= 44 && Le32(h) == 1 && std::memcmp(h + 40, " EMF", 4) == 0)
        return IS_FMT_EMF;
    // PCX: manufacturer byte 0x0A, version at most 5, encoding 1, and 1, 2, 4 or 8 bits per pixel.
    if (n >= 4 && h[0] == 0x0A && h[1] <= 5 && h[2] == 1 &&
        (h[3] == 1 || h[3] == 2 || h[3] == 4 || h[3] == 8))
        return IS_FMT_PCX;
    if (IsPhotoCd(source))
    {
        // The probe may leave the read position elsewhere, so it is reset before returning.
        source->SeekTo(0);
        return IS_FMT_PCD;
    }
    // Formats without a signature: a TGA footer, or the extension with a header that
    // fits it; a WBMP whose size matches its data exactly.
    const std::u16string ext = LowerExtension(path);
    uint32_t w = 0, ht = 0;
    // The TGA footer fills the last 26 bytes, and its signature sits in the final 18. With the
    // 18-byte header that makes 44 bytes, so shorter sources skip the footer test.
    if (source->Size() >= 44)
    {
        BYTE foot[18];
        if (source->SeekTo(source->Size() - 18) && source->ReadExact(foot, 18) &&
            std::memcmp(foot, "TRUEVISION-XFILE.", 17) == 0 && PlausibleTga(h, n))
        {
            source->SeekTo(0);
            return IS_FMT_TGA;
        }
    }
    if (ext == u"tga" && PlausibleTga(h, n))
    {
        source->SeekTo(0);
        return IS_FMT_TGA;
    }
    // Exact matching is asked for unless the extension is wbmp or wbm, so a file without that
    // extension needs the stricter size check.
    if (ParseWbmp(source, w, ht, ext != u"wbmp" && ext != u"wbm"))
    {
        source->SeekTo(0);
        return IS_FMT_WBMP;
    }
    // Every exit leaves the source rewound, including the one that matches nothing.
    source->SeekTo(0);
    return IS_FMT_UNKNOWN;
}
