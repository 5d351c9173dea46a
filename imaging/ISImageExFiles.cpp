// CISImageEx: image files. File-type numbers, detection by content and extension,
// loading with the depth callers expect, resolution records, and saving by type.

#include "imaging/ISImageEx.h"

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
#include <unistd.h>

namespace
{
struct ExtensionType
{
    const char16_t* ext;
    int type;
};
const ExtensionType kExtensions[] = {
    {u".jpg", IMAGEFILE_JPG},   {u".jpeg", IMAGEFILE_JPG}, {u".bmp", IMAGEFILE_BMP},
    {u".pcx", IMAGEFILE_PCX},   {u".png", IMAGEFILE_PNG},  {u".tif", IMAGEFILE_TIFF},
    {u".tiff", IMAGEFILE_TIFF}, {u".tga", IMAGEFILE_TGA},  {u".wmf", IMAGEFILE_WMF},
    {u".emf", IMAGEFILE_EMF},   {u".psd", IMAGEFILE_PSD},  {u".wbmp", IMAGEFILE_WBMP},
    {u".wbm", IMAGEFILE_WBMP},  {u".gif", IMAGEFILE_GIF},
};

const char16_t* const kRawExtensions[] = {u"bay", u"cr2", u"crw", u"dcr", u"dcs", u"dng", u"hdr",
                                          u"kdc", u"mrw", u"nef", u"orf", u"pef", u"raf", u"raw",
                                          u"sr2", u"srf", u"x3f", u"arw", u"rw2"};

std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return s;
}

// The text from the last '.', lower-cased; empty without a '.'.
std::u16string DotExtension(LPCTSTR path)
{
    if (!path)
        return {};
    const std::u16string p(path);
    const size_t dot = p.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : Lower(p.substr(dot));
}

// Pixels of real files are at most a few times taller than wide (fax modes are 1:2); a
// file claiming more has a damaged resolution, and stretching by it would only cost
// memory. Not-a-number fails the test too.
bool AspectCorrectionIsSane(double ratio)
{
    constexpr double kMaxStretch = 8.0;
    return ratio >= 1.0 / kMaxStretch && ratio <= kMaxStretch;
}

// Types the writers store; everything else is refused before a file is created.
bool IsWritableType(int type)
{
    return type >= IMAGEFILE_JPG && type <= IMAGEFILE_GIF && type != IMAGEFILE_PCD;
}

UINT32 LastErrorOr(UINT32 fallback)
{
    const UINT32 e = _is5_GetLastError();
    return e ? e : fallback;
}

// Closes a written destination: after a failed write (code not 0) whatever file stood there
// is kept and the write's code returned; otherwise the close's own outcome.
int CloseWritten(IS5Dest* dest, int code)
{
    if (code != 0)
        dest->failed = true;
    const UINT32 closed = _is5_CloseDest(dest);
    if (code != 0)
        return code;
    return closed ? 0 : int(LastErrorOr(IS_ERR_FILEWRITE));
}

// A converted temporary is written with the settings of the image it came from, so that
// quality, resolution and writer options are not lost to its defaults.
void CopySaveSettings(CISImageEx& dst, const CISImageEx& src)
{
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
    return _is5_CloseDest(dest) && n ? 1 : 0;
}

// Resolution stored with the 32-bit files written for other programs.
const ISRESOLUTION kFixedFileResolution{76.0, 76.0, 2};

std::string Narrow(LPCTSTR path)
{
    return gf::Utf16ToUtf8(std::u16string_view(path));
}
} // namespace

int CISImageEx::FileTypeFromExtension(LPCTSTR path)
{
    const std::u16string ext = DotExtension(path);
    for (const ExtensionType& e : kExtensions)
        if (ext == e.ext)
            return e.type;
    return IMAGEFILE_AUTO;
}

bool CISImageEx::IsWritableFileType(int type)
{
    return IsWritableType(type);
}

