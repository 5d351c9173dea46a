// CISImageEx: the archive image record, a 24-bit image stored as an embedded JPEG of
// quality 98:
//   int32 has image (1 or 0)
//   when 1: int32 width, int32 height, int32 bytes per pixel (3), int32 length,
//           length bytes of JPEG
//   int32 end mark (-1)

#include "imaging/ISImageEx.h"

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr int kRecordQuality = 98;
// JPEG bytes are read in steps, so that a damaged length costs no more memory than the
// archive really holds.
constexpr UINT kReadStep = 1 << 20;
// A JPEG codes at most this many pixels per byte (a flat picture at the lowest quality).
constexpr uint64_t kJpegPixelsPerByte = 256;

void StoreRecord(CISImageEx& image, CArchive& ar)
{
    const int hasImage = (!image.IsEmpty() && image.m_nBpp == 24) ? 1 : 0;
    ar << hasImage;
    if (hasImage)
    {
        const int w = image.m_nWidth, h = image.m_nHeight;
        ar << w << h << 3;
        ISRESOLUTION rec{image.m_dSaveResX, image.m_dSaveResY, 0};
        if (image.m_nSaveResUnit == 2)
            rec.unit = 1;
        else if (image.m_nSaveResUnit == 3)
            rec = ISRESOLUTION{image.m_dSaveResX * 2.54, image.m_dSaveResY * 2.54, 1};
        // A growing memory destination: the JPEG never fails for want of room.
        HISDEST dest =
            _is5_OpenMemoryDest(nullptr, UINT32(std::min<size_t>(size_t(w) * h * 3 + 10000, 1u << 26)), 0);
        const UINT32 written =
            dest ? _is5_WriteJPG(dest, image.GetBits(), UINT32(w), UINT32(h), 24, UINT32(w) * 3,
                                 kRecordQuality, &rec, image.m_bJpegFlag ? 1 : 0)
                 : 0;
        if (written == 0)
        {
            // A record whose picture could not be encoded would read back as an image
            // of undefined pixels; the store fails instead.
            if (dest)
                _is5_CloseDest(dest);
            AfxThrowArchiveException(CArchiveException::genericException);
        }
        UINT32 length = 0;
        const BYTE* bytes = _is5_GetMemoryDestBuffer(dest, &length);
        std::vector<BYTE> copy(bytes, bytes + length);
        _is5_CloseDest(dest);
        ar << int(length);
        ar.Write(copy.data(), UINT(copy.size()));
    }
    ar << -1;
}

void LoadRecord(CISImageEx& image, CArchive& ar)
{
    int hasImage = 0;
    ar >> hasImage;
    if (hasImage)
    {
        int w = 0, h = 0, pixelSize = 0, length = 0;
        ar >> w >> h >> pixelSize >> length;
        // Sizes from the archive are checked before anything is allocated: a picture
        // larger than its JPEG bytes can hold is a damaged record.
        if (w <= 0 || h <= 0 || pixelSize != 3 || length < 0 ||
            uint64_t(w) * uint64_t(h) * 3 > kImageLibMaxBlockBytes ||
            uint64_t(w) * uint64_t(h) > uint64_t(length) * kJpegPixelsPerByte + 65536)
            AfxThrowArchiveException(CArchiveException::badIndex);
        std::vector<BYTE> jpeg;
        for (UINT done = 0; done < UINT(length);)
        {
            const UINT step = std::min<UINT>(kReadStep, UINT(length) - done);
            jpeg.resize(done + step);
            if (ar.Read(jpeg.data() + done, step) != step)
                AfxThrowArchiveException(CArchiveException::endOfFile);
            done += step;
        }
        const int created = image.Create(w, h, 24);
        if (created == 0)
        {
            // Pixels that cannot be decoded stay black rather than undefined.
            std::memset(image.GetBits(), 0, size_t(w) * size_t(h) * 3);
            if (length > 0)
            {
                _is5_SetJPGDCTScaleFactors(1, 1);
                HISSRC src = _is5_OpenMemorySource(jpeg.data(), UINT32(length));
                UINT32 dw = 0, dh = 0;
                BYTE* bits = src ? _is5_ReadJPG(src, &dw, &dh, 24, 0) : nullptr;
                if (src)
                    _is5_CloseSource(src);
                if (bits && int(dw) == w && int(dh) == h)
                    std::memcpy(image.GetBits(), bits, size_t(w) * size_t(h) * 3);
                if (bits)
                    GlobalFree(bits);
            }
        }
    }
    int endMark = 0;
    ar >> endMark;
}
} // namespace

void CISImageEx::Serialize(CISImageEx& image, CArchive& ar)
{
    if (ar.IsStoring())
        StoreRecord(image, ar);
    else
        LoadRecord(image, ar);
}
