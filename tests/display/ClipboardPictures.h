#pragma once
// Pictures for the clipboard's on-screen tests: made here (colour bands, or noise that no
// compression shrinks), written as PNG files' bytes, and read back from the clipboard's
// DIB or from a PNG or BMP file's bytes to compare pixels.
#include "platform/base/Memory.h"
#include "platform/imagelib/GdiBridge.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/PictureExchange.h"
#include "platform/ui/Clipboard.h"

#include <cstdint>
#include <vector>

namespace clipboard_pictures
{
using Bytes = std::vector<BYTE>;

// A picture of top-down R, G, B rows.
struct Picture
{
    UINT32 w = 0, h = 0;
    Bytes rgb;
};

inline Picture MakePicture(UINT32 w, UINT32 h, bool noise)
{
    Picture p{w, h, Bytes(size_t(w) * h * 3)};
    uint32_t state = 12345;
    for (size_t i = 0; i < p.rgb.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        p.rgb[i] = noise ? BYTE(state >> 24) : BYTE((i / 3 % w) * 37 + (i / 3 / w) * 11 + (i % 3) * 90);
    }
    return p;
}

inline Bytes PngOf(const Picture& p)
{
    Bytes out;
    HISDEST dest = _is5_OpenMemoryDest(nullptr, 1 << 16, 0);
    if (_is5_WritePNG(dest, p.rgb.data(), p.w, p.h, p.w * 3, 8, 0, nullptr, 2, 0.0, nullptr, 0) != 0)
    {
        UINT32 n = 0;
        const BYTE* written = _is5_GetMemoryDestBuffer(dest, &n);
        out.assign(written, written + n);
    }
    _is5_CloseDest(dest);
    return out;
}

// The pixels of a packed DIB.
inline Picture PixelsOf(const void* dib)
{
    Picture p{_is5_DIBWidth(dib), _is5_DIBHeight(dib), {}};
    p.rgb.resize(size_t(p.w) * p.h * 3);
    if (p.w == 0 || !_is5_DIBToRGB(dib, p.rgb.data()))
        p.rgb.clear();
    return p;
}

// The pixels of a PNG or BMP file's bytes.
inline Picture PixelsOfFile(const Bytes& file)
{
    HGLOBAL dib = gf::imagelib::PictureFileToDib(file.data(), file.size());
    if (!dib)
        return {};
    Picture p = PixelsOf(dib);
    GlobalFree(dib);
    return p;
}

inline bool Same(const Picture& a, const Picture& b)
{
    return a.w == b.w && a.h == b.h && !a.rgb.empty() && a.rgb == b.rgb;
}

// The clipboard's DIB, read as the paste commands read it.
inline Picture ClipboardPicture()
{
    Picture p;
    if (!OpenClipboard(nullptr))
        return p;
    if (HANDLE dib = GetClipboardData(CF_DIB))
        p = PixelsOf(GlobalLock(dib));
    CloseClipboard();
    return p;
}
} // namespace clipboard_pictures
