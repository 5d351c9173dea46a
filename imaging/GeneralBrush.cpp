/*
 * Builds and frees the brush's square coverage stamp. BuildRound replaces m_pStamp with a grid of
 * (2R+1) by (2R+1) bytes, each set from that pixel's distance to the centre. GetInnerRadius
 * reports where the falloff is half way, using the same size and softness fields. The setters only
 * store fields, so the stamp matches them only after the next BuildRound.
 */
#include "imaging/GeneralBrush.h"

#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <new>

CGeneralBrush::~CGeneralBrush()
{
    delete[] m_pStamp;
}

void CGeneralBrush::BuildRound()
{
    const int R = std::max(0, m_nSize);
    const int side = 2 * R + 1;
    delete[] m_pStamp;
    // Nulled before allocating so that if the allocation throws, the destructor does not delete
    // the block freed just above.
    m_pStamp = nullptr;
    try
    {
        m_pStamp = new BYTE[static_cast<size_t>(side) * side];
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    m_nStampSize = side;

    const float size = static_cast<float>(m_nSize);
    // The soft band runs from inner out to size. Softness 0 makes the two equal, so the smoothstep
    // branch is never taken and nothing divides by zero.
    const float inner = static_cast<float>(m_nSize - m_nSize * m_dSoftness * 0.01);
    const double opacity = m_nOpacity * 0.01;
    for (int j = -R; j <= R; ++j)
    {
        BYTE* row = m_pStamp + static_cast<size_t>(j + R) * side;
        for (int k = -R; k <= R; ++k)
        {
            const float d = std::sqrt(static_cast<float>(j * j + k * k));
            float coverage;
            if (d < inner)
                coverage = 0;
            else if (d >= size)
                coverage = 1;
            else
            {
                const float t = (d - inner) / (size - inner);
                coverage = (3 - 2 * t) * t * t;
            }
            const float value = (1 - coverage) * 255;
            row[k + R] = static_cast<BYTE>(std::clamp(static_cast<int>(value * opacity), 0, 255));
        }
    }
}

int CGeneralBrush::GetInnerRadius() const
{
    // Midpoint of the soft band, where smoothstep gives 0.5. For example, size 10 and softness 40
    // give inner 6, and this returns 8.
    return std::max(0, static_cast<int>(m_nSize * (1 - m_dSoftness * 0.01 * 0.5)));
}
