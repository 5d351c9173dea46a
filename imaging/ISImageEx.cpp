// CISImageEx: data model, life cycle, copying and depth conversions.

#include "imaging/ISImageEx.h"

#include "platform/base/ImageMemory.h"
#include "platform/base/Memory.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Bytes of one row of the given depth, or 0 when the depth has no byte layout.
size_t RowBytesFor(int width, int bpp)
{
    // Rows are packed with no padding. For 1 bit, 10 pixels take 2 bytes, and 48 bits take 6 bytes
    // per pixel.
    if (width <= 0)
        return 0;
    if (bpp == 1)
        return (size_t(width) + 7) / 8;
    if (bpp <= 0 || bpp % 8)
        return 0;
    return size_t(width) * size_t(bpp / 8);
}

bool ValidDepth(int bpp)
{
    return bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32 || bpp == 48;
}

// Grey value of a palette entry, exact in integers (a float sum of the weights can land
// just below a whole number and lose one level).
BYTE GreyOf(const RGBQUAD& p)
{
    // White (255,255,255) gives 1000 * 255 / 1000 = 255, so the brightest entry stays at full
    // level.
    return BYTE((299u * p.rgbRed + 587u * p.rgbGreen + 114u * p.rgbBlue) / 1000u);
}

COLORREF ColorOf(const RGBQUAD& p)
{
    return RGB(p.rgbRed, p.rgbGreen, p.rgbBlue);
}

// |t|, held at 255: the tolerance is a difference per channel, and 255 already admits
// every colour.
UINT ToleranceMagnitude(int t)
{
    // 0u - UINT(t) takes the magnitude in unsigned arithmetic, so even INT_MIN yields 2^31 (then
    // held to 255) without signed overflow.
    return t < 0 ? std::min(0u - UINT(t), 255u) : std::min(UINT(t), 255u);
}

// 3 x t^2, the squared colour distance that a difference of t in every channel makes.
UINT WhiteTolerance(int t)
{
    const UINT a = ToleranceMagnitude(t);
    // For example, t = 10 gives 300. The largest value, 3 * 255 * 255, fits easily in a UINT.
    return 3 * a * a;
}

// Converts a copy of src at 24 bits with convert; dst is cleared when that copy fails.
template <typename ConvertFrom24>
int ConvertVia24(const CISImageEx& src, CISImageEx* dst, ConvertFrom24 convert)
{
    CISImageEx rgb;
    // The 24-bit copy is a local that is released on return; convert writes straight into dst.
    const int r = src.ConvertTo24Into(&rgb);
    if (r != 0)
    {
        dst->Clear();
        return r;
    }
    return convert(rgb);
}

void SetBlackWhitePalette(CISImageEx* img)
{
    // Index 1 is white, matching the near-white flags of 1 that the two-colour conversions write.
    img->m_Palette[0] = RGBQUAD{0, 0, 0, 0};
    img->m_Palette[1] = RGBQUAD{255, 255, 255, 255};
    img->m_nColors = 2;
}
} // namespace

CISImageEx::CISImageEx()
{
    // The low 32 bits of the object's address, read as a signed int, make the name differ between
    // live objects. The number may come out negative.
    m_strTempName.Format(_T("KVT%d.tmp"), int32_t(uint32_t(reinterpret_cast<uintptr_t>(this))));
    // Zeroed so palette entries beyond m_nColors read as black.
    std::memset(m_Palette, 0, sizeof m_Palette);
}

CISImageEx::~CISImageEx()
{
    FreeBits();
}

void CISImageEx::FreeBits()
{
    // Either block may be held depending on how the bits were obtained, so each is released by its
    // own allocator.
    if (m_pLibraryBits)
        GlobalFree(m_pLibraryBits);
    gf::FreeImageBlock(m_pOwnBits, m_nOwnBytes);
    // Nulled so that a later Clear or the destructor does not release the same block again.
    m_pLibraryBits = nullptr;
    m_pOwnBits = nullptr;
    m_nOwnBytes = 0;
}

