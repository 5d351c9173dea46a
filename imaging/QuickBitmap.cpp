/*
 * Keeps a 32-bit B, G, R, A pixel block from the image allocator together with a BITMAPINFOHEADER
 * describing it, and a cached GDI bitmap (m_bmpCache) that is deleted whenever the pixels change,
 * unless m_bNoCache is set. Allocate is the common step: it keeps a block of matching size and
 * otherwise swaps in a new one; Create clears a kept block. Rows are stored with the source's last
 * row first, so the RGB24 and RGBA conversions flip rows both ways. Large copies and fills are
 * split over the thread pool by InSlices and InRowBands. Resizes scale into a fresh block that
 * Attach then takes over.
 */
#include "imaging/QuickBitmap.h"

#include "imaging/2PassScale.h"
#include "platform/base/ImageMemory.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Parallel.h"
#include "platform/base/Simd.h"

#include <algorithm>
#include <utility>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
// Releases with std::free, so MallocBlock owns memory only until the pointer is released.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
typedef std::unique_ptr<BYTE, FreeDeleter> MallocBlock;

// A pixel block from the image allocator, given back to it unless released.
class PixelBlock
{
public:
    // Takes the block and its byte size, which FreeImageBlock is given back on destruction.
    PixelBlock(BYTE* p, size_t bytes) : m_p(p), m_bytes(bytes) {}
    ~PixelBlock() { gf::FreeImageBlock(m_p, m_bytes); }
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;
    BYTE* get() const { return m_p; }
    // After release the destructor hands a null pointer to FreeImageBlock.
    BYTE* release()
    {
        BYTE* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    BYTE* m_p;
    size_t m_bytes;
};

// Byte size of a w x h 32-bit image, or raises when it does not fit in 31 bits.
size_t CheckedBytes32(int w, int h)
{
    // 64-bit product, so a large w * h cannot wrap: 23170 x 23170 gives 2,147,395,600 bytes and
    // fits, while 23171 x 23171 gives 2,147,580,964 and raises.
    const int64_t bytes = (int64_t)w * (int64_t)h * 4;
    if (bytes > INT_MAX)
        AfxThrowMemoryException();
    return (size_t)bytes;
}

// Runs fn(first, last) over [0, n) bytes in slices on the pool when n is large: one core
// alone does not reach the memory's bandwidth. A few slices a thread, claimed as threads
// come free, so that a thread without its core holds the copy up by one short slice.
template <class Fn> void InSlices(size_t n, Fn&& fn)
{
    // Split by bytes, so fn must treat first and last as byte offsets into a single flat buffer.
    const long long count = static_cast<long long>(n);
    gf::ParallelFor(count, gf::SlicesFor(count, gf::ThreadsFor((double)n, (double)(8 << 20)), 1 << 20),
                    [&](long long first, long long last) { fn((size_t)first, (size_t)last); });
}

// A pixel block of `bytes` bytes from the image allocator, zero-filled when `zero`; raises
// when it cannot be had. Large blocks lie on huge pages and are zeroed on all cores.
BYTE* AllocPixels(size_t bytes, bool zero)
{
    // The zero fill runs only after the null check, so it never writes through a failed
    // allocation.
    void* p = gf::AllocImageBlock(bytes);
    if (!p)
        AfxThrowMemoryException();
    if (zero)
        InSlices(bytes, [p](size_t first, size_t last) { std::memset((BYTE*)p + first, 0, last - first); });
    return (BYTE*)p;
}

// The pixels are left undefined; callers must write every byte.
BYTE* AllocBlock32(int w, int h)
{
    return AllocPixels(CheckedBytes32(w, h), false);
}

// Phase of each position along one axis of the checkerboard: bands of `cell` positions,
// starting with phase 0 (all 0 for a cell of 0 or less).
void CheckerPhases(BYTE* phase, int n, int cell)
{
    // The counter flips the phase each time it reaches cell, so with cell 8 positions 0..7 get 0,
    // 8..15 get 1, and so on.
    int counter = 0;
    BYTE p = 0;
    for (int k = 0; k < n; k++)
    {
        if (counter == cell)
        {
            p ^= 1;
            counter = 0;
        }
        ++counter;
        // For a cell of 0 the counter equals the cell at k = 0 and flips p, so the phase is forced
        // to 0 here instead.
        phase[k] = cell > 0 ? p : 0;
    }
}

// n pixels of R, G, B (Channels 3, made opaque) or R, G, B, A (Channels 4) as B, G, R, A.
template <int Channels> void RgbToBgraRow(const BYTE* s, BYTE* d, int n)
{
    for (int i = 0; i < n; i++, s += Channels, d += 4)
    {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        // Channels is a template constant, so this choice costs nothing per pixel.
        d[3] = Channels == 4 ? s[3] : 255;
    }
}

// Runs fn(firstRow, endRow) over bands of `h` rows of `rowBytes` bytes on the pool when
// the image is large enough to pay for the threads.
template <class Fn> void InRowBands(int h, size_t rowBytes, Fn&& fn)
{
    // Threads are chosen from the total bytes touched, so callers pass rowBytes as the bytes read
    // plus written per row.
    const double bytes = (double)h * (double)rowBytes;
    const int threads = gf::ThreadsFor(bytes, (double)(1 << 20));
    // The last sizing argument is the row count that makes about 64 KiB, at least 1: rows of 4000
    // bytes give 16.
    gf::ParallelFor(h, gf::SlicesFor(h, threads, std::max<long long>(1, (1 << 16) / (long long)std::max<size_t>(rowBytes, 1)), 2),
                    [&](long long y0, long long y1) { fn((int)y0, (int)y1); });
}

#if defined(__x86_64__) && defined(__GNUC__)
// Marks that the AVX-512 VBMI row paths exist; whether the CPU has them is checked at run time by
// the callers.
#define GF_QB_VBMI 1
#define GF_QB_VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// 16 pixels at a time: B, G, R, A words to R, G, B triples. Returns the pixels done.
GF_QB_VBMI_TARGET int BgraToRgbRowVbmi(const BYTE* s, BYTE* d, int n)
{
    // Output byte k takes source byte px * 4 + (2 - c): k = 0 reads byte 2 (R of pixel 0), k = 3
    // reads byte 6 (R of pixel 1); the 16 unused lanes read byte 0.
    alignas(64) BYTE order[64];
    for (int k = 0; k < 64; ++k)
    {
        const int px = k / 3, c = k % 3;
        order[k] = (BYTE)(k < 48 ? px * 4 + (2 - c) : 0);
    }
    const __m512i idx = _mm512_load_si512(order);
    // Only the low 48 bytes, 16 pixels of three bytes, are stored, so no byte past the row's RGB
    // output is written.
    const __mmask64 store = (__mmask64(1) << 48) - 1;
    int i = 0;
    // Each step loads 64 bytes, exactly 16 whole BGRA pixels, so the loop never reads past pixel
    // n.
    for (; i + 16 <= n; i += 16)
        _mm512_mask_storeu_epi8(d + (size_t)i * 3, store, _mm512_maskz_permutexvar_epi8(~__mmask64(0), idx, _mm512_loadu_si512(s + (size_t)i * 4)));
    // The count done is always a multiple of 16; the caller finishes the remaining pixels in plain
    // code.
    return i;
}

// 16 pixels at a time: R, G, B triples to B, G, R, 255 words. Returns the pixels done.
GF_QB_VBMI_TARGET int RgbToBgraRowVbmi(const BYTE* s, BYTE* d, int n)
{
    alignas(64) BYTE order[64];
    for (int k = 0; k < 64; ++k)
    {
        const int px = k / 4, c = k % 4;
        // Lane k of pixel px takes R, G, B byte px * 3 + (2 - c) for c < 3; the alpha lane reads
        // byte 0 and is overwritten by the OR below.
        order[k] = (BYTE)(c < 3 ? px * 3 + (2 - c) : 0);
    }
    const __m512i idx = _mm512_load_si512(order);
    // The masked load reads only the 48 bytes of 16 RGB pixels and zeroes the rest, so it never
    // reads past the row.
    const __mmask64 load = (__mmask64(1) << 48) - 1;
    // Sets the top byte of each 32-bit word, which is the alpha byte of each B, G, R, A pixel in
    // memory.
    const __m512i alpha = _mm512_set1_epi32((int)0xFF000000u);
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512i v = _mm512_maskz_loadu_epi8(load, s + (size_t)i * 3);
        _mm512_storeu_si512(d + (size_t)i * 4, _mm512_or_si512(_mm512_maskz_permutexvar_epi8(~__mmask64(0), idx, v), alpha));
    }
    return i;
}
#endif

