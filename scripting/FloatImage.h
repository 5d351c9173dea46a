#pragma once
// CFloatImage: the script type "fimage". The layout of "image" with 4 floats per pixel
// (B, G, R, A); inputs arrive scaled to 0..1 and outputs are written back times 255.

#include "scripting/AngelScript.h"

#include "platform/base/Types.h"

class CFloatImage
{
public:
    CFloatImage();
    CFloatImage(UINT w, UINT h);
    virtual ~CFloatImage();
    CFloatImage(const CFloatImage&) = delete;
    CFloatImage& operator=(const CFloatImage&) = delete;

    void AddRef() { ++m_nRefCount; }
    void Release();

    float* GetBits() const { return m_pBits; }
    UINT GetWidth() const { return m_nWidth; }
    UINT GetHeight() const { return m_nHeight; }

    bool Create(UINT w, UINT h);
    void Attach(float* bits, UINT w, UINT h);

    void Copy(const CFloatImage& other);
    // Area-averaging resize in 16.16 fixed point: the width first, then the height.
    void Resize(UINT w, UINT h);
    void SetOutput();
    void SetRGB(UINT x, UINT y, float r, float g, float b);
    float Luma(UINT x, UINT y);

    float* Alpha(UINT x, UINT y) { return Channel(3, x, y); }
    float* Red(UINT x, UINT y) { return Channel(2, x, y); }
    float* Green(UINT x, UINT y) { return Channel(1, x, y); }
    float* Blue(UINT x, UINT y) { return Channel(0, x, y); }
    float* Channel(UINT ch, UINT x, UINT y);
    float* Pixel(UINT x, UINT y);

    static void Register(AngelScript::asIScriptEngine* engine);

    float* m_pBits = nullptr;
    UINT m_nWidth = 0;
    UINT m_nHeight = 0;
    int m_nRefCount = 1;

private:
    float* At(UINT x, UINT y);
};

namespace gf::script
{
// One line of n four-float samples, `srcStep` floats apart, resampled to m samples
// `dstStep` floats apart (dst zeroed by the caller) by the fixed-point area rule of
// CFloatImage::Resize.
void AreaResampleLine(const float* src, UINT n, size_t srcStep, float* dst, UINT m, size_t dstStep);
} // namespace gf::script