void CISImageEx::Clear()
{
    FreeBits();
    // Only the pixels and geometry are dropped; palette entries, resolution and path stay as they
    // were.
    m_nWidth = m_nHeight = m_nBpp = m_nColors = 0;
}

int CISImageEx::Create(int width, int height, int bpp)
{
    // Clearing first means every failure below leaves the image empty. Codes: 2 for a bad size, 5
    // for a bad depth, 1 for size overflow or failed allocation.
    Clear();
    if (width <= 0 || height <= 0)
        return 2;
    if (!ValidDepth(bpp))
        return 5;
    const size_t row = RowBytesFor(width, bpp);
    // A row must be addressable as an int and the block must not wrap around.
    if (row == 0 || row > size_t(INT_MAX) || size_t(height) > SIZE_MAX / row)
        return 1;
    BYTE* bits = static_cast<BYTE*>(gf::AllocImageBlock(row * size_t(height)));
    if (!bits)
        return 1;
    m_pOwnBits = bits;
    m_nOwnBytes = row * size_t(height);
    m_bLibraryBlock = 0;
    m_nWidth = width;
    m_nHeight = height;
    m_nBpp = bpp;
    // 2 entries for 1 bit, 256 for 8 bits, and 0 for the direct-colour depths.
    m_nColors = bpp <= 8 ? 1 << bpp : 0;
    return 0;
}

int CISImageEx::CreateSize(const SIZE* size, int bpp)
{
    if (!size)
    {
        // A null size still empties the image, just as Create does on its own failures.
        Clear();
        return 2;
    }
    return Create(size->cx, size->cy, bpp);
}

int CISImageEx::Create24(const SIZE* size)
{
    return CreateSize(size, 24);
}

int CISImageEx::GetRowBytes() const
{
    // Tightly packed like RowBytesFor, but depth 48 has no case here and yields 0.
    switch (m_nBpp)
    {
    case 1:
        return (m_nWidth + 7) / 8;
    case 8:
        return m_nWidth;
    case 24:
        return m_nWidth * 3;
    case 32:
        return m_nWidth * 4;
    default:
        return 0;
    }
}

void CISImageEx::AdoptLibraryBlock(BYTE* bits, int width, int height, int bpp)
{
    // The block is owned from here on and is released with GlobalFree in FreeBits. A null block
    // just leaves the image cleared.
    Clear();
    if (!bits)
        return;
    m_bLibraryBlock = 1;
    m_pLibraryBits = bits;
    m_nWidth = width;
    m_nHeight = height;
    m_nBpp = bpp;
    m_nColors = bpp <= 8 ? 1 << bpp : 0;
}

void CISImageEx::CopyPalette(const CISImageEx* src)
{
    // At most 256 entries are copied, even though m_nColors is taken over unchanged.
    const int n = std::clamp(src->m_nColors, 0, 256);
    std::memcpy(m_Palette, src->m_Palette, size_t(n) * sizeof(RGBQUAD));
    m_nColors = src->m_nColors;
}

void CISImageEx::CopyMetadata(const CISImageEx* src)
{
    CopyPalette(src);
    m_nBpp = src->m_nBpp;
    CopyFileInfo(this, src);
}

int CISImageEx::CopyFrom(const CISImageEx* src)
{
    if (src == this)
        return 0;
    // The destination is emptied before src is checked, so a null or empty source leaves it empty
    // with code 5.
    Clear();
    if (!src || src->IsEmpty())
        return 5;
    int r = Create(src->m_nWidth, src->m_nHeight, src->m_nBpp);
    if (r)
        return r;
    // RowBytesFor is used because it also sizes 48-bit rows, which GetRowBytes does not.
    std::memcpy(GetBits(), src->GetBits(), RowBytesFor(m_nWidth, m_nBpp) * size_t(m_nHeight));
    CopyMetadata(src);
    return 0;
}

void CISImageEx::CopyFileInfo(CISImageEx* dst, const CISImageEx* src)
{
    if (!dst || !src || dst == src)
        return;
    dst->m_dResX = src->m_dResX;
    dst->m_dResY = src->m_dResY;
    dst->m_nResUnit = src->m_nResUnit;
    dst->m_strPath = src->m_strPath;
    dst->m_nPage = src->m_nPage;
    dst->m_nFileType = src->m_nFileType;
}

