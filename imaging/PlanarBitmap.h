#pragma once
// A float image with its channels interleaved per pixel: value of channel c of pixel
// (x, y) at (y * width + x) * channels + c, row 0 at the top. Values are nominally
// 0..1 (a byte over 255); nothing enforces that range.

#include "platform/base/Types.h"

#include <array>

// The byte conversions of SetFromBGRA and ToBGRA, for code that works on pixels
// directly and must give the same values.
namespace gf::planar
{
// byte * (1/255) in double precision, rounded to float.
inline constexpr std::array<float, 256> kByteToUnit = []
{
    std::array<float, 256> v{};
    for (int i = 0; i < 256; ++i)
        v[i] = static_cast<float>(i * (1.0 / 255));
    return v;
}();

// value * 255 in double precision, clamped to 0..255 (NaN gives 0) and truncated.
inline BYTE UnitToByte(float f)
{
    const double d = static_cast<double>(f) * 255;
    if (!(d > 0))
        return 0;
    if (d >= 255)
        return 255;
    return static_cast<BYTE>(d);
}

// out[i] = 0.587 G + 0.299 R + 0.114 B of the R, G, B floats at rgb[3 i], for
// i < count: the values SetLuminanceFrom gives.
void Luminance(const float* rgb, float* out, long long count);
} // namespace gf::planar

class CPlanarBitmap
{
public:
    CPlanarBitmap() = default;
    virtual ~CPlanarBitmap();
    CPlanarBitmap(const CPlanarBitmap&) = delete;
    CPlanarBitmap& operator=(const CPlanarBitmap&) = delete;

    // Frees the data; width and height become 0, the channel count stays.
    void Free();
    // A zero-filled w x h plane of `channels` channels; storage is kept when the size and
    // channel count already match; a size of 0 leaves it empty. Raises CMemoryException,
    // leaving the plane empty, when the storage cannot be had or the element count does
    // not fit 31 bits.
    void Create(int w, int h, int channels);

    bool IsEmpty() const { return m_pData == nullptr; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetChannels() const { return m_nChannels; }
    float* GetData() { return m_pData; }
    const float* GetData() const { return m_pData; }
    int GetSize() const { return m_nWidth * m_nHeight * m_nChannels; }

    // dst becomes a copy of src; nothing when src is null or empty.
    static void CopyFrom(CPlanarBitmap* dst, const CPlanarBitmap* src);

    // From a bottom-up B,G,R,A buffer (rows 4 * w bytes) into three channels R, G, B.
    static void SetFromBGRA(CPlanarBitmap* plane, const BYTE* bgra, int w, int h);
    // Back into a buffer of the plane's size: B, G, R written (grey from one channel),
    // alpha left as it is; value * 255 clamped to 0..255 (NaN gives 0) and truncated.
    void ToBGRA(BYTE* bgra, int w, int h) const;
    // One channel: 0.587 G + 0.299 R + 0.114 B of a three-channel source.
    void SetLuminanceFrom(const CPlanarBitmap* src);
    // One channel: channel `channel` of a three-channel source.
    void ExtractChannel(const CPlanarBitmap* src, int channel);

    // Per value, over width * height * channels values.
    void Add(const CPlanarBitmap* other);
    void MulScalar(float x);
    void SubtractFromScalar(float x);
    void Fill(float x);
    // Below lo becomes lo; then anything not at most hi (NaN too) becomes hi.
    void Clamp(float lo, float hi);

    // On a one-channel plane, with a three-channel source of the same size.
    void MaxWithChannel(const CPlanarBitmap* src, int channel);
    void MinWithChannel(const CPlanarBitmap* src, int channel);

    // Extremes of a one-channel plane over a rectangle inside it (right and bottom
    // exclusive, not clipped). The maximum is never below 0 (0 for an empty
    // rectangle); the minimum of an empty rectangle is the largest finite float.
    static float GetMaxInRect(const CPlanarBitmap* plane, const RECT* r);
    static float GetMinInRect(const CPlanarBitmap* plane, const RECT* r);

private:
    friend class CLocalContrast;
    // Storage for w x h values of `channels` channels, kept when the shape matches; the
    // values are undefined, for callers that write every one. False for a size of 0.
    bool Reshape(int w, int h, int channels);

    float* m_pData = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nChannels = 3;
};
