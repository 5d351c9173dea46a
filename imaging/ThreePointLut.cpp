/*
 * Builds a 256-byte curve from five control points on the 0..1 square. SetPeak places the points
 * of a triangular peak, wrapping one that crosses 0 or 1, and then calls Build. Build samples a
 * cardinal spline through the points and joins the samples with LineTo's straight runs, and the
 * two share m_nLast, the last entry written. Lookup reads the table back with linear
 * interpolation.
 */
#include "imaging/ThreePointLut.h"

#include "platform/base/Exceptions.h"

#include <algorithm>
#include <new>

CThreePointLut::CThreePointLut()
    : m_pTable(nullptr), m_dTension(0.1), m_dX{0, 0.25, 0.5, 0.75, 1.0}, m_dY{0, 0, 0, 0, 0}, m_nLast(0)
{
    try
    {
        // Zero-filled so that reading before the first build is defined.
        m_pTable = new BYTE[256]();
    }
    catch (const std::bad_alloc&)
    {
        // Allocation failure is rethrown as the framework's memory exception.
        AfxThrowMemoryException();
    }
}

CThreePointLut::~CThreePointLut()
{
    delete[] m_pTable;
}

namespace
{
int ClampedByte(float v)
{
    // NaN fails this test too, so NaN and negatives give 0, and other values truncate toward zero.
    if (!(v >= 0))
        return 0;
    if (v > 255)
        return 255;
    return static_cast<int>(v);
}

int SplineCoordinate(float c)
{
    int v = static_cast<int>(c);
    // Near the left edge the coordinate is rounded instead of truncated, e.g. 0.6 gives 1 rather
    // than 0; at 256 and above, half is taken off first.
    if (v < 1)
        v = static_cast<int>(c + 0.5);
    else if (v >= 256)
        v = static_cast<int>(c - 0.5);
    return v;
}
} // namespace

void CThreePointLut::Build()
{
    m_nLast = 0;
    float px[5], py[5];
    for (int i = 0; i < 5; ++i)
    {
        px[i] = static_cast<float>(m_dX[i] * 256);
        py[i] = static_cast<float>(m_dY[i] * 256);
    }
    m_pTable[0] = static_cast<BYTE>(ClampedByte(py[0]));
    // With the default tension 0.1, s is 0.45. At t = 1 the weights are 0, 0, 1, 0, so each
    // segment ends exactly on point i + 1.
    const double s = (1 - m_dTension) / 2;
    const double step = 1.0 / 99;
    for (int i = 0; i < 4; ++i)
    {
        const int prev = std::max(i - 1, 0), next2 = std::min(i + 2, 4);
        // The last entry gets the end point's value before the final segment, so it is set even if
        // the spline's x stops short of 255.
        if (i == 3)
            m_pTable[255] = static_cast<BYTE>(ClampedByte(py[4]));
        for (double t = step; t <= 1; t += step)
        {
            const double t2 = t * t, t3 = t * t * t;
            const double c0 = s * (-t3 + 2 * t2 - t);
            const double c1 = (2 - s) * t3 + (s - 3) * t2 + 1;
            const double c2 = (s - 2) * t3 + (3 - 2 * s) * t2 + s * t;
            const double c3 = s * (t3 - t2);
            const float x = static_cast<float>(px[prev] * c0 + px[i] * c1 + px[i + 1] * c2 + px[next2] * c3);
            const float y = static_cast<float>(py[prev] * c0 + py[i] * c1 + py[i + 1] * c2 + py[next2] * c3);
            LineTo(SplineCoordinate(x), SplineCoordinate(y));
        }
    }
}

void CThreePointLut::LineTo(int position, int value)
{
    position = std::clamp(position, 0, 255);
    value = std::clamp(value, 0, 255);
    if (position == m_nLast)
        return;
    // Entries from m_nLast toward position are filled linearly from the last entry's value, e.g.
    // last 10 holding 20 and LineTo(14, 60) write 20, 30, 40, 50, then 60. Runs may go leftward,
    // and a repeated position writes nothing.
    const int d = m_pTable[m_nLast];
    const int n = std::abs(position - m_nLast);
    const int step = position > m_nLast ? 1 : -1;
    for (int i = 0; i < n; ++i)
    {
        const int v = d + static_cast<int>(static_cast<double>(i * (value - d)) / n);
        m_pTable[m_nLast + i * step] = static_cast<BYTE>(std::clamp(v, 0, 255));
    }
    m_pTable[position] = static_cast<BYTE>(value);
    m_nLast = position;
}

void CThreePointLut::SetPeak(double centre, double height, double width)
{
    const double a = centre, b = height;
    const double h = std::min(width, 1.0) / 2;
    const double k = b / h;
    double x[5] = {0, a - h, a, a + h, 1};
    double y[5] = {0, 0, b, 0, 0};
    // The half-width is at most 0.5, so at most one end can be crossed. When 0 is crossed, the
    // rising slope continues from 1: centre 0.1, height 1 and width 0.4 give x 0, 0.1, 0.3, 0.9, 1
    // and y 0.5, 1, 0, 0, 0.5.
    if (a - h < 0)
    {
        const double edge = k * (h - a);
        const double wx[5] = {0, a, a + h, a - h + 1, 1}, wy[5] = {edge, b, 0, 0, edge};
        std::copy(wx, wx + 5, x);
        std::copy(wy, wy + 5, y);
    }
    else if (a + h > 1)
    {
        const double edge = k * (a + h - 1);
        const double wx[5] = {0, a + h - 1, a - h, a, 1}, wy[5] = {edge, 0, 0, b, edge};
        std::copy(wx, wx + 5, x);
        std::copy(wy, wy + 5, y);
    }
    std::copy(x, x + 5, m_dX);
    std::copy(y, y + 5, m_dY);
    Build();
}

double CThreePointLut::Lookup(double value, double low, double high) const
{
    double d = (value - low) / (high - low);
    if (!(d >= 0))
        d = 0;
    if (d >= 1)
        return m_pTable[255];
    // The index is capped at 254 so that e + 1 stays in the table, e.g. d 0.5 blends entries 127
    // and 128 equally.
    const int e = std::min(static_cast<int>(d * 255), 254);
    return m_pTable[e] + (m_pTable[e + 1] - m_pTable[e]) * (d * 255 - e);
}