int CISImageEx::TakeFrom(CISImageEx* src)
{
    if (src == this)
        return 0;
    Clear();
    if (!src || src->IsEmpty())
        return 5;
    m_bLibraryBlock = src->m_bLibraryBlock;
    m_pOwnBits = src->m_pOwnBits;
    m_nOwnBytes = src->m_nOwnBytes;
    m_pLibraryBits = src->m_pLibraryBits;
    // The blocks are detached from src before src->Clear, so that call frees nothing that this
    // image now owns.
    src->m_pOwnBits = nullptr;
    src->m_nOwnBytes = 0;
    src->m_pLibraryBits = nullptr;
    m_nWidth = src->m_nWidth;
    m_nHeight = src->m_nHeight;
    m_nBpp = src->m_nBpp;
    // Palette, file type and resolution move with the pixels; the path and page are not taken.
    CopyPalette(src);
    m_nFileType = src->m_nFileType;
    m_dResX = src->m_dResX;
    m_dResY = src->m_dResY;
    m_nResUnit = src->m_nResUnit;
    src->Clear();
    return 0;
}

int CISImageEx::FromGrayTinted(const BYTE* data, int width, int height, int r, int g, int b)
{
    Clear();
    if (!data || width <= 0)
        return 1;
    int code = Create(width, height, 24);
    if (code)
        return code;
    const size_t n = size_t(width) * size_t(height);
    BYTE* d = GetBits();
    for (size_t i = 0; i < n; ++i, d += 3)
    {
        // The source holds 3 bytes per pixel, and only the first of each three is read as the grey
        // level. For example, s = 100 with r = 200 gives 150.
        const int s = data[i * 3];
        d[0] = BYTE((r + s) / 2);
        d[1] = BYTE((g + s) / 2);
        d[2] = BYTE((b + s) / 2);
    }
    return 0;
}

// ---------------------------------------------------------------------------------
// Depth conversions
// ---------------------------------------------------------------------------------

int CISImageEx::ConvertTo24()
{
    if (IsEmpty())
        return 5;
    if (m_nBpp == 24)
        return 0;
    // Converts into a second image and lets ReplaceByResultOf install it; 24-bit images return
    // early above.
    return ReplaceByResultOf([&](CISImageEx* tmp) { return ConvertTo24Into(tmp); });
}

int CISImageEx::ConvertTo24Into(CISImageEx* dst) const
{
    if (IsEmpty() || !dst)
        return 5;
    // Converting into itself goes through the in-place version, which works through a separate
    // image.
    if (dst == this)
        return const_cast<CISImageEx*>(this)->ConvertTo24();
    if (m_nBpp == 24)
        return dst->CopyFrom(this);
    if (m_nBpp == 1)
    {
        CISImageEx unpacked;
        // 1-bit images are first unpacked to one palette index per byte, then expanded through the
        // palette by the 8-bit path.
        int r = ConvertTo8Into(&unpacked, nullptr, 0);
        if (r)
        {
            dst->Clear();
            return r;
        }
        r = unpacked.ConvertTo24Into(dst);
        if (r == 0)
            CopyFileInfo(dst, this);
        return r;
    }
    int r = dst->Create(m_nWidth, m_nHeight, 24);
    if (r)
        return r;
    const BYTE* s = GetBits();
    BYTE* d = dst->GetBits();
    const size_t n = size_t(m_nWidth) * size_t(m_nHeight);
    // The error is reset so the returned code reflects only the library call below. The 32- and
    // 48-bit loops leave it at IS_ERR_OK.
    _is5_SetLastError(IS_ERR_OK);
    if (m_nBpp == 8)
        _is5_8BitToRGB(s, m_nWidth, m_nHeight, GetRowBytes(), d, m_nWidth * 3, std::clamp(m_nColors, 0, 256),
                       m_Palette, 0);
    else if (m_nBpp == 32)
        for (size_t i = 0; i < n; ++i, s += 4, d += 3)
            std::memcpy(d, s, 3);
    else if (m_nBpp == 48)
        for (size_t i = 0; i < n * 3; ++i)
        {
            uint16_t v;
            std::memcpy(&v, s + i * 2, 2);
            // Each 16-bit sample keeps its high byte, so 0xABCD becomes 0xAB. memcpy reads samples
            // at any alignment, in host byte order.
            d[i] = BYTE(v >> 8);
        }
    CopyFileInfo(dst, this);
    return int(_is5_GetLastError());
}

