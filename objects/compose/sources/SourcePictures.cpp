/*
 * Loads picture files into 24- or 32-bit images and converts them to bitmaps after resizing or
 * free rotation. Camera-RAW files are decoded once into JPEG caches, recorded in a process-wide
 * table behind one mutex. LoadPictureFile resolves a RAW path to its cache through RawCacheFor.
 * RawCacheFor reuses an entry only while the RAW file's size and modification time match and the
 * cache file still exists. DeleteRawCache removes both the entry and the file.
 */
#include "objects/compose/sources/SourcePictures.h"

#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap.h"
#include "imaging/RawDecoder.h"
#include "objects/common/ObjectFrame.h"
#include "platform/base/Parallel.h"
#include "platform/files/Paths.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibOps.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{
// Records what a cache was made from, to compare against a fresh stat of the RAW file.
struct RawCacheEntry
{
    long long size = 0;
    long long modified = 0; // nanoseconds
    CString cachePath;
};

std::mutex s_rawLock;
// Keyed by the resolved path, so two spellings of the same file share one entry.
std::map<std::string, RawCacheEntry> s_rawCaches; // by the RAW file's full path

bool StatFile(const std::string& path, long long& size, long long& modified)
{
    struct stat st = {};
    // Also fails for directories and other non-regular files, so they never get a cache.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<long long>(st.st_size);
    // Seconds and nanoseconds are joined into one count, so two writes within the same second
    // still differ.
    modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

std::string FullPath(const CString& path)
{
    const std::string narrow = path.ToUtf8();
    // realpath allocates its result with malloc, hence the free. A path that does not resolve is
    // used as given.
    if (char* resolved = realpath(narrow.c_str(), nullptr))
    {
        std::string full(resolved);
        std::free(resolved);
        return full;
    }
    return narrow;
}

// Decodes the RAW file into a new cache file; its path, or "" on failure with `error`
// saying why (1 when memory ran out).
CString WriteRawCache(const std::string& rawPath, int& error)
{
    // 5 is the code for any failure that has no more specific code.
    error = 5;
    int w = 0, h = 0;
    BYTE* rgb = DecodeRawFile(rawPath.c_str(), &w, &h);
    if (!rgb)
    {
        if (LastRawDecodeFailure() == RawDecodeFailure::OutOfMemory)
            error = 1;
        return CString();
    }
    CString cache;
    CISImageEx image;
    if (const int created = image.Create(w, h, 24); created != 0)
        error = created;
    else
    {
        std::memcpy(image.GetBits(), rgb, static_cast<size_t>(w) * h * 3);
        // The cache is a new temporary file. A failed save removes the file and returns an empty
        // path.
        cache = gf::CreateTempFile(CString(u"raw-"), CString(u".jpg"));
        image.m_nJpegQuality = 98;
        if (!cache.IsEmpty() && image.Save(cache, IMAGEFILE_JPG) != 0)
        {
            std::remove(cache.ToUtf8().c_str());
            cache.Empty();
        }
    }
    // The decoder's buffer is freed on both paths once it has been copied.
    std::free(rgb);
    return cache;
}

// The JPEG cache of a RAW file, made when the table holds none for the file as
// it is now; "" on failure with `error` saying why (1 when memory ran out).
CString RawCacheFor(const CString& path, CString* made, int& error)
{
    error = 5;
    const std::string full = FullPath(path);
    long long size = 0, modified = 0;
    if (!StatFile(full, size, modified))
        return CString();
    // The lock covers the lookup, the decode and the insertion, so two loaders of one file never
    // both decode it. It also serialises decodes of different files.
    std::lock_guard<std::mutex> lock(s_rawLock);
    auto it = s_rawCaches.find(full);
    if (it != s_rawCaches.end())
    {
        // The cache is reused only while size, time and cache file all match. A rewrite with the
        // same size is caught by the nanosecond time.
        if (it->second.size == size && it->second.modified == modified && gf::FileExists(it->second.cachePath))
            return it->second.cachePath;
        // A stale cache stays with the loader that made it; only the entry goes.
        s_rawCaches.erase(it);
    }
    const CString cache = WriteRawCache(full, error);
    if (cache.IsEmpty())
        return cache;
    // Only a newly written cache is reported through made. A reused cache leaves made alone, so
    // only the loader that wrote it is told to delete it.
    s_rawCaches[full] = RawCacheEntry{size, modified, cache};
    if (made)
        *made = cache;
    return cache;
}

// Whether the file may hold an alpha channel. JPEG files are read at 24 bits:
// a 32-bit read would only add an opaque alpha byte, at the cost of a
// conversion of the whole picture.
bool WithAlpha(const CString& path)
{
    // A source that cannot be opened counts as possibly holding alpha; the load below then reports
    // the real error.
    HISSRC source = _is5_OpenFileSourceW(path);
    if (!source)
        return true;
    const int type = CISImageEx::DetectFileType(source, path);
    _is5_CloseSource(source);
    return type != IMAGEFILE_JPG && type != IMAGEFILE_JPG_GRAY;
}
} // namespace

