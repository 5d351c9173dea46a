// CISImageEx: saving by type, with the resolution each writer stores.

#include "imaging/ISImageEx.h"

#include "imaging/ImageFileErrors.h"
#include "imaging/QuickBitmap.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>

namespace
{
using gf::imaging::LastErrorOr;

// Types the writers store; everything else is refused before a file is created.
bool IsWritableType(int type)
{
    // Relies on the order of the IMAGEFILE_ constants: every value from JPG to GIF except PCD
    // passes. WriteByType still returns 5 for a passing value it has no case for, after the file
    // has been created.
    return type >= IMAGEFILE_JPG && type <= IMAGEFILE_GIF && type != IMAGEFILE_PCD;
}

// Closes a written destination: after a failed write (code not 0) whatever file stood there
// is kept and the write's code returned; otherwise the close's own outcome.
int CloseWritten(IS5Dest* dest, int code)
{
    if (code != 0)
        dest->failed = true;
    // The destination is closed in both cases. After a failed write the close's result is ignored;
    // a failed close after a good write, with no library error, reports IS_ERR_FILEWRITE.
    const UINT32 closed = _is5_CloseDest(dest);
    if (code != 0)
        return code;
    return closed ? 0 : int(LastErrorOr(IS_ERR_FILEWRITE));
}

// A converted temporary is written with the settings of the image it came from, so that
// quality, resolution and writer options are not lost to its defaults.
void CopySaveSettings(CISImageEx& dst, const CISImageEx& src)
{
    // Only settings are copied: the temporary keeps the size, depth, palette and bits its
    // conversion gave it.
    dst.m_nThreshold = src.m_nThreshold;
    dst.m_bJpegFlag = src.m_bJpegFlag;
    dst.m_nTiffOption = src.m_nTiffOption;
    dst.m_bBmpFlag = src.m_bBmpFlag;
    dst.m_nJpegQuality = src.m_nJpegQuality;
    dst.m_dSaveResX = src.m_dSaveResX;
    dst.m_dSaveResY = src.m_dSaveResY;
    dst.m_nSaveResUnit = src.m_nSaveResUnit;
}

// Writes one file through write(dest): 1 when the write reports data and the file closes.
template <typename Write> int WriteWholeFile(LPCTSTR path, Write write)
{
    IS5Dest* dest = _is5_OpenFileDestW(path, 0);
    if (!dest)
        return 0;
    const UINT32 n = write(dest);
    if (!n)
        dest->failed = true; // keeps whatever file stood there
    // The close is always made. A result of 1 needs both a nonzero write result and a successful
    // close; callers get only 1 or 0, no error code.
    return _is5_CloseDest(dest) && n ? 1 : 0;
}

// Resolution stored with the 32-bit files written for other programs.
const ISRESOLUTION kFixedFileResolution{76.0, 76.0, 2};
} // namespace

bool CISImageEx::IsWritableFileType(int type)
{
    return IsWritableType(type);
}

// Returns 0 on success, 5 for an empty image or a type no writer takes, and 2 for a missing path.
// Otherwise it returns a library code from opening, writing or closing. IMAGEFILE_AUTO picks the
// type from the extension.
int CISImageEx::Save(LPCTSTR path, int fileType)
{
    if (IsEmpty())
        return 5;
    if (!path || !*path)
        return 2;
    // The type is known before the file is created, so that an unknown extension leaves
    // no empty file behind.
    const int type = fileType == IMAGEFILE_AUTO ? FileTypeFromExtension(path) : fileType;
    if (!IsWritableType(type))
        return 5;
    IS5Dest* dest = _is5_OpenFileDestW(path, 0);
    if (!dest)
        return int(LastErrorOr(IS_ERR_FILEOPEN));
    return CloseWritten(dest, WriteByType(dest, type));
}

