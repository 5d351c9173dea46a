// Pictures exchanged with other programs: DIBs as PNG and BMP files and back.

#include "platform/imagelib/PictureExchange.h"

#include "platform/imagelib/GdiBridge.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibIo.h"

#include <cstring>

namespace
{
// The BMP file header: 'BM', the file size, 4 reserved bytes, then the pixel offset.
constexpr size_t kFileHeaderBytes = 14;

// Little-endian; Put32 writes the low half first.
void Put16(BYTE* p, uint32_t v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

void Put32(BYTE* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Where a DIB's rows start, counted from its header, as the BMP reader looks for them;
// 0 when the header is damaged or the DIB is shorter than it says.
size_t PixelOffset(const void* dib, size_t size)
{
    if (!dib || size < sizeof(BITMAPINFOHEADER) || _is5_DIBWidth(dib) == 0)
        return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    // The colour table holds biClrUsed entries capped at 2^bits, or a full table when biClrUsed is
    // 0: a 4-bit DIB with biClrUsed 0 has 16 entries. The three 4-byte masks are counted only
    // after a 40-byte header with BI_BITFIELDS. Rows are padded to 4 bytes, so 3 pixels at 24 bits
    // take 12.
    size_t colors = 0;
    if (h.biBitCount <= 8)
        colors = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << h.biBitCount) : size_t(1) << h.biBitCount;
    const size_t masks = h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
    // A negative height marks top-down rows and has the same size.
    const size_t height = size_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    const size_t rowBytes = (size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const size_t offset = h.biSize + masks + colors * sizeof(RGBQUAD);
    return offset + rowBytes * height <= size ? offset : 0;
}

// The picture of a PNG or BMP file as top-down 8-bit R, G, B rows; null when it is
// neither or cannot be read. The block is the library's (GlobalFree).
BYTE* ReadRgb(const BYTE* bytes, size_t size, UINT32* width, UINT32* height)
{
    // The memory source takes a 32-bit size, so larger input is refused.
    if (!bytes || size == 0 || size > 0xFFFFFFFFu)
        return nullptr;
    HISSRC source = _is5_OpenMemorySource(bytes, UINT32(size));
    if (!source)
        return nullptr;
    const UINT32 format = _is5_GuessFileType(source, u"");
    BYTE* rgb = nullptr;
    if (format == IS_FMT_PNG)
        rgb = _is5_ReadPNG(source, width, height, 24, nullptr, 0);
    else if (format == IS_FMT_BMP)
        rgb = _is5_ReadBMP(source, width, height, 24, nullptr, 0);
    // The source is closed on every path; the returned block is the caller's.
    _is5_CloseSource(source);
    return rgb;
}
} // namespace

namespace gf::imagelib
{
std::vector<BYTE> DibToBmpFile(const void* dib, size_t size)
{
    const size_t offset = PixelOffset(dib, size);
    // The file size must fit the 32-bit header field.
    if (offset == 0 || size > 0xFFFFFFFFu - kFileHeaderBytes)
        return {};
    std::vector<BYTE> file(kFileHeaderBytes + size);
    file[0] = 'B';
    file[1] = 'M';
    Put32(&file[2], uint32_t(file.size()));
    // The pixel offset in a file also counts the 14-byte header.
    Put32(&file[10], uint32_t(kFileHeaderBytes + offset));
    std::memcpy(&file[kFileHeaderBytes], dib, size);
    return file;
}

std::vector<BYTE> DibToPngFile(const void* dib, size_t size)
{
    // The DIB passes through the BMP reader, which converts it to R, G, B rows. A damaged DIB
    // gives an empty file, so ReadRgb fails.
    const std::vector<BYTE> bmp = DibToBmpFile(dib, size);
    UINT32 w = 0, h = 0;
    BYTE* rgb = ReadRgb(bmp.data(), bmp.size(), &w, &h);
    if (!rgb)
        return {};
    std::vector<BYTE> png;
    if (HISDEST dest = _is5_OpenMemoryDest(nullptr, 1 << 16, 0))
    {
        // Colour type 2 at 8 bits: R, G, B rows of w * 3 bytes.
        if (_is5_WritePNG(dest, rgb, w, h, w * 3, 8, 0, nullptr, 2, 0.0, nullptr, 0) != 0)
        {
            UINT32 n = 0;
            const BYTE* written = _is5_GetMemoryDestBuffer(dest, &n);
            if (written)
                png.assign(written, written + n);
        }
        // A failed close discards what was written.
        if (_is5_CloseDest(dest) == 0)
            png.clear();
    }
    GlobalFree(rgb);
    return png;
}

HGLOBAL PictureFileToDib(const BYTE* bytes, size_t size)
{
    UINT32 w = 0, h = 0;
    BYTE* rgb = ReadRgb(bytes, size, &w, &h);
    if (!rgb)
        return nullptr;
    // 24-bit rows are padded to 4 bytes: width 5 needs 15 bytes, padded to 16. GPTR memory is
    // zeroed, so the padding stays 0.
    const size_t rowBytes = (size_t(w) * 3 + 3) / 4 * 4;
    auto* dib = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(BITMAPINFOHEADER) + rowBytes * h));
    if (dib)
    {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = LONG(w);
        header.biHeight = LONG(h);
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(rowBytes * h);
        std::memcpy(dib, &header, sizeof header);
        // Rows bottom-up, B, G, R.
        for (UINT32 y = 0; y < h; ++y)
        {
            const BYTE* s = rgb + size_t(y) * w * 3;
            // Row y of the top-down input lands at row h - 1 - y, and R and B swap places.
            BYTE* d = dib + sizeof header + size_t(h - 1 - y) * rowBytes;
            for (UINT32 x = 0; x < w; ++x)
            {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        }
    }
    GlobalFree(rgb);
    return dib;
}
} // namespace gf::imagelib
