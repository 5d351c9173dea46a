// CISImageEx: loading image files with the depth callers expect, their resolution
// records, camera-RAW thumbnails and JPEG files into a quick bitmap.

#include "imaging/ISImageEx.h"

#include "imaging/ImageFileErrors.h"
#include "imaging/JpegOrientation.h"
#include "imaging/QuickBitmap.h"
#include "imaging/RawDecoder.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibIo.h"
#include "platform/base/ImageMemory.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <unistd.h>

namespace
{
using gf::imaging::LastErrorOr;

// Pixels of real files are at most a few times taller than wide (fax modes are 1:2); a
// file claiming more has a damaged resolution, and stretching by it would only cost
// memory. Not-a-number fails the test too.
bool AspectCorrectionIsSane(double ratio)
{
    constexpr double kMaxStretch = 8.0;
    return ratio >= 1.0 / kMaxStretch && ratio <= kMaxStretch;
}

std::string Narrow(LPCTSTR path)
{
    return gf::Utf16ToUtf8(std::u16string_view(path));
}

bool IsTiffType(int type)
{
    return type == IMAGEFILE_TIFF || type == IMAGEFILE_TIFF_8 || type == IMAGEFILE_TIFF_1;
}

// Runs a read so that no exception leaves it: memory that ran out is code 1, anything
// else the imaging library's code for a damaged file.
template <class Read> int Guarded(Read read)
{
    try
    {
        return read();
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
    catch (...)
    {
        return int(IS_ERR_BADFILE);
    }
}

struct SourceCloser
{
    void operator()(IS5Source* src) const { _is5_CloseSource(src); }
};
using SourcePtr = std::unique_ptr<IS5Source, SourceCloser>;
} // namespace

// A failed read leaves this image as it was: the file is read into a fresh image that
// is taken over only when it holds pixels.
int CISImageEx::Load(LPCTSTR path, int fileType, int page)
{
    if (!path || !*path)
        return 2;
    return Guarded([&] { return LoadFile(path, fileType, page); });
}

int CISImageEx::LoadFile(LPCTSTR path, int fileType, int page)
{
    CISImageEx img;
    img.m_nPreviewWidth = m_nPreviewWidth;
    img.m_nPreviewHeight = m_nPreviewHeight;
    img.m_bWantAlpha = m_bWantAlpha;
    img.m_nJpegFullWidth = m_nJpegFullWidth;
    img.m_nJpegFullHeight = m_nJpegFullHeight;
    img.m_dSaveResX = m_dSaveResX;
    img.m_dSaveResY = m_dSaveResY;
    img.m_nSaveResUnit = m_nSaveResUnit;
    int type = fileType;
    if (type == IMAGEFILE_AUTO)
    {
        SourcePtr src(_is5_OpenFileSourceW(path));
        if (!src)
            return 5;
        type = DetectFileType(src.get(), path);
        if (type == IMAGEFILE_AUTO)
            return 5;
    }
    int code = 0;
    // How the stored rows stand to the picture: a JPEG file's EXIF orientation, a TIFF
    // file's orientation tag, each turned the same way.
    int orientation = 1;
    if (type == IMAGEFILE_WMF || type == IMAGEFILE_EMF)
    {
        UINT32 w = 0, h = 0;
        BYTE* bits = _is5_ReadMetafile(path, &w, &h, 100, 100, 0, 0);
        code = int(_is5_GetLastError());
        if (!bits)
            return code ? code : 5;
        img.AdoptLibraryBlock(bits, int(w), int(h), 24);
        img.m_nFileType = type;
        img.m_nPage = 0;
    }
    else
    {
        SourcePtr src(_is5_OpenFileSourceW(path));
        if (!src)
            return int(LastErrorOr(IS_ERR_FILEOPEN));
        code = img.ReadFromSource(src.get(), type, page);
        if (code != 0)
            return code;
        if (img.IsEmpty())
            return 5; // a type number no reader handles
        if (m_bAutoOrient && IsTiffType(type))
        {
            _is5_Seek(src.get(), 0, 0);
            orientation = int(_is5_GetTIFFOrientation(src.get(), UINT32(page)));
        }
    }
    if (m_bAutoOrient && type == IMAGEFILE_JPG)
        orientation = CJpegOrientation().ReadOrientation(path);
    switch (orientation)
    {
    case 3:
        img.Rotate(180);
        break;
    case 6:
        img.Rotate(90);
        break;
    case 8:
        img.Rotate(270);
        break;
    default:
        break;
    }
    const int taken = TakeFrom(&img);
    if (taken != 0)
        return taken;
    m_strPath = path;
    m_nPage = img.m_nPage;
    m_nJpegFullWidth = img.m_nJpegFullWidth;
    m_nJpegFullHeight = img.m_nJpegFullHeight;
    m_dSaveResX = img.m_dSaveResX;
    m_dSaveResY = img.m_dSaveResY;
    m_nSaveResUnit = img.m_nSaveResUnit;
    return code;
}

// An exception of a reader leaves the image empty, as every failed read does.
int CISImageEx::ReadFromSource(IS5Source* src, int fileType, int page)
{
    bool thrown = true;
    const int code = Guarded(
        [&]
        {
            const int read = ReadSource(src, fileType, page);
            thrown = false;
            return read;
        });
    if (thrown)
        Clear();
    return code;
}

int CISImageEx::ReadSource(IS5Source* src, int fileType, int page)
{
    Clear();
    UINT32 w = 0, h = 0;
    BYTE* bits = nullptr;
    int bpp = 24;
    int colors = -1; // -1: 2^bpp; otherwise the count to use
    INT32 gifTransparent = -1;
    // Reads at a palette depth, then completes the palette from the file; the result
    // stays the read's own last error.
    auto readPaletted = [&](BYTE* (*read)(HISSRC, UINT32*, UINT32*, UINT32, RGBQUAD*, UINT32), int depth,
                            BOOL (*query)(HISSRC, UINT32*, RGBQUAD*, UINT32))
    {
        bpp = depth;
        bits = read(src, &w, &h, UINT32(depth), m_Palette, 0);
        if (!bits)
            return;
        const UINT32 readCode = _is5_GetLastError();
        _is5_Seek(src, 0, 0);
        UINT32 n = 0;
        if (query(src, &n, m_Palette, 0))
            colors = int(std::min<UINT32>(n, 256));
        _is5_SetLastError(readCode);
    };
    switch (fileType)
    {
    case IMAGEFILE_JPG:
    case IMAGEFILE_JPG_GRAY:
    {
        UINT32 fw = 0, fh = 0, fbpp = 0;
        if (_is5_GetJPGDims(src, &fw, &fh, &fbpp, nullptr))
        {
            m_nJpegFullWidth = int(fw);
            m_nJpegFullHeight = int(fh);
        }
        _is5_Seek(src, 0, 0);
        SetJpegScale(int(fw), int(fh));
        bpp = fileType == IMAGEFILE_JPG ? 24 : 8;
        bits = _is5_ReadJPG(src, &w, &h, UINT32(bpp), 0);
        if (bpp == 8)
        {
            for (int i = 0; i < 256; ++i)
                m_Palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), BYTE(i)};
            colors = 256;
        }
        break;
    }
    case IMAGEFILE_BMP:
        bits = _is5_ReadBMP(src, &w, &h, 24, nullptr, 0);
        break;
    case IMAGEFILE_PCX:
        bits = _is5_ReadPCX(src, &w, &h, 24, nullptr, 0);
        break;
    case IMAGEFILE_TGA:
        bits = _is5_ReadTGA(src, &w, &h, 24, nullptr, 0);
        break;
    case IMAGEFILE_PSD:
        bits = _is5_ReadPSD(src, &w, &h, 24, nullptr, 0);
        break;
    case IMAGEFILE_BMP_8:
        readPaletted(_is5_ReadBMP, 8, _is5_GetBMPPalette);
        break;
    case IMAGEFILE_PCX_8:
        readPaletted(_is5_ReadPCX, 8, _is5_GetPCXPalette);
        break;
    case IMAGEFILE_TGA_8:
        readPaletted(_is5_ReadTGA, 8, _is5_GetTGAPalette);
        break;
    case IMAGEFILE_PSD_8:
        readPaletted(_is5_ReadPSD, 8, _is5_GetPSDPalette);
        break;
    case IMAGEFILE_PNG:
        bpp = m_bWantAlpha ? 32 : 24;
        bits = _is5_ReadPNG(src, &w, &h, UINT32(bpp), nullptr, 0);
        break;
    case IMAGEFILE_PNG_8:
    case IMAGEFILE_PNG_1:
        // Asked for alpha, a palette or grey file's transparency chunk becomes the alpha
        // channel: the library expands it with the colours, which are those the palette
        // read gives. Without the chunk every pixel is opaque, as after that read.
        if (m_bWantAlpha)
        {
            bpp = 32;
            bits = _is5_ReadPNG(src, &w, &h, 32, nullptr, 0);
        }
        else
            readPaletted(_is5_ReadPNG, fileType == IMAGEFILE_PNG_8 ? 8 : 1, _is5_GetPNGPalette);
        break;
    case IMAGEFILE_BMP_1:
        readPaletted(_is5_ReadBMP, 1, _is5_GetBMPPalette);
        break;
    case IMAGEFILE_TIFF:
        bpp = m_bWantAlpha ? 32 : 24;
        bits = _is5_ReadTIFF(src, &w, &h, UINT32(bpp), nullptr, UINT32(page), 0);
        m_nPage = page;
        break;
    case IMAGEFILE_TIFF_8:
        bpp = 8;
        bits = _is5_ReadTIFF(src, &w, &h, 8, m_Palette, UINT32(page), 0);
        colors = 256;
        m_nPage = page;
        break;
    case IMAGEFILE_TIFF_1:
        bpp = 1;
        bits = _is5_ReadTIFF(src, &w, &h, 1, m_Palette, UINT32(page), 0);
        m_Palette[0] = RGBQUAD{255, 255, 255, 0};
        m_Palette[1] = RGBQUAD{0, 0, 0, 0};
        colors = 2;
        m_nPage = page;
        break;
    case IMAGEFILE_WBMP:
        bpp = 8;
        bits = _is5_ReadWBMP(src, &w, &h, m_Palette, 8, 0);
        colors = 2;
        break;
    case IMAGEFILE_PCD:
        bits = _is5_ReadPCD(src, &w, &h, 3, 0);
        break;
    case IMAGEFILE_GIF:
    {
        bpp = 8;
        bits = _is5_ReadGIF(src, &w, &h, &gifTransparent, m_Palette, 0);
        if (bits)
        {
            const UINT32 code = _is5_GetLastError();
            _is5_Seek(src, 0, 0);
            UINT32 gw = 0, gh = 0, gbits = 8;
            _is5_GetGIFDims(src, &gw, &gh, &gbits);
            colors = 1 << std::clamp<int>(int(gbits), 1, 8);
            _is5_SetLastError(code);
        }
        break;
    }
    default:
        return 0;
    }
    const int code = int(_is5_GetLastError());
    if (!bits)
        return code ? code : 5;
    ReadResolution(src, fileType);
    m_dSaveResX = m_dResX;
    m_dSaveResY = m_dResY;
    m_nSaveResUnit = m_nResUnit;
    AdoptLibraryBlock(bits, int(w), int(h), bpp);
    if (bpp <= 8 && colors >= 0)
        m_nColors = colors;
    m_nFileType = fileType;
    if ((fileType == IMAGEFILE_TIFF || fileType == IMAGEFILE_TIFF_8) && m_dResX != m_dResY && m_dResX > 0)
    {
        const double ratio = m_dResY / m_dResX;
        if (ratio > 0 && std::fabs(1.0 - ratio) > 0.25 && AspectCorrectionIsSane(ratio))
        {
            const double newHeight = std::floor(double(m_nHeight) / ratio);
            CISImageEx resized;
            if (newHeight >= 1 && uint64_t(m_nWidth) * uint64_t(newHeight) * 4 <= kImageLibMaxBlockBytes &&
                resized.ResizeFrom(this, m_nWidth, int(newHeight), 0, 0) == 0)
                TakeFrom(&resized);
        }
    }
    int converted = 0;
    if (m_bWantAlpha && m_nBpp == 8 && gifTransparent >= 0 && gifTransparent < 256)
        converted = ConvertKeyedTo32(BYTE(gifTransparent));
    else
        converted = m_bWantAlpha ? (m_nBpp != 32 ? ConvertTo32() : 0) : (m_nBpp != 24 ? ConvertTo24() : 0);
    return code ? code : converted;
}