int CISImageEx::ConvertTo32()
{
    if (IsEmpty())
        return 5;
    // Palette images are widened to 24 bits in place first, so the final step only ever starts
    // from 24 or 32 bits.
    if (m_nBpp == 1 || m_nBpp == 8)
    {
        int r = ConvertTo24();
        if (r)
            return r;
    }
    if (m_nBpp == 32)
        return 0;
    return ReplaceByResultOf([&](CISImageEx* tmp) { return ConvertTo32Into(tmp); });
}

int CISImageEx::ConvertTo32Into(CISImageEx* dst) const
{
    if (IsEmpty() || !dst || (m_nBpp != 24 && m_nBpp != 32))
        return 5;
    if (dst == this)
        return const_cast<CISImageEx*>(this)->ConvertTo32();
    if (m_nBpp == 32)
        return dst->CopyFrom(this);
    int r = dst->Create(m_nWidth, m_nHeight, 32);
    if (r)
        return r;
    const BYTE* s = GetBits();
    BYTE* d = dst->GetBits();
    const size_t n = size_t(m_nWidth) * size_t(m_nHeight);
    for (size_t i = 0; i < n; ++i, s += 3, d += 4)
    {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        // Every pixel gets a fourth byte of 255.
        d[3] = 255;
    }
    CopyFileInfo(dst, this);
    return 0;
}

int CISImageEx::ConvertTo8Into(CISImageEx* dst, const RGBQUAD* palette, int paletteSize) const
{
    if (IsEmpty() || !dst)
        return 5;
    if (dst == this)
        return const_cast<CISImageEx*>(this)->ReplaceByResultOf(
            [&](CISImageEx* tmp) { return ConvertTo8Into(tmp, palette, paletteSize); });
    if (m_nBpp == 8)
        return dst->CopyFrom(this);
    // Deep pixels are reduced to 24 bits in a temporary first, and that copy is then converted
    // into dst.
    if (m_nBpp == 32 || m_nBpp == 48)
        return ConvertVia24(
            *this, dst, [&](const CISImageEx& rgb) { return rgb.ConvertTo8Into(dst, palette, paletteSize); });
    int r = dst->Create(m_nWidth, m_nHeight, 8);
    if (r)
        return r;
    _is5_SetLastError(IS_ERR_OK);
    if (m_nBpp == 24 && palette)
    {
        // A palette of fewer than 3 entries is treated as 2 entries, and more than 256 is capped.
        // For example, 0 gives 2 and 300 gives 256.
        const int n = std::min(paletteSize < 3 ? 2 : paletteSize, 256);
        _is5_RGBTo8BitDithered(GetBits(), m_nWidth, m_nHeight, GetRowBytes(), dst->GetBits(), m_nWidth, n,
                               palette, 1, 20, 0);
        // The caller's palette becomes the result's palette, since the dithered indexes refer to
        // it.
        std::memcpy(dst->m_Palette, palette, size_t(n) * sizeof(RGBQUAD));
        dst->m_nColors = n;
    }
    else if (m_nBpp == 24)
    {
        // The library chooses a 256-entry palette itself and writes it straight into dst.
        _is5_QuantizeRGBTo8Bit(GetBits(), m_nWidth, m_nHeight, GetRowBytes(), dst->GetBits(), m_nWidth, 256,
                               dst->m_Palette, 1, 20, 0);
        dst->m_nColors = 256;
    }
    else // 1 bit
    {
        const int srcRow = GetRowBytes();
        for (int y = 0; y < m_nHeight; ++y)
            _is5_UnpackBufferTo8Bit(GetBits() + size_t(y) * srcRow, m_nWidth, 1, 1,
                                    dst->GetBits() + size_t(y) * m_nWidth);
        // The source's two entries are copied and the rest are zeroed, but the result still
        // declares 256 colours.
        const int n = std::clamp(m_nColors, 0, 256);
        std::memset(dst->m_Palette, 0, sizeof dst->m_Palette);
        std::memcpy(dst->m_Palette, m_Palette, size_t(n) * sizeof(RGBQUAD));
        dst->m_nColors = 256;
    }
    CopyFileInfo(dst, this);
    return int(_is5_GetLastError());
}

