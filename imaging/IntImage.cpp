/*
 * Holds signed 16-bit interleaved samples and moves them to and from 4-byte BGRA pixels. Create
 * frees first and then allocates, so a failed Create leaves the image empty. FromBGRA re-creates
 * the image when the size changes, while ToBGRA does nothing unless the size already matches. Both
 * conversions split the pixels over threads and touch channels 0 to 2 only.
 */
#include "imaging/IntImage.h"

#include "platform/base/Parallel.h"

#include <algorithm>
#include <new>

CIntImage::~CIntImage()
{
    Free();
}

void CIntImage::Free()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

bool CIntImage::Create(int width, int height)
{
    Free();
    if (width <= 0 || height <= 0)
        return false;
    // The sample count is worked out in 64 bits and refused above 2^40, so a huge request returns
    // false with the image left empty.
    const unsigned long long count = static_cast<unsigned long long>(width) * height * m_nChannels;
    if (count > (1ULL << 40))
        return false;
    m_pData = new (std::nothrow) short[count];
    if (m_pData == nullptr)
        return false;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

void CIntImage::FromBGRA(const BYTE* bgra, int width, int height)
{
    if (bgra == nullptr)
        return;
    if (m_pData == nullptr || width != m_nWidth || height != m_nHeight)
        Create(width, height);
    // Checked again because Create may have failed or been given a non-positive size, leaving no
    // samples; with fewer than 3 channels there is nowhere to copy.
    if (m_pData == nullptr || m_nChannels < 3)
        return;
    const long long count = static_cast<long long>(width) * height;
    const int channels = m_nChannels;
    short* data = m_pData;
    gf::ParallelFor(count, gf::ThreadsFor(double(count), 1 << 16),
                    [&](long long p0, long long p1)
                    {
                        for (long long p = p0; p < p1; ++p)
                        {
                            short* d = data + p * channels;
                            const BYTE* s = bgra + p * 4;
                            // Channels past 2 keep whatever they held, and the alpha byte s[3] is
                            // not stored.
                            d[0] = s[0];
                            d[1] = s[1];
                            d[2] = s[2];
                        }
                    });
}

void CIntImage::ToBGRA(BYTE* bgra, int width, int height) const
{
    if (bgra == nullptr || m_pData == nullptr || width != m_nWidth || height != m_nHeight || m_nChannels < 3)
        return;
    const long long count = static_cast<long long>(width) * height;
    const int channels = m_nChannels;
    const short* data = m_pData;
    gf::ParallelFor(count, gf::ThreadsFor(double(count), 1 << 16),
                    [&](long long p0, long long p1)
                    {
                        for (long long p = p0; p < p1; ++p)
                        {
                            const short* s = data + p * channels;
                            BYTE* d = bgra + p * 4;
                            // A sample of -12 writes 0 and one of 300 writes 255.
                            d[0] = static_cast<BYTE>(std::clamp<int>(s[0], 0, 255));
                            d[1] = static_cast<BYTE>(std::clamp<int>(s[1], 0, 255));
                            d[2] = static_cast<BYTE>(std::clamp<int>(s[2], 0, 255));
                            d[3] = 255;
                        }
                    });
}
