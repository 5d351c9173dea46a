// Image readers: the input is an image file. Built once per format (GF_FUZZ_FORMAT: every
// reading of that format, at each depth the program asks for) and once with format
// detection, as a file the user opens is read.

#include "imaging/ISImageEx.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
struct Reading
{
    int type;
    bool alpha;
};

std::vector<Reading> ReadingsOf(const char* format)
{
    auto is = [&](const char* f) { return std::strcmp(format, f) == 0; };
    if (is("bmp"))
        return {{IMAGEFILE_BMP, false}, {IMAGEFILE_BMP_8, false}, {IMAGEFILE_BMP_1, false}};
    if (is("png"))
        return {{IMAGEFILE_PNG, false}, {IMAGEFILE_PNG, true}, {IMAGEFILE_PNG_8, false}, {IMAGEFILE_PNG_1, false}};
    if (is("jpeg"))
        return {{IMAGEFILE_JPG, false}, {IMAGEFILE_JPG_GRAY, false}};
    if (is("tiff"))
        return {{IMAGEFILE_TIFF, false}, {IMAGEFILE_TIFF, true}, {IMAGEFILE_TIFF_8, false}, {IMAGEFILE_TIFF_1, false}};
    if (is("gif"))
        return {{IMAGEFILE_GIF, false}};
    if (is("pcx"))
        return {{IMAGEFILE_PCX, false}, {IMAGEFILE_PCX_8, false}};
    if (is("tga"))
        return {{IMAGEFILE_TGA, false}, {IMAGEFILE_TGA_8, false}};
    if (is("wbmp"))
        return {{IMAGEFILE_WBMP, false}};
    if (is("psd"))
        return {{IMAGEFILE_PSD, false}, {IMAGEFILE_PSD_8, false}};
    if (is("pcd"))
        return {{IMAGEFILE_PCD, false}};
    return {};
}

void ReadAs(const uint8_t* data, size_t size, int type, bool alpha)
{
    HISSRC src = _is5_OpenMemorySource(data, UINT32(size));
    if (!src)
        return;
    CISImageEx image;
    image.m_bWantAlpha = alpha;
    if (type == IMAGEFILE_AUTO)
        type = CISImageEx::DetectFileType(src, u"input");
    if (type != IMAGEFILE_AUTO && type != IMAGEFILE_WMF && type != IMAGEFILE_EMF)
    {
        _is5_Seek(src, 0, 0);
        image.ReadFromSource(src, type, 0);
    }
    _is5_CloseSource(src);
}

// The marker list and a reduced decode of JPEG files, as the drop and preview paths use.
void ReadJpegExtras(const uint8_t* data, size_t size)
{
    HISSRC src = _is5_OpenMemorySource(data, UINT32(size));
    if (!src)
        return;
    _is5_ReadJPGMarkers(src, 0);
    _is5_ClearJPGInputMarkers();
    _is5_Seek(src, 0, 0);
    _is5_SetJPGDCTScaleFactors(1, 8);
    UINT32 w = 0, h = 0;
    if (BYTE* bits = _is5_ReadJPG(src, &w, &h, 24, 0))
        GlobalFree(bits);
    _is5_CloseSource(src);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
#ifdef GF_FUZZ_FORMAT
    for (const Reading& r : ReadingsOf(GF_FUZZ_FORMAT))
        ReadAs(data, size, r.type, r.alpha);
    if (std::strcmp(GF_FUZZ_FORMAT, "jpeg") == 0)
        ReadJpegExtras(data, size);
#else
    (void)ReadingsOf;
    (void)ReadJpegExtras;
    ReadAs(data, size, IMAGEFILE_AUTO, size > 0 && (data[size - 1] & 1));
#endif
    return 0;
}