int CISImageEx::ToGray8Into(CISImageEx* dst) const
{
    if (IsEmpty() || !dst)
        return 5;
    if (dst == this)
        return const_cast<CISImageEx*>(this)->ReplaceByResultOf([&](CISImageEx* tmp)
                                                                { return ToGray8Into(tmp); });
    if (m_nBpp == 32 || m_nBpp == 48)
        return ConvertVia24(*this, dst, [&](const CISImageEx& rgb) { return rgb.ToGray8Into(dst); });
    int r = dst->Create(m_nWidth, m_nHeight, 8);
    if (r)
        return r;
    const int srcRow = GetRowBytes();
    if (m_nBpp == 1 || m_nBpp == 8)
    {
        // Maps each palette index to its grey level. Indexes at or beyond m_nColors stay 0, which
        // is black.
        BYTE table[256] = {};
        for (int i = 0; i < std::min(m_nColors, 256); ++i)
            table[i] = GreyOf(m_Palette[i]);
        for (int y = 0; y < m_nHeight; ++y)
        {
            BYTE* d = dst->GetBits() + size_t(y) * m_nWidth;
            const BYTE* s = GetBits() + size_t(y) * srcRow;
            if (m_nBpp == 1)
            {
                _is5_UnpackBufferTo8Bit(s, m_nWidth, 1, 1, d);
                // The 1-bit row is unpacked into the destination row and then remapped in place.
                // Each x reads its own index before writing it.
                s = d;
            }
            for (int x = 0; x < m_nWidth; ++x)
                d[x] = table[s[x]];
        }
    }
    else
        _is5_ImageToGrayScaleSingle(GetBits(), m_nWidth, m_nHeight, 3, srcRow, dst->GetBits(), m_nWidth, 0);
    // A grey ramp palette, so each stored byte equals its grey level.
    for (int i = 0; i < 256; ++i)
        dst->m_Palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    dst->m_nColors = 256;
    CopyFileInfo(dst, this);
    return 0;
}

int CISImageEx::ConvertTo1Bit(int tolerance, int mode)
{
    if (IsEmpty())
        return 5;
    if (m_nBpp == 1)
        return 0;
    return ReplaceByResultOf([&](CISImageEx* tmp) { return ConvertTo1BitInto(tmp, tolerance, mode); });
}