int CISImageEx::SaveFromBitmap(LPCTSTR path, int fileType, const CQuickBitmap& image)
{
    if (!image.IsValid())
        return 5;
    if (!path || !*path)
        return 2;
    const int type = fileType == IMAGEFILE_AUTO ? FileTypeFromExtension(path) : fileType;
    if (type != IMAGEFILE_JPG)
    {
        // The other writers take R, G, B rows of their own.
        CISImageEx copy;
        CopySaveSettings(copy, *this);
        const SIZE size{image.GetWidth(), image.GetHeight()};
        if (const int made = copy.Create24(&size))
            return made;
        image.ToRGB24(copy.GetBits(), image.GetWidth(), image.GetHeight());
        // Nothing has been opened on this path. Save on the copy checks the type, so an unwritable
        // one gets 5 after the copy is built but before any file exists.
        return copy.Save(path, type);
    }
    IS5Dest* dest = _is5_OpenFileDestW(path, 0);
    if (!dest)
        return int(LastErrorOr(IS_ERR_FILEOPEN));
    ISRESOLUTION rec{};
    // The resolution comes from this object's save settings, not from the bitmap.
    GetSaveResolution(type, &rec);
    const int w = image.GetWidth(), h = image.GetHeight();
    // The picture's top row is the block's last.
    const BYTE* top = image.GetBits() + size_t(h - 1) * size_t(w) * 4;
    // The negative stride walks up the block: for w = 100, h = 50 the first row read starts at
    // byte 49 * 400 = 19600, and each next one starts 400 bytes earlier.
    _is5_WriteJPGFromBGRA(dest, top, UINT32(w), UINT32(h), -INT32(w * 4), UINT32(m_nJpegQuality), &rec,
                          m_bJpegFlag ? 1 : 0);
    // The JPEG writer's outcome is taken from the library's last error, as in the Write functions.
    return CloseWritten(dest, int(_is5_GetLastError()));
}

int CISImageEx::WriteByType(IS5Dest* dst, int fileType)
{
    if (IsEmpty())
        return 5;
    switch (fileType)
    {
    case IMAGEFILE_JPG:
    case IMAGEFILE_BMP:
    case IMAGEFILE_PCX:
    case IMAGEFILE_PNG:
    case IMAGEFILE_TIFF:
    case IMAGEFILE_TGA:
    case IMAGEFILE_WMF:
    case IMAGEFILE_EMF:
    case IMAGEFILE_PSD:
    {
        // A depth mismatch is handled by converting into a local temporary. A conversion code
        // other than 0 is returned before anything is written.
        if (m_nBpp == 24)
            return Write24(dst, fileType);
        CISImageEx tmp;
        const int code = ConvertTo24Into(&tmp);
        if (code != 0)
            return code;
        CopySaveSettings(tmp, *this);
        return tmp.Write24(dst, fileType);
    }
    case IMAGEFILE_JPG_GRAY:
    {
        // Always converted with ToGray8Into, even when the image is already 8-bit.
        CISImageEx tmp;
        const int code = ToGray8Into(&tmp);
        if (code != 0)
            return code;
        CopySaveSettings(tmp, *this);
        return tmp.Write8(dst, fileType);
    }
    case IMAGEFILE_BMP_8:
    case IMAGEFILE_PCX_8:
    case IMAGEFILE_PNG_8:
    case IMAGEFILE_TIFF_8:
    case IMAGEFILE_TGA_8:
    case IMAGEFILE_PSD_8:
    case IMAGEFILE_GIF:
    {
        if (m_nBpp == 8)
            return Write8(dst, fileType);
        CISImageEx tmp;
        const int code = ConvertTo8Into(&tmp, nullptr, 0);
        if (code != 0)
            return code;
        CopySaveSettings(tmp, *this);
        return tmp.Write8(dst, fileType);
    }
    case IMAGEFILE_WBMP:
    {
        CISImageEx tmp;
        const int code = ConvertToTwoColor(&tmp, m_nThreshold);
        if (code != 0)
            return code;
        // A conversion that reports success but leaves the temporary empty is returned as 1.
        if (tmp.IsEmpty())
            return 1;
        CopySaveSettings(tmp, *this);
        return tmp.Write8(dst, fileType);
    }
    case IMAGEFILE_TIFF_1:
    case IMAGEFILE_PNG_1:
    case IMAGEFILE_BMP_1:
    {
        if (m_nBpp == 1)
            return Write1Bit(dst, fileType);
        CISImageEx tmp;
        const int code = ConvertTo1BitInto(&tmp, 0, 8);
        if (code != 0)
            return code;
        CopySaveSettings(tmp, *this);
        return tmp.Write1Bit(dst, fileType);
    }
    default:
        return 5;
    }
}

