#pragma once
// CAnisotropicSmoothing: edge maps and gradient images of 32-bit B, G, R, A buffers made
// with CFloatImg, and exact grey-level morphology with a disk on one channel of 8-bit
// pixels. No state; build one on the stack for a call. Alpha is never changed.

#include "platform/base/Types.h"

class CAnisotropicSmoothing
{
public:
    CAnisotropicSmoothing() = default;
    virtual ~CAnisotropicSmoothing() = default;

    // B, G, R become 255 in flat areas and 0 on edges.
    void EdgeMapBGRA(BYTE* bgra, int width, int height, float sigma, float edgePercent);
    // B, G, R become the inverted, range-cut gradient magnitude.
    void GradientNormBGRA(BYTE* bgra, int width, int height, float power, float sigma, float lowPercent,
                          float highPercent);

    // Maximum (Thin) or minimum (Expand) of the selected channel over a disk of the given
    // radius; pixels outside the image never contribute. Channel 0 reads the grey value
    // (B + G + R) / 3 and writes bytes 0..2; 1..3 read and write byte 0..2 alone.
    // Nothing for a radius of 0 or less; otherwise the wait cursor shows during the call.
    void Thin(BYTE* pixels, int width, int height, int radius, int channel, int bytesPerPixel);
    void Expand(BYTE* pixels, int width, int height, int radius, int channel, int bytesPerPixel);

    // h[0..2r]: the disk's half-height in column offset dx at h[r + dx].
    static void MakeDiskProfile(int* h, int radius);
    static void GetChannelRow(const BYTE* pixels, int width, int row, BYTE* out, int channel,
                              int bytesPerPixel);

private:
    void Morphology(BYTE* pixels, int width, int height, int radius, int channel, int bytesPerPixel,
                    bool max);
};