// One row of B, G, R, A words to R, G, B triples.
void BgraToRgbRow(const BYTE* s, BYTE* d, int n, bool vbmi)
{
    // i stays 0 without VBMI, and the plain loop below then does the whole row.
    int i = 0;
#if defined(GF_QB_VBMI)
    if (vbmi)
        i = BgraToRgbRowVbmi(s, d, n);
#else
    (void)vbmi;
#endif
    // Continues from the first pixel the wide path left undone.
    for (s += (size_t)i * 4, d += (size_t)i * 3; i < n; i++, s += 4, d += 3)
    {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}

// One row of R, G, B triples to opaque B, G, R, A words.
void RgbToBgraRow24(const BYTE* s, BYTE* d, int n, bool vbmi)
{
    int i = 0;
#if defined(GF_QB_VBMI)
    if (vbmi)
        i = RgbToBgraRowVbmi(s, d, n);
#else
    (void)vbmi;
#endif
    // The scalar template finishes the n - i pixels after the wide path.
    RgbToBgraRow<3>(s + (size_t)i * 3, d + (size_t)i * 4, n - i);
}

// Bilinear for Resize and ResizeFrom; box filtering for the fit-to-box paths.
typedef C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> BilinearScaler;
typedef C2PassScale<CBoxFilter, CDataRGBA_UBYTE> BoxScaler;
} // namespace

// m_bNoCache starts at 1, so DropCache does nothing until that flag is cleared.
CQuickBitmap::CQuickBitmap()
    : m_pInfoHeader(nullptr), m_pBits(nullptr), m_nWidth(0), m_nHeight(0), m_nBitCount(32), m_crTint(0),
      m_bNoCache(1), m_nColorModel(COLORMODEL_RGB), m_nChannel(0)
{
}

// The cache goes first, then the pixel block to the allocator, then the malloc'd header.
CQuickBitmap::~CQuickBitmap()
{
    DropCache();
    gf::FreeImageBlock(m_pBits, m_nBlockBytes);
    std::free(m_pInfoHeader);
}