void CISImageEx::GetSaveResolution(int fileType, ISRESOLUTION* record) const
{
    // Each writer gets the resolution in its own form; units other than 2 and 3 give zeros or pass
    // x and y through. For example, 300 in unit 2 becomes 300 with unit 1 for JPEG, 11811 for BMP
    // and 11811.03 with unit 1 for PNG. 118 in unit 3 becomes 299.72 with unit 1 for JPEG and
    // 11800 for BMP.
    const double x = m_dSaveResX, y = m_dSaveResY;
    const int unit = m_nSaveResUnit;
    switch (fileType)
    {
    case IMAGEFILE_JPG:
    case IMAGEFILE_JPG_GRAY:
        *record = unit == 2   ? ISRESOLUTION{x, y, 1}
                  : unit == 3 ? ISRESOLUTION{x * 2.54, y * 2.54, 1}
                              : ISRESOLUTION{x, y, 0};
        break;
    case IMAGEFILE_BMP:
    case IMAGEFILE_BMP_8:
    case IMAGEFILE_BMP_1:
        *record = unit == 2   ? ISRESOLUTION{x * 39.37, y * 39.37, 0}
                  : unit == 3 ? ISRESOLUTION{x * 100.0, y * 100.0, 0}
                              : ISRESOLUTION{0.0, 0.0, 0};
        break;
    case IMAGEFILE_PNG:
    case IMAGEFILE_PNG_8:
    case IMAGEFILE_PNG_1:
        *record = unit == 2   ? ISRESOLUTION{x * 39.3701, y * 39.3701, 1}
                  : unit == 3 ? ISRESOLUTION{x * 100.0, y * 100.0, 1}
                              : ISRESOLUTION{x, y, 0};
        break;
    case IMAGEFILE_TIFF:
    case IMAGEFILE_TIFF_8:
    case IMAGEFILE_TIFF_1:
        *record = ISRESOLUTION{x, y, unit};
        break;
    default:
        *record = ISRESOLUTION{0.0, 0.0, 1};
        break;
    }
}

int CISImageEx::Write24(IS5Dest* dst, int fileType)
{
    // Returns 5 unless the image is non-empty and 24-bit, and also for a type with no 24-bit
    // writer; otherwise the library's last error after the write.
    if (IsEmpty() || m_nBpp != 24)
        return 5;
    ISRESOLUTION rec{};
    GetSaveResolution(fileType, &rec);
    const BYTE* bits = GetBits();
    const UINT32 w = UINT32(m_nWidth), h = UINT32(m_nHeight), rb = UINT32(GetRowBytes());
    switch (fileType)
    {
    case IMAGEFILE_JPG:
        _is5_WriteJPG(dst, bits, w, h, 24, rb, UINT32(m_nJpegQuality), &rec, m_bJpegFlag ? 1 : 0);
        break;
    case IMAGEFILE_BMP:
        _is5_WriteBMP(dst, bits, w, h, 24, w * 3, 0x1000000, nullptr, &rec, 0);
        break;
    case IMAGEFILE_PCX:
        _is5_WritePCX(dst, bits, w, h, 24, rb, nullptr, &rec, 0);
        break;
    case IMAGEFILE_PNG:
        // PNG output text held by the library is cleared first, so it is not written into this
        // file.
        _is5_ClearPNGOutputText();
        _is5_WritePNG(dst, bits, w, h, rb, 8, 0, nullptr, 2, 0.345, &rec, 0);
        break;
    case IMAGEFILE_TIFF:
        _is5_WriteTIFF(dst, bits, w, h, 24, rb, nullptr, UINT32(m_nTiffOption), &rec, 0);
        break;
    case IMAGEFILE_TGA:
        _is5_WriteTGA(dst, bits, w, h, 24, rb, nullptr, nullptr, 0);
        break;
    case IMAGEFILE_WMF:
    case IMAGEFILE_EMF:
        _is5_WriteRGBToMetafile(dst, bits, w, h, rb, fileType == IMAGEFILE_WMF ? 0 : 1, 0);
        break;
    case IMAGEFILE_PSD:
        _is5_WritePSD(dst, bits, w, h, 24, rb, nullptr, 0);
        break;
    default:
        return 5;
    }
    // The writers' return values are not checked; the library's last error is the result, which
    // Save hands to CloseWritten.
    return int(_is5_GetLastError());
}