int CISImageEx::DetectFileType(IS5Source* src, LPCTSTR path)
{
    int type = IMAGEFILE_AUTO;
    switch (_is5_GuessFileType(src, path))
    {
    case IS_FMT_BMP:
        type = IMAGEFILE_BMP;
        break;
    case IS_FMT_GIF:
        type = IMAGEFILE_GIF;
        break;
    case IS_FMT_JPG:
        type = IMAGEFILE_JPG;
        break;
    case IS_FMT_PNG:
        type = IMAGEFILE_PNG;
        break;
    case IS_FMT_PCX:
        type = IMAGEFILE_PCX;
        break;
    case IS_FMT_TIFF:
        type = IMAGEFILE_TIFF;
        break;
    case IS_FMT_WMF:
        type = IMAGEFILE_WMF;
        break;
    case IS_FMT_EMF:
        type = IMAGEFILE_EMF;
        break;
    case IS_FMT_PSD:
        type = IMAGEFILE_PSD;
        break;
    case IS_FMT_WBMP:
        type = IMAGEFILE_WBMP;
        break;
    case IS_FMT_TGA:
        type = IMAGEFILE_TGA;
        break;
    case IS_FMT_PCD:
        type = IMAGEFILE_PCD;
        break;
    default:
        type = FileTypeFromExtension(path);
        break;
    }
    _is5_Seek(src, 0, 0);
    UINT32 w = 0, h = 0, bpp = 0, extra = 0;
    switch (type)
    {
    case IMAGEFILE_JPG:
        if (_is5_GetJPGDims(src, &w, &h, &bpp, nullptr) && bpp <= 8)
            type = IMAGEFILE_JPG_GRAY;
        break;
    case IMAGEFILE_BMP:
        if (_is5_GetBMPDims(src, &w, &h, &bpp, nullptr) && bpp <= 8)
            type = bpp == 1 ? IMAGEFILE_BMP_1 : IMAGEFILE_BMP_8;
        break;
    case IMAGEFILE_PCX:
        if (_is5_GetPCXDims(src, &w, &h, &bpp) && bpp <= 8)
            type = IMAGEFILE_PCX_8;
        break;
    case IMAGEFILE_PNG:
        if (_is5_GetPNGDims(src, &w, &h, &bpp, &extra, nullptr))
        {
            if (bpp == 1)
                type = IMAGEFILE_PNG_1;
            else if (bpp <= 8 && (extra == 3 || extra == 0))
                type = IMAGEFILE_PNG_8;
        }
        break;
    case IMAGEFILE_TIFF:
        if (_is5_GetTIFFDims(src, 0, &w, &h, &bpp, nullptr) && bpp <= 8)
            type = bpp == 1 ? IMAGEFILE_TIFF_1 : IMAGEFILE_TIFF_8;
        break;
    case IMAGEFILE_TGA:
        if (_is5_GetTGADims(src, &w, &h, &bpp) && bpp <= 8)
            type = IMAGEFILE_TGA_8;
        break;
    case IMAGEFILE_PSD:
        if (_is5_GetPSDDims(src, &w, &h, &bpp, &extra) && (extra < 3 || extra == 8))
            type = IMAGEFILE_PSD_8;
        break;
    case IMAGEFILE_WBMP:
        _is5_GetWBMPDims(src, &w, &h, &bpp);
        break;
    case IMAGEFILE_GIF:
        _is5_GetGIFDims(src, &w, &h, &bpp);
        break;
    default:
        break;
    }
    return type;
}

// A failed read leaves this image as it was: the file is read into a fresh image that
// is taken over only when it holds pixels.
int CISImageEx::Load(LPCTSTR path, int fileType, int page)
{
    if (!path || !*path)
        return 2;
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
        IS5Source* src = _is5_OpenFileSourceW(path);
        if (!src)
            return 5;
        type = DetectFileType(src, path);
        _is5_CloseSource(src);
        if (type == IMAGEFILE_AUTO)
            return 5;
    }
    int code = 0;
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
        IS5Source* src = _is5_OpenFileSourceW(path);
        if (!src)
            return int(LastErrorOr(IS_ERR_FILEOPEN));
        code = img.ReadFromSource(src, type, page);
        _is5_CloseSource(src);
        if (code != 0)
            return code;
        if (img.IsEmpty())
            return 5; // a type number no reader handles
    }
    if (m_bAutoOrient && type == IMAGEFILE_JPG)
    {
        CJpegOrientation orientation;
        switch (orientation.ReadOrientation(path))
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

int CISImageEx::ReadFromSource(IS5Source* src, int fileType, int page)
{
    Clear();
    UINT32 w = 0, h = 0;
    BYTE* bits = nullptr;
    int bpp = 24;
    int colors = -1; // -1: 2^bpp; otherwise the count to use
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
        INT32 transparent = -1;
        bits = _is5_ReadGIF(src, &w, &h, &transparent, m_Palette, 0);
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
    const int converted =
        m_bWantAlpha ? (m_nBpp != 32 ? ConvertTo32() : 0) : (m_nBpp != 24 ? ConvertTo24() : 0);
    return code ? code : converted;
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

int CISImageEx::IsRawExtension(LPCTSTR path)
{
    const std::u16string ext = DotExtension(path);
    if (ext.size() < 2)
        return 0;
    for (const char16_t* raw : kRawExtensions)
        if (ext.compare(1, std::u16string::npos, raw) == 0)
            return 1;
    return 0;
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

CString CISImageEx::GetTempFolder()
{
    const CString folder = gf::GetTempFolder();
    return folder.GetLength() > 260 ? CString() : folder;
}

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
        return copy.Save(path, type);
    }
    IS5Dest* dest = _is5_OpenFileDestW(path, 0);
    if (!dest)
        return int(LastErrorOr(IS_ERR_FILEOPEN));
    ISRESOLUTION rec{};
    GetSaveResolution(type, &rec);
    const int w = image.GetWidth(), h = image.GetHeight();
    // The picture's top row is the block's last.
    const BYTE* top = image.GetBits() + size_t(h - 1) * size_t(w) * 4;
    _is5_WriteJPGFromBGRA(dest, top, UINT32(w), UINT32(h), -INT32(w * 4), UINT32(m_nJpegQuality), &rec,
                          m_bJpegFlag ? 1 : 0);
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
    if (IsEmpty() || m_nBpp != 32 || !path || !*path)
        return 0;
    return WriteWholeFile(path,
                          [&](IS5Dest* dest)
                          {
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
    if (row * size_t(height) > kImageLibMaxBlockBytes)
        return 0;
    BYTE* buffer = static_cast<BYTE*>(malloc(row * size_t(height)));
    if (!buffer)
        return 0;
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
    free(buffer);
    return result;
}