int LoadPictureFile(const CString& path, CISImageEx& image, CString* made)
{
    image.Clear();
    CString file = path;
    // For a RAW file, the image loaded is its JPEG cache, not the file itself.
    if (CISImageEx::IsRawExtension(path))
    {
        int error = 5;
        file = RawCacheFor(path, made, error);
        if (file.IsEmpty())
            return error;
    }
    image.m_bWantAlpha = WithAlpha(file) ? 1 : 0;
    int r = image.Load(file, IMAGEFILE_AUTO, 0);
    // Other depths are converted to 24 bits, so callers only ever see 24 or 32.
    if (r == 0 && image.m_nBpp != 24 && image.m_nBpp != 32)
        r = image.ConvertTo24();
    if (r != 0 || image.IsEmpty())
    {
        image.Clear();
        // A load that reports success but yields an empty image becomes code 5.
        return r ? r : 5;
    }
    return 0;
}

void DeleteRawCache(const CString& cachePath)
{
    std::lock_guard<std::mutex> lock(s_rawLock);
    // A linear search by cache path. The file is deleted even when no entry names it.
    for (auto it = s_rawCaches.begin(); it != s_rawCaches.end(); ++it)
    {
        if (it->second.cachePath == cachePath)
        {
            s_rawCaches.erase(it);
            break;
        }
    }
    if (gf::FileExists(cachePath))
        std::remove(cachePath.ToUtf8().c_str());
}

int ResizePicture(CISImageEx& image, int width, int height, int mode)
{
    if (image.IsEmpty() || (image.m_nBpp != 24 && image.m_nBpp != 32))
        return 5;
    // The same size is a successful no-op, and a size below 1 also returns 0 without any change.
    if (width < 1 || height < 1 || (width == image.m_nWidth && height == image.m_nHeight))
        return 0;
    const int bytes = image.m_nBpp / 8;
    CISImageEx scaled;
    int r = scaled.Create(width, height, image.m_nBpp);
    if (r)
        return r;
    if (!_is5_ResizeImage(image.GetBits(), image.m_nWidth, image.m_nHeight, image.GetRowBytes(), scaled.GetBits(),
                          width, height, scaled.GetRowBytes(), bytes, UINT(mode), 0))
        return int(_is5_GetLastError());
    // The original is replaced only after the resize worked, so a failure leaves it untouched.
    return image.TakeFrom(&scaled);
}

int RotatePictureFree(CISImageEx& image, double angle)
{
    if (image.IsEmpty() || (image.m_nBpp != 24 && image.m_nBpp != 32))
        return 5;
    // The library turns by the complement of the angle: an angle of 0 gives 2 pi, a full turn.
    const double radians = 2 * M_PI - angle;
    const SIZE size = _is5_GetRotatedPixelSize(radians, image.m_nWidth, image.m_nHeight);
    CISImageEx turned;
    int r = turned.Create(size.cx, size.cy, image.m_nBpp);
    if (r)
        return r;
    const int bytes = image.m_nBpp / 8;
    BYTE* d = turned.GetBits();
    // Filled before rotating, so corners the rotated picture does not cover stay white, and
    // transparent for 32 bits.
    const size_t n = static_cast<size_t>(size.cx) * size.cy;
    if (bytes == 4)
    {
        for (size_t i = 0; i < n; ++i, d += 4)
        {
            d[0] = d[1] = d[2] = 255;
            d[3] = 0;
        }
    }
    else
        std::memset(d, 255, static_cast<size_t>(turned.GetRowBytes()) * size.cy);
    if (!_is5_RotateImage(image.GetBits(), image.m_nWidth, image.m_nHeight, bytes, image.GetRowBytes(),
                          turned.GetBits(), turned.GetRowBytes(), radians, 2))
        return int(_is5_GetLastError());
    return image.TakeFrom(&turned);
}

void PictureToBitmap(const CISImageEx& image, CQuickBitmap& out)
{
    if (image.IsEmpty() || (image.m_nBpp != 24 && image.m_nBpp != 32))
    {
        out.Free();
        return;
    }
    const int w = image.m_nWidth, h = image.m_nHeight;
    out.Create(w, h);
    if (!out.IsValid())
        return;
    const int channels = image.m_nBpp / 8;
    const size_t rowBytes = static_cast<size_t>(image.GetRowBytes());
    const BYTE* src = image.GetBits();
    BYTE* dst = out.GetBits();
    gf::ParallelFor(h, gf::BandsFor(h, 16, double(w) * h, 1 << 16), [&](long long j0, long long j1) {
        for (long long j = j0; j < j1; ++j)
        {
            // Source row h - 1 - j flips the top-down picture into the bottom-up bitmap, and R and
            // B swap places.
            const BYTE* s = src + static_cast<size_t>(h - 1 - j) * rowBytes;
            BYTE* d = dst + static_cast<size_t>(j) * w * 4;
            if (channels == 4)
            {
                for (int i = 0; i < w; ++i, s += 4, d += 4)
                {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = s[3];
                }
            }
            else
            {
                for (int i = 0; i < w; ++i, s += 3, d += 4)
                {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                    d[3] = 255;
                }
            }
        }
    });
}

void GetMenuFont(LOGFONTW& font)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    font = metrics.lfMenuFont;
}

void DefaultFullSize(CSizeInfo& size, const CQuickBitmap& image)
{
    // Only sizes still at zero are filled, so a size from a broadcast is kept.
    if (size.m_nFullWidth == 0)
        size.m_nFullWidth = image.GetWidth();
    if (size.m_nFullHeight == 0)
        size.m_nFullHeight = image.GetHeight();
}