// An 8-bit image whose pixels of index `key` are transparent (a GIF's transparent
// colour) becomes 32 bits: the palette colours, alpha 0 for the key and 255 elsewhere.
int CISImageEx::ConvertKeyedTo32(BYTE key)
{
    CISImageEx rgb, rgba;
    int code = ConvertTo24Into(&rgb);
    if (code == 0)
        code = rgb.ConvertTo32Into(&rgba);
    if (code != 0)
        return code;
    const BYTE* index = GetBits();
    BYTE* px = rgba.GetBits();
    const size_t count = size_t(m_nWidth) * size_t(m_nHeight);
    for (size_t i = 0; i < count; ++i)
        if (index[i] == key)
            px[4 * i + 3] = 0;
    return TakeFrom(&rgba);
}

void CISImageEx::ReadResolution(IS5Source* src, int fileType)
{
    _is5_Seek(src, 0, 0);
    ISRESOLUTION r{0.0, 0.0, 0};
    UINT32 w = 0, h = 0, a = 0, b = 0;
    switch (fileType)
    {
    case IMAGEFILE_JPG:
    case IMAGEFILE_JPG_GRAY:
        _is5_GetJPGDims(src, &w, &h, &a, &r);
        m_nResUnit = r.unit == 1 ? 2 : r.unit == 2 ? 3 : 1;
        m_dResX = r.x;
        m_dResY = r.y;
        break;
    case IMAGEFILE_BMP:
    case IMAGEFILE_BMP_8:
    case IMAGEFILE_BMP_1:
    case IMAGEFILE_PNG:
    case IMAGEFILE_PNG_8:
    case IMAGEFILE_PNG_1:
        if (fileType == IMAGEFILE_BMP || fileType == IMAGEFILE_BMP_8 || fileType == IMAGEFILE_BMP_1)
            _is5_GetBMPDims(src, &w, &h, &a, &r);
        else
            _is5_GetPNGDims(src, &w, &h, &a, &b, &r);
        if (r.unit == 1)
        {
            m_nResUnit = 3;
            m_dResX = r.x * 0.01;
            m_dResY = r.y * 0.01;
        }
        else
        {
            m_nResUnit = 1;
            m_dResX = r.x;
            m_dResY = r.y;
        }
        break;
    case IMAGEFILE_TIFF:
    case IMAGEFILE_TIFF_8:
    case IMAGEFILE_TIFF_1:
        _is5_GetTIFFDims(src, 0, &w, &h, &a, &r);
        m_nResUnit = (r.unit == 2 || r.unit == 3) ? r.unit : 1;
        m_dResX = r.x;
        m_dResY = r.y;
        break;
    default:
        m_dResX = 300.0;
        m_dResY = 300.0;
        m_nResUnit = 1;
        break;
    }
    _is5_Seek(src, 0, 0);
}

