// CISImageEx: file types. File-type numbers, detection by content and extension,
// and the camera-RAW extensions.

#include "imaging/ISImageEx.h"

#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibIo.h"
#include "platform/files/Paths.h"

#include <string>

namespace
{
// Pairs a lower-case extension, dot included, with the file type that FileTypeFromExtension
// returns for it.
struct ExtensionType
{
    const char16_t* ext;
    int type;
};
// Several extensions share a type (.jpg and .jpeg, .tif and .tiff, .wbmp and .wbm). Only the base
// types appear here; the grey, 8-bit and 1-bit variants come from DetectFileType reading the
// file's header.
const ExtensionType kExtensions[] = {
    {u".jpg", IMAGEFILE_JPG},   {u".jpeg", IMAGEFILE_JPG}, {u".bmp", IMAGEFILE_BMP},
    {u".pcx", IMAGEFILE_PCX},   {u".png", IMAGEFILE_PNG},  {u".tif", IMAGEFILE_TIFF},
    {u".tiff", IMAGEFILE_TIFF}, {u".tga", IMAGEFILE_TGA},  {u".wmf", IMAGEFILE_WMF},
    {u".emf", IMAGEFILE_EMF},   {u".psd", IMAGEFILE_PSD},  {u".wbmp", IMAGEFILE_WBMP},
    {u".wbm", IMAGEFILE_WBMP},  {u".gif", IMAGEFILE_GIF},
};

// Stored without the dot, because IsRawExtension compares from the character after it.
const char16_t* const kRawExtensions[] = {u"bay", u"cr2", u"crw", u"dcr", u"dcs", u"dng", u"hdr",
                                          u"kdc", u"mrw", u"nef", u"orf", u"pef", u"raf", u"raw",
                                          u"sr2", u"srf", u"x3f", u"arw", u"rw2"};

// Folds only ASCII A to Z; every other character, accented letters included, passes through
// unchanged.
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
    // The last dot wins, so "photo.backup.JPG" gives ".jpg".
    const size_t dot = p.find_last_of(u'.');
    return dot == std::u16string::npos ? std::u16string() : Lower(p.substr(dot));
}
} // namespace

// A missing or unlisted extension gives IMAGEFILE_AUTO. For example, "scan.TIFF" lowers to ".tiff"
// and returns IMAGEFILE_TIFF.
int CISImageEx::FileTypeFromExtension(LPCTSTR path)
{
    const std::u16string ext = DotExtension(path);
    for (const ExtensionType& e : kExtensions)
        if (ext == e.ext)
            return e.type;
    return IMAGEFILE_AUTO;
}

// Asks the imaging library to guess the format from the content and uses the extension only when
// the guess is none of the listed formats. The header is then read to narrow the type to its grey,
// 8-bit or 1-bit variant.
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
    // Rewinds the source, since the guess may have read from it, and each dimension reader starts
    // from the beginning.
    _is5_Seek(src, 0, 0);
    UINT32 w = 0, h = 0, bpp = 0, extra = 0;
    switch (type)
    {
    case IMAGEFILE_JPG:
        if (_is5_GetJPGDims(src, &w, &h, &bpp, nullptr) && bpp <= 8)
            type = IMAGEFILE_JPG_GRAY;
        break;
    case IMAGEFILE_BMP:
        // A 1-bit BMP becomes IMAGEFILE_BMP_1; any other depth of 8 or less becomes
        // IMAGEFILE_BMP_8.
        if (_is5_GetBMPDims(src, &w, &h, &bpp, nullptr) && bpp <= 8)
            type = bpp == 1 ? IMAGEFILE_BMP_1 : IMAGEFILE_BMP_8;
        break;
    case IMAGEFILE_PCX:
        if (_is5_GetPCXDims(src, &w, &h, &bpp) && bpp <= 8)
            type = IMAGEFILE_PCX_8;
        break;
    case IMAGEFILE_PNG:
        // A 1-bit PNG takes the 1-bit type first. Up to 8 bits, the 8-bit type needs `extra` to be
        // 3 or 0; otherwise the file stays IMAGEFILE_PNG.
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
        // Dimensions are read here, but the type stays as detected.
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

// Returns 1 or 0. "IMG.CR2" gives ".cr2", and comparing from index 1 matches "cr2". A size under 2
// means no text after the dot.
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

// A folder path longer than 260 characters yields an empty string rather than the path.
CString CISImageEx::GetTempFolder()
{
    const CString folder = gf::GetTempFolder();
    return folder.GetLength() > 260 ? CString() : folder;
}
