#pragma once
// A 16-bit signed image with interleaved channels (3 from construction): one level of
// a Laplacian pyramid. Sample (x, y), channel k is at (y * width + x) * channels + k.

#include "platform/base/Types.h"

class CIntImage
{
public:
    CIntImage() = default;
    virtual ~CIntImage();

    CIntImage(const CIntImage&) = delete;
    CIntImage& operator=(const CIntImage&) = delete;

    // Frees the samples and allocates width * height * channels of them (contents
    // undefined); false when that fails, the image is then empty.
    bool Create(int width, int height);
    // Copies B, G, R of every 4-byte pixel into channels 0, 1, 2 (re-creating the
    // image when its size differs).
    void FromBGRA(const BYTE* bgra, int width, int height);
    // Writes channels 0, 1, 2 clamped to 0..255 and alpha 255; only when the size
    // matches the image's.
    void ToBGRA(BYTE* bgra, int width, int height) const;
    void Free();

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    short* GetData() { return m_pData; }
    const short* GetData() const { return m_pData; }
    int GetChannels() const { return m_nChannels; }

    short* m_pData = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nChannels = 3;
    // Never set here: samples always live in ordinary memory.
    int m_bUseMapping = 0;
};