void CISImageEx::SetPreviewSize(int width, int height)
{
    m_nPreviewWidth = width;
    m_nPreviewHeight = height;
}

void CISImageEx::SetJpegScale(int jpegWidth, int jpegHeight)
{
    int reduction = 1;
    const int pw = m_nPreviewWidth, ph = m_nPreviewHeight;
    if (pw > 0 && ph > 0)
    {
        if (pw < jpegWidth / 8 && ph < jpegHeight / 8)
            reduction = 8;
        else if (pw < jpegWidth / 4 && ph < jpegHeight / 4)
            reduction = 4;
        else if (pw < jpegWidth / 2 && ph < jpegHeight / 2)
            reduction = 2;
    }
    _is5_SetJPGDCTScaleFactors(1, UINT32(reduction));
}

// Like Load, a failed read leaves the image as it was.
int CISImageEx::LoadPNG16(LPCTSTR path)
{
    if (!path || !*path)
        return 2;
    IS5Source* src = _is5_OpenFileSourceW(path);
    if (!src)
        return 5;
    UINT32 w = 0, h = 0, depth = 0, type = 0;
    const BOOL ok = _is5_GetPNGDims(src, &w, &h, &depth, &type, nullptr);
    _is5_Seek(src, 0, 0);
    if (!ok || depth != 16)
    {
        _is5_CloseSource(src);
        return 5;
    }
    BYTE* bits = _is5_ReadPNG(src, &w, &h, 48, nullptr, 0);
    const UINT32 code = _is5_GetLastError();
    if (bits)
        AdoptLibraryBlock(bits, int(w), int(h), 48);
    _is5_CloseSource(src);
    return int(code);
}