int CISImageEx::ConvertTo1BitInto(CISImageEx* dst, int tolerance, int mode) const
{
    if (IsEmpty() || !dst)
        return 5;
    if (dst == this)
        return const_cast<CISImageEx*>(this)->ConvertTo1Bit(tolerance, mode);
    if (m_nBpp == 1)
        return dst->CopyFrom(this);
    if (m_nBpp == 32 || m_nBpp == 48)
        return ConvertVia24(
            *this, dst, [&](const CISImageEx& rgb) { return rgb.ConvertTo1BitInto(dst, tolerance, mode); });
    int r = dst->Create(m_nWidth, m_nHeight, 1);
    if (r)
        return r;
    // The tolerance is turned into a squared colour distance to white and used for both the
    // palette flags and the 24-bit test.
    const UINT tol = WhiteTolerance(tolerance);
    const int srcRow = GetRowBytes(), dstRow = dst->GetRowBytes();
    _is5_SetLastError(IS_ERR_OK);
    // Palette images go to greyscale and are thresholded by the library, unless mode is 100. Mode
    // 100 and 24-bit input are instead tested pixel by pixel for nearness to white.
    if (m_nBpp == 8 && mode != 100)
    {
        CISImageEx grey;
        r = ToGray8Into(&grey);
        if (r)
        {
            dst->Clear();
            return r;
        }
        _is5_GrayscaleTo1Bit(grey.GetBits(), m_nWidth, m_nHeight, m_nWidth, dst->GetBits(), dstRow, 1,
                             ToleranceMagnitude(tolerance), UINT(mode));
    }
    else
    {
        std::vector<BYTE> scratch(static_cast<size_t>(m_nWidth));
        BYTE white[256] = {};
        if (m_nBpp == 8)
            for (int i = 0; i < std::min(m_nColors, 256); ++i)
                white[i] = _is5_ColorCompare(ColorOf(m_Palette[i]), 0xFFFFFF, tol) ? 1 : 0;
        for (int y = 0; y < m_nHeight; ++y)
        {
            const BYTE* s = GetBits() + size_t(y) * srcRow;
            if (m_nBpp == 8)
                for (int x = 0; x < m_nWidth; ++x)
                    scratch[x] = white[s[x]];
            else
                for (int x = 0; x < m_nWidth; ++x, s += 3)
                    scratch[x] = _is5_ColorCompare(RGB(s[0], s[1], s[2]), 0xFFFFFF, tol) ? 1 : 0;
            // Each row of 0/1 flags is packed into the 1-bit destination row.
            _is5_Pack8BitBuffer(scratch.data(), m_nWidth, 1, m_nWidth, dst->GetBits() + size_t(y) * dstRow, 1,
                                1, dstRow);
        }
        // Reset after packing, so this path returns IS_ERR_OK.
        _is5_SetLastError(IS_ERR_OK);
    }
    SetBlackWhitePalette(dst);
    CopyFileInfo(dst, this);
    return int(_is5_GetLastError());
}

int CISImageEx::ConvertToTwoColor(CISImageEx* dst, int tolerance) const
{
    if (IsEmpty() || !dst)
        return 5;
    if (dst == this)
        return const_cast<CISImageEx*>(this)->ReplaceByResultOf(
            [&](CISImageEx* tmp) { return ConvertToTwoColor(tmp, tolerance); });
    if (m_nBpp == 32 || m_nBpp == 48)
        return ConvertVia24(*this, dst,
                            [&](const CISImageEx& rgb) { return rgb.ConvertToTwoColor(dst, tolerance); });
    const UINT tol = WhiteTolerance(tolerance);
    BYTE white[256] = {};
    // The flags follow the same rule as ConvertTo1BitInto, but the result stays at 8 bits with
    // indexes 0 and 1.
    for (int i = 0; i < std::min(m_nColors, 256); ++i)
        white[i] = _is5_ColorCompare(ColorOf(m_Palette[i]), 0xFFFFFF, tol) ? 1 : 0;
    // A failed allocation is reported (code 1), not passed off as an empty success.
    int r = dst->Create(m_nWidth, m_nHeight, 8);
    if (r)
        return r;
    const int srcRow = GetRowBytes();
    for (int y = 0; y < m_nHeight; ++y)
    {
        const BYTE* s = GetBits() + size_t(y) * srcRow;
        BYTE* d = dst->GetBits() + size_t(y) * m_nWidth;
        if (m_nBpp == 1)
        {
            // Unpacked into the destination row, then each index is swapped in place for its white
            // flag.
            _is5_UnpackBufferTo8Bit(s, m_nWidth, 1, 1, d);
            for (int x = 0; x < m_nWidth; ++x)
                d[x] = white[d[x]];
        }
        else if (m_nBpp == 8)
            for (int x = 0; x < m_nWidth; ++x)
                d[x] = white[s[x]];
        else
            for (int x = 0; x < m_nWidth; ++x, s += 3)
                d[x] = _is5_ColorCompare(RGB(s[0], s[1], s[2]), 0xFFFFFF, tol) ? 1 : 0;
    }
    CopyFileInfo(dst, this);
    // Replaces the 256 colours that Create declared with the two that indexes 0 and 1 use.
    SetBlackWhitePalette(dst);
    return 0;
}