// Called before any change to the pixels so the cached GDI bitmap never shows stale data.
void CQuickBitmap::DropCache()
{
    if (!m_bNoCache)
        m_bmpCache.DeleteObject();
}

// The header and colour tags are kept; only the pixel block and its size go.
void CQuickBitmap::ReleasePixels()
{
    gf::FreeImageBlock(m_pBits, m_nBlockBytes);
    m_pBits = nullptr;
    m_nBlockBytes = 0;
    m_nWidth = 0;
    m_nHeight = 0;
}

// Reuses an existing header; the positive biHeight marks the DIB as bottom-up, matching the row
// order the conversions assume.
void CQuickBitmap::BuildHeader(int w, int h)
{
    if (!m_pInfoHeader)
    {
        m_pInfoHeader = (BITMAPINFOHEADER*)std::malloc(sizeof(BITMAPINFOHEADER));
        if (!m_pInfoHeader)
            AfxThrowMemoryException();
    }
    std::memset(m_pInfoHeader, 0, sizeof(BITMAPINFOHEADER));
    m_pInfoHeader->biSize = sizeof(BITMAPINFOHEADER);
    m_pInfoHeader->biWidth = w;
    m_pInfoHeader->biHeight = h;
    m_pInfoHeader->biPlanes = 1;
    m_pInfoHeader->biBitCount = 32;
    m_pInfoHeader->biCompression = BI_RGB;
}

// A freshly allocated block is already zeroed by AllocPixels, so Clear runs only when Allocate
// kept an old block.
void CQuickBitmap::Create(int w, int h)
{
    if (Allocate(w, h, true))
        Clear();
}

// Returns true only when the old block of the same size is kept, with its old bytes; false after a
// new block, or after emptying the image for a size of 0 or less.
bool CQuickBitmap::Allocate(int w, int h, bool zero)
{
    DropCache();
    // Reuse is decided on width and height alone, since every block here is 32-bit.
    if (m_pBits && w == m_nWidth && h == m_nHeight)
        return true;
    ReleasePixels();
    // A non-positive size empties the image completely, header included, and reports false so
    // Create does not clear.
    if (w <= 0 || h <= 0)
    {
        std::free(m_pInfoHeader);
        m_pInfoHeader = nullptr;
        return false;
    }
    // Raises before anything is built when the block would not fit 31 bits.
    const size_t bytes = CheckedBytes32(w, h);
    BuildHeader(w, h);
    m_pBits = AllocPixels(bytes, zero);
    m_nBlockBytes = bytes;
    m_nWidth = w;
    m_nHeight = h;
    m_nBitCount = 32;
    return false;
}

// Values are not cleared: a kept block keeps its old pixels and a new one is undefined, so the
// caller must overwrite them.
void CQuickBitmap::CreateLike(const CQuickBitmap* pSrc)
{
    if (!pSrc || !pSrc->IsValid() || pSrc == this)
        return;
    Allocate(pSrc->m_nWidth, pSrc->m_nHeight, false);
    CopyColorTags(pSrc);
}

// Takes ownership of pBits as a w x h 32-bit block; a null pointer raises after the image has been
// emptied.
void CQuickBitmap::Attach(BYTE* pBits, int w, int h)
{
    DropCache();
    // Passing the block the image already holds keeps it from being freed before it is adopted
    // again.
    if (pBits != m_pBits)
        gf::FreeImageBlock(m_pBits, m_nBlockBytes);
    m_pBits = nullptr;
    m_nBlockBytes = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    if (!pBits)
        AfxThrowMemoryException();
    MallocBlock owned(pBits); // ours from here on, even if the header cannot be had
    BuildHeader(w, h);
    m_pBits = owned.release();
    // The size is recorded for giving the block back to the allocator later.
    m_nBlockBytes = (size_t)w * (size_t)h * 4;
    m_nWidth = w;
    m_nHeight = h;
    m_nBitCount = 32;
}

// Leaves the image empty with no header; the colour tags stay.
void CQuickBitmap::Free()
{
    DropCache();
    ReleasePixels();
    std::free(m_pInfoHeader);
    m_pInfoHeader = nullptr;
}

// Swaps pixels and header only; colour tags and cache flags stay with each object.
void CQuickBitmap::SwapPixels(CQuickBitmap& other)
{
    if (&other == this)
        return;
    DropCache();
    other.DropCache();
    std::swap(m_pInfoHeader, other.m_pInfoHeader);
    std::swap(m_pBits, other.m_pBits);
    std::swap(m_nBlockBytes, other.m_nBlockBytes);
    std::swap(m_nWidth, other.m_nWidth);
    std::swap(m_nHeight, other.m_nHeight);
    std::swap(m_nBitCount, other.m_nBitCount);
}

// Zeroes all four channels, so the image becomes transparent black.
void CQuickBitmap::Clear()
{
    if (!m_pBits)
        return;
    BYTE* bits = m_pBits;
    InSlices(ByteSize(), [bits](size_t first, size_t last) { std::memset(bits + first, 0, last - first); });
    DropCache();
}

// ---- copies and conversions ----