int CISImageEx::Write8(IS5Dest* dst, int fileType)
{
    if (IsEmpty() || m_nBpp != 8)
        return 5;
    ISRESOLUTION rec{};
    GetSaveResolution(fileType, &rec);
    const BYTE* bits = GetBits();
    const UINT32 w = UINT32(m_nWidth), h = UINT32(m_nHeight), rb = UINT32(GetRowBytes());
    switch (fileType)
    {
    case IMAGEFILE_JPG_GRAY:
        // JPEG text and markers held by the library are cleared before the gray write; the 24-bit
        // JPEG path in Write24 does not clear them.
        _is5_ClearJPGOutputText();
        _is5_ClearJPGOutputMarkers();
        _is5_WriteJPG(dst, bits, w, h, 8, rb, UINT32(m_nJpegQuality), &rec, m_bJpegFlag ? 1 : 0);
        break;
    case IMAGEFILE_BMP_8:
        _is5_WriteBMP(dst, bits, w, h, 8, rb, UINT32(m_nColors), m_Palette, &rec, m_bBmpFlag ? 1 : 0);
        break;
    case IMAGEFILE_PCX_8:
        _is5_WritePCX(dst, bits, w, h, 8, rb, m_Palette, &rec, 0);
        break;
    case IMAGEFILE_PNG_8:
        _is5_ClearPNGOutputText();
        _is5_WritePNG(dst, bits, w, h, rb, 8, UINT32(m_nColors), m_Palette, 3, 0.345, &rec, 0);
        break;
    case IMAGEFILE_TIFF_8:
        _is5_WriteTIFF(dst, bits, w, h, 8, rb, m_Palette, UINT32(m_nTiffOption), &rec, 0);
        break;
    case IMAGEFILE_TGA_8:
        _is5_WriteTGA(dst, bits, w, h, 8, rb, m_Palette, &rec, 0);
        break;
    case IMAGEFILE_PSD_8:
        _is5_WritePSD(dst, bits, w, h, 8, rb, m_Palette, 0);
        break;
    case IMAGEFILE_WBMP:
        _is5_WriteWBMP(dst, bits, w, h, w, 0);
        break;
    case IMAGEFILE_GIF:
        _is5_WriteGIF(dst, bits, w, h, rb, 0, -1, 8, m_Palette, 0);
        break;
    default:
        return 5;
    }
    return int(_is5_GetLastError());
}

