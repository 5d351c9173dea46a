#pragma once
// CByteImage: the script type "image". Reference counted; pixels are 4 bytes, B, G, R, A,
// rows top-down without gaps. A width or height of 0 given to any creating or resizing
// operation becomes 1. Accessors return references into the pixel buffer; a buffer that
// Resize or Copy replaces during a run stays alive until the run ends, so a reference a
// script still holds reads old pixels.

#include "scripting/AngelScript.h"

#include "platform/base/Types.h"

class CByteImage
{
public:
    // An image without pixels (0 x 0), the state of a missing input.
    CByteImage();
    CByteImage(UINT w, UINT h);
    virtual ~CByteImage();
    CByteImage(const CByteImage&) = delete;
    CByteImage& operator=(const CByteImage&) = delete;

    void AddRef() { ++m_nRefCount; }
    void Release();

    BYTE* GetBits() const { return m_pBits; }
    UINT GetWidth() const { return m_nWidth; }
    UINT GetHeight() const { return m_nHeight; }

    // Zero-filled w x h pixels (0 becomes 1). False, leaving the image as it was, when the
    // buffer cannot be had.
    bool Create(UINT w, UINT h);
    // Takes a calloc'ed buffer of w x h pixels; the old buffer is retired.
    void Attach(BYTE* bits, UINT w, UINT h);

    void Copy(const CByteImage& other);
    void Resize(UINT w, UINT h);
    void SetOutput();
    void SetRGB(UINT x, UINT y, int r, int g, int b);
    void SetR(UINT x, UINT y, int v);
    void SetG(UINT x, UINT y, int v);
    void SetB(UINT x, UINT y, int v);
    void SetA(UINT x, UINT y, int v);
    void Blur(float radius);
    void Sharpen(UINT strength);
    BYTE Luma(UINT x, UINT y);
    void Fill(int r, int g, int b, int a);
    void RGB2YUV();
    void YUV2RGB();

    // Accessors: the address of the byte or pixel, or null after raising the script
    // exception for an out-of-range argument.
    BYTE* Index(UINT i);
    BYTE* Alpha(UINT x, UINT y) { return Channel(3, x, y); }
    BYTE* Red(UINT x, UINT y) { return Channel(2, x, y); }
    BYTE* Green(UINT x, UINT y) { return Channel(1, x, y); }
    BYTE* Blue(UINT x, UINT y) { return Channel(0, x, y); }
    BYTE* Channel(UINT ch, UINT x, UINT y);
    BYTE* Pixel(UINT x, UINT y);

    // Registers "image" (after the pixel types).
    static void Register(AngelScript::asIScriptEngine* engine);

    // Script layout: the properties "width" and "height" are read at these members.
    BYTE* m_pBits = nullptr;
    UINT m_nWidth = 0;
    UINT m_nHeight = 0;
    int m_nRefCount = 1;

private:
    BYTE* At(UINT x, UINT y);
};