void CQuickBitmap::CopyFrom(const CQuickBitmap* pSrc)
{
    if (!pSrc || !pSrc->IsValid() || pSrc == this)
        return;
    // Every byte is written: the block is not cleared first.
    Allocate(pSrc->m_nWidth, pSrc->m_nHeight, false);
    BYTE* dst = m_pBits;
    const BYTE* src = pSrc->m_pBits;
    // Slices are disjoint byte ranges, so the threads never write the same bytes.
    InSlices(ByteSize(), [&](size_t first, size_t last) { std::memcpy(dst + first, src + first, last - first); });
    CopyColorTags(pSrc);
}

// Copies colour model and channel only; the pixels are untouched.
void CQuickBitmap::CopyColorTags(const CQuickBitmap* pSrc)
{
    if (!pSrc)
        return;
    m_nColorModel = pSrc->m_nColorModel;
    m_nChannel = pSrc->m_nChannel;
}

// Returns true only when the image is valid and a source is given, i.e. when the caller must now
// copy every pixel.
bool CQuickBitmap::CreateToOverwrite(int w, int h, const void* source)
{
    // With a source every byte is written next: the block is not cleared first.
    if (source)
        Allocate(w, h, false);
    else
        Create(w, h);
    // Without a source the image is still created, cleared, but the caller is told to stop.
    return IsValid() && source;
}

void CQuickBitmap::SetFromBGRA(const BYTE* pBGRA, int w, int h)
{
    if (!CreateToOverwrite(w, h, pBGRA))
        return;
    BYTE* bits = m_pBits;
    // The copy is skipped when the source is the image's own kept block.
    if (bits != pBGRA)
        InSlices(ByteSize(), [&](size_t first, size_t last) { std::memcpy(bits + first, pBGRA + first, last - first); });
}

void CQuickBitmap::SetFromRGB24(const BYTE* pRGB, int w, int h)
{
    if (!CreateToOverwrite(w, h, pRGB))
        return;
    BYTE* bits = m_pBits;
    const bool vbmi = gf::Avx512VbmiActive();
    // Each row costs 3 bytes read and 4 written, hence w * 7 for the thread sizing.
    InRowBands(h, (size_t)w * 7,
               [&](int j0, int j1)
               {
                   // Source row h - 1 - j lands in stored row j, flipping the top-down source into
                   // bottom-up storage.
                   for (int j = j0; j < j1; j++)
                       RgbToBgraRow24(pRGB + (size_t)(h - 1 - j) * w * 3, bits + (size_t)j * w * 4, w, vbmi);
               });
}

void CQuickBitmap::SetFromRGBA(const BYTE* pRGBA, int w, int h)
{
    if (!CreateToOverwrite(w, h, pRGBA))
        return;
    BYTE* bits = m_pBits;
    // 4 bytes read and 4 written per pixel.
    InRowBands(h, (size_t)w * 8,
               [&](int j0, int j1)
               {
                   for (int j = j0; j < j1; j++)
                       RgbToBgraRow<4>(pRGBA + (size_t)(h - 1 - j) * w * 4, bits + (size_t)j * w * 4, w);
               });
}

void CQuickBitmap::SetFromGray8(const BYTE* pGray, int w, int h)
{
    if (!CreateToOverwrite(w, h, pGray))
        return;
    const size_t n = (size_t)w * h;
    BYTE* d = m_pBits;
    // Rows are not flipped here, unlike the RGB24 and RGBA paths; each grey byte goes to B, G and
    // R with alpha 255.
    for (size_t k = 0; k < n; k++, d += 4)
    {
        d[0] = d[1] = d[2] = pGray[k];
        d[3] = 255;
    }
}

void CQuickBitmap::SetGrayFromAlpha(const BYTE* pBGRA, int w, int h)
{
    SetGrayFromBGRA(pBGRA, w, h, TRUE);
}

void CQuickBitmap::SetGrayFromBGRA(const BYTE* pBGRA, int w, int h, BOOL bFromAlpha)
{
    // A source that is this image's own block is read after the clear, as it always was.
    if (pBGRA == m_pBits)
        Create(w, h);
    else
        CreateToOverwrite(w, h, pBGRA);
    if (!IsValid() || !pBGRA)
        return;
    const size_t n = (size_t)w * h;
    const BYTE* s = pBGRA;
    BYTE* d = m_pBits;
    for (size_t k = 0; k < n; k++, s += 4, d += 4)
    {
        // The mean truncates: B 10, G 20, R 31 gives 61 / 3 = 20.
        const BYTE g = bFromAlpha ? s[3] : (BYTE)((s[0] + s[1] + s[2]) / 3);
        d[0] = d[1] = d[2] = g;
        d[3] = 255;
    }
}

// The canvas is created and its background filled with alpha 0, while copied source pixels get
// alpha 255 from the conversion.
void CQuickBitmap::SetFromRGB24Centered(int canvasW, int canvasH, const BYTE* pRGB, int srcW, int srcH,
                                        COLORREF crBack)
{
    Create(canvasW, canvasH);
    if (!IsValid())
        return;
    Fill(crBack, 0);
    if (!pRGB || srcW <= 0 || srcH <= 0)
        return;
    // Offsets truncate toward zero: canvas 100 and source 30 give ox 35; canvas 10 and source 15
    // give ox -2, so source columns 2..11 are shown.
    const int ox = (canvasW - srcW) / 2, oy = (canvasH - srcH) / 2;
    // Clips the source span to what lands inside the canvas; an empty span leaves the loop without
    // work.
    const int i0 = std::max(0, -ox), i1 = std::min(srcW, canvasW - ox);
    const int j0 = std::max(0, -oy), j1 = std::min(srcH, canvasH - oy);
    for (int j = j0; j < j1; j++) // j: source row counted from the bottom
        RgbToBgraRow<3>(pRGB + ((size_t)(srcH - 1 - j) * srcW + i0) * 3,
                        m_pBits + ((size_t)(oy + j) * canvasW + ox + i0) * 4, i1 - i0);
}