int CISImageEx::Write1Bit(IS5Dest* dst, int fileType)
{
    if (IsEmpty() || m_nBpp != 1)
        return 5;
    ISRESOLUTION rec{};
    GetSaveResolution(fileType, &rec);
    const BYTE* bits = GetBits();
    const UINT32 w = UINT32(m_nWidth), h = UINT32(m_nHeight), rb = UINT32(GetRowBytes());
    // Whether palette entry 0 is black picks the TIFF writer's last argument, 32 or 0; PNG and BMP
    // take the palette itself.
    const RGBQUAD e0 = m_Palette[0];
    const bool blackFirst = e0.rgbRed == 0 && e0.rgbGreen == 0 && e0.rgbBlue == 0;
    switch (fileType)
    {
    case IMAGEFILE_TIFF_1:
        _is5_WriteTIFF(dst, bits, w, h, 1, rb, nullptr, UINT32(m_nTiffOption), &rec, blackFirst ? 32 : 0);
        break;
    case IMAGEFILE_PNG_1:
        _is5_WritePNG(dst, bits, w, h, rb, 1, 2, m_Palette, 3, 0.0, &rec, 0);
        break;
    case IMAGEFILE_BMP_1:
        _is5_WriteBMP(dst, bits, w, h, 1, rb, 2, m_Palette, &rec, 0);
        break;
    default:
        return 5;
    }
    return int(_is5_GetLastError());
}

int CISImageEx::SavePNG32(LPCTSTR path)
{
    // Only 32-bit images are written; unlike Save, this reports 1 or 0, not an error code.
    if (IsEmpty() || m_nBpp != 32 || !path || !*path)
        return 0;
    return WriteWholeFile(path,
                          [&](IS5Dest* dest)
                          {
                              // Rows are taken as packed, width * 4 bytes each, and stored with
                              // the fixed 76 by 76 resolution in unit 2.
                              return _is5_WritePNG(dest, GetBits(), UINT32(m_nWidth), UINT32(m_nHeight),
                                                   UINT32(m_nWidth) * 4, 8, 0, nullptr, 6, 0.0,
                                                   &kFixedFileResolution, 0);
                          });
}

int CISImageEx::SaveTIFF32(LPCTSTR path)
{
    if (IsEmpty() || m_nBpp != 32 || !path || !*path)
        return 0;
    return WriteWholeFile(path,
                          [&](IS5Dest* dest)
                          {
                              // The TIFF option set on the object still applies; rows are taken as
                              // packed, width * 4 bytes each.
                              return _is5_WriteTIFF(dest, GetBits(), UINT32(m_nWidth), UINT32(m_nHeight), 32,
                                                    UINT32(m_nWidth) * 4, nullptr, UINT32(m_nTiffOption),
                                                    &kFixedFileResolution, 0);
                          });
}

int CISImageEx::WriteBGRAasPNG(LPCTSTR path, const BYTE* bgra, int width, int height)
{
    if (!path || !*path || !bgra || width <= 0 || height <= 0)
        return 0;
    const size_t row = size_t(width) * 4;
    // The block size is worked out in size_t and refused above kImageLibMaxBlockBytes before
    // anything is allocated.
    if (row * size_t(height) > kImageLibMaxBlockBytes)
        return 0;
    BYTE* buffer = static_cast<BYTE*>(malloc(row * size_t(height)));
    if (!buffer)
        return 0;
    // Builds a top-down copy with red and blue swapped: input row height - 1 - y becomes output
    // row y, and bytes B, G, R, A become R, G, B, A. With height 3, output row 0 is input row 2.
    for (int y = 0; y < height; ++y)
    {
        const BYTE* in = bgra + row * size_t(height - 1 - y);
        BYTE* out = buffer + row * size_t(y);
        for (int x = 0; x < width; ++x)
        {
            out[4 * x] = in[4 * x + 2];
            out[4 * x + 1] = in[4 * x + 1];
            out[4 * x + 2] = in[4 * x];
            out[4 * x + 3] = in[4 * x + 3];
        }
    }
    const int result =
        WriteWholeFile(path,
                       [&](IS5Dest* dest)
                       {
                           return _is5_WritePNG(dest, buffer, UINT32(width), UINT32(height), UINT32(row), 8,
                                                0, nullptr, 6, 0.0, &kFixedFileResolution, 0);
                       });
    // The buffer is freed whether or not the write succeeded; the result is WriteWholeFile's 1 or
    // 0.
    free(buffer);
    return result;
}