int CISImageEx::LoadRawThumbnail(CISImageEx* image, LPCTSTR path)
{
    if (!image || !IsRawExtension(path))
        return 3;
    const CString folder = GetTempFolder();
    if (folder.IsEmpty())
        return 3;
    // A unique file per call: thumbnail loaders on several threads never share one.
    const CString tempPath = gf::CreateTempFile(CString(u"thumbnail-"), CString(u".tmp"));
    if (tempPath.IsEmpty())
        return 3;
    const std::string temp = tempPath.ToUtf8();
    int result = 3;
    if (ExtractRawThumbnail(Narrow(path).c_str(), temp.c_str()) == 1)
    {
        // The temporary file goes away below, so the image names the file its pixels
        // came from.
        if (image->Load(tempPath, IMAGEFILE_AUTO, 0) == 0)
        {
            image->m_strPath = path;
            result = 0;
        }
    }
    // The pixels are in memory now; the file would otherwise pile up, one per call.
    unlink(temp.c_str());
    return result;
}

int CISImageEx::LoadJpegInto(LPCTSTR path, CQuickBitmap& image)
{
    if (!path || !*path)
        return 2;
    if (m_nPreviewWidth > 0 && m_nPreviewHeight > 0)
        return -1; // a reduced read belongs to Load
    IS5Source* src = _is5_OpenFileSourceW(path);
    if (!src)
        return int(LastErrorOr(IS_ERR_FILEOPEN));
    UINT32 w = 0, h = 0, bpp = 0;
    // Only what Load reads as a 24-bit colour JPEG, unturned, comes this way.
    const bool jpeg = DetectFileType(src, path) == IMAGEFILE_JPG;
    _is5_Seek(src, 0, 0);
    const bool plain = jpeg && _is5_GetJPGDims(src, &w, &h, &bpp, nullptr) && bpp == 24 && w > 0 && h > 0;
    const bool turned = plain && m_bAutoOrient && CJpegOrientation().ReadOrientation(path) > 1;
    if (!plain || turned)
    {
        _is5_CloseSource(src);
        return -1;
    }
    // The pixel block's byte size must fit in 31 bits, as for every CQuickBitmap.
    const uint64_t bytes = uint64_t(w) * h * 4;
    BYTE* bits = bytes <= 0x7FFFFFFF ? static_cast<BYTE*>(gf::AllocImageBlock(size_t(bytes))) : nullptr;
    if (!bits)
    {
        _is5_CloseSource(src);
        return bytes <= 0x7FFFFFFF ? int(IS_ERR_MEM) : -1;
    }
    _is5_Seek(src, 0, 0);
    // Top row first: the picture's top is the block's last row.
    const INT32 stride = -INT32(w * 4);
    const BOOL read = _is5_ReadJPGIntoBGRA(src, bits + size_t(bytes) - size_t(w) * 4, stride, w, h, 0);
    const int code = int(_is5_GetLastError());
    if (!read)
    {
        gf::FreeImageBlock(bits, size_t(bytes));
        _is5_CloseSource(src);
        return code ? code : 5;
    }
    Clear();
    ReadResolution(src, IMAGEFILE_JPG);
    _is5_CloseSource(src);
    m_dSaveResX = m_dResX;
    m_dSaveResY = m_dResY;
    m_nSaveResUnit = m_nResUnit;
    m_nJpegFullWidth = int(w);
    m_nJpegFullHeight = int(h);
    m_nFileType = IMAGEFILE_JPG;
    m_nPage = 0;
    m_strPath = path;
    CQuickBitmap decoded;
    decoded.Attach(bits, int(w), int(h)); // owns the block from here on
    decoded.CopyColorTags(&image);
    image.SwapPixels(decoded);
    return 0;
}