void CQuickBitmap::SetFromBGRACentered(int canvasW, int canvasH, const BYTE* pBGRA, int srcW, int srcH,
                                       COLORREF crBack, BOOL bTransparentBackground)
{
    Create(canvasW, canvasH);
    if (!IsValid())
        return;
    // The background alpha is 0 when transparent and 255 otherwise.
    Fill(crBack, bTransparentBackground ? 0 : 255);
    if (!pBGRA || srcW <= 0 || srcH <= 0)
        return;
    const int ox = (canvasW - srcW) / 2, oy = (canvasH - srcH) / 2;
    const int i0 = std::max(0, -ox), i1 = std::min(srcW, canvasW - ox);
    const int j0 = std::max(0, -oy), j1 = std::min(srcH, canvasH - oy);
    // Rows are copied in the same order as in the source, without the flip of the RGB24 path.
    if (i1 <= i0)
        return;
    for (int j = j0; j < j1; j++)
        std::memcpy(m_pBits + ((size_t)(oy + j) * canvasW + ox + i0) * 4, pBGRA + ((size_t)j * srcW + i0) * 4,
                    (size_t)(i1 - i0) * 4);
}

void CQuickBitmap::SetFromBGRAOnCheckerboard(const BYTE* pBGRA, int w, int h)
{
    if (!pBGRA)
        return;
    // Every byte is written below, each pixel from its own source pixel only.
    if (!CreateToOverwrite(w, h, pBGRA))
        return;
    // Fixed cells of 8 pixels in each direction, independent of the image size.
    std::unique_ptr<BYTE[]> colPhase(new BYTE[w]), rowPhase(new BYTE[h]);
    CheckerPhases(colPhase.get(), w, 8);
    CheckerPhases(rowPhase.get(), h, 8);
    BYTE* bits = m_pBits;
    InRowBands(h, (size_t)w * 8,
               [&](int j0, int j1)
               {
                   for (int j = j0; j < j1; j++)
                   {
                       const BYTE* s = pBGRA + (size_t)j * w * 4;
                       BYTE* d = bits + (size_t)j * w * 4;
                       for (int i = 0; i < w; i++, s += 4, d += 4)
                       {
                           // Pixels where row and column phases differ get the darker grey, 204;
                           // the others get 244.
                           const int grey = (rowPhase[j] ^ colPhase[i]) ? 204 : 244;
                           const int a = s[3];
                           const int c = (255 - a) * grey;
                           // The blend shifts by 8, dividing by 256: a fully transparent pixel
                           // over 244 gives 244 * 255 >> 8 = 243, an opaque 255 gives 254.
                           d[0] = (BYTE)((c + s[0] * a) >> 8);
                           d[1] = (BYTE)((c + s[1] * a) >> 8);
                           d[2] = (BYTE)((c + s[2] * a) >> 8);
                           d[3] = (BYTE)a;
                       }
                   }
               });
}

// Needs a pRGB buffer of w * h * 3 bytes and the image's own size; any mismatch writes nothing.
void CQuickBitmap::ToRGB24(BYTE* pRGB, int w, int h) const
{
    if (!IsValid() || !pRGB || w != m_nWidth || h != m_nHeight)
        return;
    const BYTE* bits = m_pBits;
    const bool vbmi = gf::Avx512VbmiActive();
    InRowBands(h, (size_t)w * 7,
               [&](int j0, int j1)
               {
                   for (int j = j0; j < j1; j++)
                       BgraToRgbRow(bits + (size_t)j * w * 4, pRGB + (size_t)(h - 1 - j) * w * 3, w, vbmi);
               });
}

// ---- pixel operations ----

void CQuickBitmap::Fill(COLORREF color, BYTE alpha)
{
    if (!IsValid())
        return;
    DropCache();
    // Bytes go in memory order, so the copy below yields the same pixel whatever the platform's
    // byte order.
    const BYTE px[4] = {GetBValue(color), GetGValue(color), GetRValue(color), alpha};
    DWORD v;
    std::memcpy(&v, px, 4);
    DWORD* d = (DWORD*)m_pBits;
    const size_t n = (size_t)m_nWidth * m_nHeight;
    for (size_t k = 0; k < n; k++)
        d[k] = v;
}

// Writes only byte 3 of each pixel; colours are untouched.
void CQuickBitmap::SetAlpha(BYTE alpha)
{
    if (!IsValid())
        return;
    const size_t n = (size_t)m_nWidth * m_nHeight;
    for (size_t k = 0; k < n; k++)
        m_pBits[k * 4 + 3] = alpha;
}

void CQuickBitmap::ClearAlpha()
{
    SetAlpha(0);
}

// 255 - a per pixel, so 0 and 255 swap.
void CQuickBitmap::InvertAlpha()
{
    if (!IsValid())
        return;
    const size_t n = (size_t)m_nWidth * m_nHeight;
    for (size_t k = 0; k < n; k++)
        m_pBits[k * 4 + 3] = (BYTE)(255 - m_pBits[k * 4 + 3]);
}

// Only the alpha bytes change; sizes must match exactly, otherwise nothing happens.
void CQuickBitmap::CopyAlphaFrom(const CQuickBitmap* pSrc)
{
    if (!IsValid() || !pSrc || !pSrc->IsValid() || pSrc->m_nWidth != m_nWidth || pSrc->m_nHeight != m_nHeight)
        return;
    BYTE* dst = m_pBits;
    const BYTE* src = pSrc->m_pBits;
    // Sliced by pixel index, so each slice writes its own pixels' alpha bytes.
    InSlices((size_t)m_nWidth * m_nHeight,
             [&](size_t first, size_t last)
             {
                 for (size_t k = first; k < last; k++)
                     dst[k * 4 + 3] = src[k * 4 + 3];
             });
}

// Replaces B, G and R by the pixel's alpha, leaving alpha itself as it was.
void CQuickBitmap::AlphaToGray()
{
    if (!IsValid())
        return;
    const size_t n = (size_t)m_nWidth * m_nHeight;
    BYTE* d = m_pBits;
    for (size_t k = 0; k < n; k++, d += 4)
        d[0] = d[1] = d[2] = d[3];
}

void CQuickBitmap::FillCheckerboard(int cell, COLORREF crFirst, COLORREF crSecond)
{
    if (!IsValid() || cell == 0)
        return;
    // A negative cell means width / 8; for an image under 8 pixels wide that is 0, every phase is
    // 0 and the whole image gets crSecond.
    if (cell < 0)
        cell = m_nWidth / 8;
    std::unique_ptr<BYTE[]> colPhase(new BYTE[m_nWidth]), rowPhase(new BYTE[m_nHeight]);
    CheckerPhases(colPhase.get(), m_nWidth, cell);
    CheckerPhases(rowPhase.get(), m_nHeight, cell);
    const BYTE first[3] = {GetBValue(crFirst), GetGValue(crFirst), GetRValue(crFirst)};
    const BYTE second[3] = {GetBValue(crSecond), GetGValue(crSecond), GetRValue(crSecond)};
    const int w = m_nWidth;
    InRowBands(m_nHeight, (size_t)w * 4,
               [&](int y0, int y1)
               {
                   for (int j = y0; j < y1; j++)
                   {
                       BYTE* d = m_pBits + (size_t)j * w * 4;
                       for (int i = 0; i < w; i++, d += 4)
                       {
                           // Pixels whose row and column phases differ get crFirst, the others
                           // crSecond; stored row 0, column 0 gets crSecond, and alpha is never
                           // touched.
                           const BYTE* c = (rowPhase[j] ^ colPhase[i]) ? first : second;
                           d[0] = c[0];
                           d[1] = c[1];
                           d[2] = c[2];
                       }
                   }
               });
}

void CQuickBitmap::CompositeOverCheckerboard()
{
    if (!IsValid())
        return;
    // The dark board is FillCheckerboard(width / 15, 0x646464, 0x828282) on a black image;
    // below 15 pixels of width the cell is 0 and the board stays black.
    const int cell = m_nWidth / 15;
    std::unique_ptr<BYTE[]> colPhase(new BYTE[m_nWidth]), rowPhase(new BYTE[m_nHeight]);
    CheckerPhases(colPhase.get(), m_nWidth, cell);
    CheckerPhases(rowPhase.get(), m_nHeight, cell);
    BYTE* d = m_pBits;
    for (int j = 0; j < m_nHeight; j++)
    {
        for (int i = 0; i < m_nWidth; i++, d += 4)
        {
            // Where the phases differ the cell is 0x64, otherwise 0x82, matching the first and
            // second colours of the board described above.
            const int k = cell == 0 ? 0 : ((rowPhase[j] ^ colPhase[i]) ? 0x64 : 0x82);
            const int a = d[3];
            // Board weight 255 - a: a pixel of alpha 0 becomes 0x82 * 255 >> 8 = 129 on a light
            // cell; alpha stays as it was.
            const int bk = k * (255 - a);
            d[0] = (BYTE)((d[0] * a + bk) >> 8);
            d[1] = (BYTE)((d[1] * a + bk) >> 8);
            d[2] = (BYTE)((d[2] * a + bk) >> 8);
        }
    }
}

void CQuickBitmap::DrawImageAt(const CQuickBitmap* pSrc, int x, int yTop, int mode)
{
    if (!IsValid() || !pSrc || !pSrc->IsValid())
        return;
    const int W = m_nWidth, H = m_nHeight, sw = pSrc->m_nWidth, sh = pSrc->m_nHeight;
    // This image's stored row j reads source stored row sh + yTop - H + j; column i reads i - x.
    const int64_t rowShift = (int64_t)sh + yTop - H;
    const int j0 = (int)std::max<int64_t>(0, -rowShift), j1 = (int)std::min<int64_t>(H, sh - rowShift);
    const int i0 = (int)std::max<int64_t>(0, x), i1 = (int)std::min<int64_t>(W, (int64_t)sw + x);
    if (j0 >= j1 || i0 >= i1)
        return;
    for (int j = j0; j < j1; j++)
    {
        const BYTE* s = pSrc->m_pBits + ((size_t)(j + rowShift) * sw + (i0 - x)) * 4;
        BYTE* d = m_pBits + ((size_t)j * W + i0) * 4;
        if (mode == 1)
        {
            for (int i = i0; i < i1; i++, s += 4, d += 4)
            {
                int g = (s[0] + s[1] + s[2]) / 3;
                // The weight grows with the square of the source's mean: mean 20 gives 200, and
                // any mean of 23 or more is capped at 255, so bright source pixels replace the
                // destination and dark ones let it show.
                g = std::min(255, (g * g) >> 1);
                d[0] = (BYTE)((s[0] * g + d[0] * (255 - g)) >> 8);
                d[1] = (BYTE)((s[1] * g + d[1] * (255 - g)) >> 8);
                d[2] = (BYTE)((s[2] * g + d[2] * (255 - g)) >> 8);
                d[3] = s[3];
            }
        }
        else
        {
            // memmove, not memcpy, since the source may be this same image.
            std::memmove(d, s, (size_t)(i1 - i0) * 4);
        }
    }
}

void CQuickBitmap::CropFrom(const CQuickBitmap* pSrc, int w, int h, int x, int yTop)
{
    if (pSrc == this)
    {
        // Create would release the source; crop from a copy.
        CQuickBitmap copy;
        copy.CopyFrom(this);
        CropFrom(&copy, w, h, x, yTop);
        return;
    }
    // Create clears, so parts of the crop outside the source stay transparent black.
    Create(w, h);
    if (!pSrc || !pSrc->IsValid())
    {
        Fill(0, 0);
        return;
    }
    if (!IsValid())
        return;
    const int sw = pSrc->m_nWidth, sh = pSrc->m_nHeight;
    // Stored row j is row h - 1 - j from the top, i.e. source stored row sh - yTop - h + j.
    const int64_t rowShift = (int64_t)sh - yTop - h;
    const int j0 = (int)std::max<int64_t>(0, -rowShift), j1 = (int)std::min<int64_t>(h, sh - rowShift);
    // Columns before the source's left edge, for negative x, or past its right edge are left
    // cleared.
    const int i0 = (int)std::max<int64_t>(0, -(int64_t)x), i1 = (int)std::min<int64_t>(w, (int64_t)sw - x);
    if (j0 >= j1 || i0 >= i1)
        return;
    for (int j = j0; j < j1; j++)
        std::memcpy(m_pBits + ((size_t)j * w + i0) * 4,
                    pSrc->m_pBits + ((size_t)(j + rowShift) * sw + ((int64_t)i0 + x)) * 4,
                    (size_t)(i1 - i0) * 4);
}

// ratio is height over width; the image is only ever enlarged, never cropped.
void CQuickBitmap::ExpandToAspect(double ratio)
{
    if (!IsValid() || !(ratio > 0.0) || !std::isfinite(ratio))
        return;
    const int w = m_nWidth, h = m_nHeight;
    // Example: 100 x 50 with ratio 1 gives H 100, not below 50, so the canvas is 100 x 100; 50 x
    // 100 gives H 50 below 100, so W = 100.
    double H = std::trunc(w * ratio), W = w;
    if (H < h)
    {
        W = std::trunc(h / ratio);
        H = h;
    }
    if (!(W > 0) || !(H > 0))
        return;
    if (W > INT_MAX || H > INT_MAX)
        AfxThrowMemoryException();
    const int nw = (int)W, nh = (int)H;

    // The old block goes back to the allocator when this scope ends, also when Create raises,
    // leaving the image empty.
    PixelBlock old(m_pBits, m_nBlockBytes); // the old pixels, placed back after re-creation
    m_pBits = nullptr;
    m_nBlockBytes = 0;
    m_nWidth = m_nHeight = 0;
    Create(nw, nh);
    // Offsets are truncated halves, so the old pixels sit centred on the cleared canvas.
    const int ox = (nw - w) / 2, oy = (nh - h) / 2;
    for (int j = 0; j < h; j++)
        std::memcpy(m_pBits + ((size_t)(oy + j) * nw + ox) * 4, old.get() + (size_t)j * w * 4, (size_t)w * 4);
}

// ---- resizing ----

void CQuickBitmap::FitRuleA(int srcW, int srcH, int box, int& w, int& h)
{
    w = h = 0;
    if (srcW <= 0 || srcH <= 0)
        return;
    // Example: 400 x 200 in a box of 100 gives r 2 and d 50, so 100 x 50; 200 x 400 gives d 200,
    // so 50 x 100.
    const double r = (double)srcW / (double)srcH;
    const double d = box / r;
    // int(d) > box, tested without converting an out-of-range d.
    if (d >= (double)box + 1.0)
    {
        w = (int)(box * r);
        h = box;
    }
    else
    {
        w = box;
        h = (int)d;
    }
}

void CQuickBitmap::FitRuleB(int srcW, int srcH, int maxW, int maxH, int& w, int& h)
{
    w = h = 0;
    if (srcW <= 0 || srcH <= 0)
        return;
    const double r = (double)srcW / (double)srcH;
    const double e = maxW / r;
    // The + 1 compares the truncated height: e = 80.5 with maxH 80 still gives h = 80 on the
    // width-limited branch.
    if (e >= (double)maxH + 1.0)
    {
        h = maxH;
        w = (int)(r * maxH);
    }
    else
    {
        w = maxW;
        h = (int)e;
    }
}

// Colour tags are kept; only the pixels are replaced by the bilinear result.
void CQuickBitmap::Resize(int w, int h)
{
    if (!IsValid() || (w == m_nWidth && h == m_nHeight) || w <= 0 || h <= 0)
        return;
    // The new block is given back to the allocator if scaling raises, leaving this image
    // unchanged.
    PixelBlock block(AllocBlock32(w, h), CheckedBytes32(w, h));
    BilinearScaler scaler;
    scaler.Scale(m_pBits, m_nWidth, m_nHeight, block.get(), w, h);
    // Attach frees the old block and adopts the new one with a fresh header.
    Attach(block.release(), w, h);
}

void CQuickBitmap::ResizeFrom(const CQuickBitmap* pSrc, int w, int h)
{
    if (!pSrc || !pSrc->IsValid())
        return;
    if (pSrc == this)
    {
        Resize(w, h); // same result, without releasing the source first
        return;
    }
    if (w == pSrc->m_nWidth && h == pSrc->m_nHeight)
    {
        CopyFrom(pSrc);
        return;
    }
    if (w <= 0 || h <= 0)
        return;
    // The new block is cleared first, then fully overwritten by the scaler.
    Create(w, h);
    BilinearScaler scaler;
    scaler.Scale(pSrc->m_pBits, pSrc->m_nWidth, pSrc->m_nHeight, m_pBits, w, h);
    DropCache();
}

void CQuickBitmap::FitInSquare(int box)
{
    if (!IsValid())
        return;
    int w, h;
    // A box of 0 or less can give a size of 0 or less, and the image is then left unchanged.
    FitRuleA(m_nWidth, m_nHeight, box, w, h);
    if (w <= 0 || h <= 0)
        return;
    PixelBlock block(AllocBlock32(w, h), CheckedBytes32(w, h));
    BoxScaler scaler;
    scaler.Scale(m_pBits, m_nWidth, m_nHeight, block.get(), w, h);
    Attach(block.release(), w, h);
    // The box-filtered result is reset to an RGB colour model, unlike Resize.
    m_nColorModel = COLORMODEL_RGB;
    m_nChannel = 0;
}

void CQuickBitmap::FitFromBGRA(const BYTE* pBGRA, int srcW, int srcH, int box)
{
    if (!pBGRA || srcW <= 0 || srcH <= 0)
        return;
    int w, h;
    FitRuleA(srcW, srcH, box, w, h);
    // A non-positive fitted size makes Create empty the image, and the scale is skipped.
    Create(w, h);
    if (!IsValid())
        return;
    BoxScaler scaler;
    scaler.Scale(pBGRA, srcW, srcH, m_pBits, w, h);
}

void CQuickBitmap::FitFromBGRAInRect(const BYTE* pBGRA, int srcW, int srcH, int maxW, int maxH)
{
    if (!pBGRA || srcW <= 0 || srcH <= 0)
        return;
    int w, h;
    FitRuleB(srcW, srcH, maxW, maxH, w, h);
    Create(w, h);
    if (!IsValid())
        return;
    BoxScaler scaler;
    scaler.Scale(pBGRA, srcW, srcH, m_pBits, w, h);
}

// True when every one of `pixels` B, G, R, A pixels has alpha 255; zero pixels give true.
bool AllOpaque(const BYTE* bytes, size_t pixels)
{
    constexpr size_t kChunk = size_t(1) << 16;
    // Chunks of 65536 pixels are the units handed to the pool; any thread that finds a non-opaque
    // chunk stops the others at their next chunk.
    const long long chunks = static_cast<long long>((pixels + kChunk - 1) / kChunk);
    std::atomic<bool> opaque{true};
    gf::ParallelFor(chunks,
                    gf::SlicesFor(chunks, gf::ThreadsFor(static_cast<double>(pixels) * 4, static_cast<double>(8 << 20))),
                    [&](long long c0, long long c1)
                    {
                        for (long long c = c0; c < c1 && opaque.load(std::memory_order_relaxed); ++c)
                        {
                            const size_t first = static_cast<size_t>(c) * kChunk;
                            const size_t last = std::min(pixels, first + kChunk);
                            // Two pixels a step: their alphas are bytes 3 and 7 of a word.
                            uint64_t all = ~uint64_t(0);
                            size_t p = first;
                            for (; p + 2 <= last; p += 2)
                            {
                                uint64_t word;
                                std::memcpy(&word, bytes + 4 * p, sizeof word);
                                all &= word;
                            }
                            // An odd last pixel puts its alpha at bits 24..31 with every other bit
                            // set, so bits 56..63 pass and only that alpha is tested.
                            if (p < last)
                                all &= uint64_t(bytes[4 * p + 3]) << 24 | ~(uint64_t(0xFF) << 24);
                            constexpr uint64_t kAlphas = uint64_t(0xFF) << 24 | uint64_t(0xFF) << 56;
                            if ((all & kAlphas) != kAlphas)
                                opaque.store(false, std::memory_order_relaxed);
                        }
                    });
    // The pool has finished by now, so this load sees every store made by the workers.
    return opaque.load();
}
