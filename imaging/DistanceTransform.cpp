/*
 * Computes, for each interior pixel of an 8-bit plane, the squared Euclidean distance to its
 * nearest site and writes it as grey into a 32-bit image. SetSource must run first: it binds the
 * plane and sizes the nearest-site and distance arrays. Compute marks the sites, then spreads
 * their packed coordinates in a forward and a backward raster pass, each pixel keeping the closest
 * candidate its neighbours offer. WriteTo scales the square roots by the largest distance found
 * and fills the border from its inner neighbours. Compute reuses the same arrays, so the plane's
 * pixels may change between calls as long as its size does not.
 */
#include "imaging/DistanceTransform.h"

#include "imaging/LanePasses.h"
#include "imaging/QuickBitmap.h"
#include "imaging/QuickBitmap8.h"
#include "platform/base/UserFeedback.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// x in the high 16 bits, y in the low 16 bits, as a 32-bit pattern.
int Code(int x, int y)
{
    // Example: Code(3, 5) is 3 * 65536 + 5 = 196613. Sites are interior pixels, so x is at most
    // 65533 and no site code can equal the all-ones pattern -1 used for "no site".
    return static_cast<int>((static_cast<unsigned>(x) << 16) | static_cast<unsigned>(y));
}
} // namespace

CDistanceTransform::CDistanceTransform()
    : m_nThreshold(128), m_pSource(nullptr), m_fMaxDistance(0.0f), m_nSiteCount(0), m_nWidth(0), m_nHeight(0),
      m_nNoSite(-1), m_pNearestSite(nullptr), m_pDistance(nullptr)
{
}

CDistanceTransform::~CDistanceTransform()
{
    delete[] m_pNearestSite;
    delete[] m_pDistance;
}

void CDistanceTransform::SetSource(CQuickBitmap8* plane, BYTE threshold)
{
    // Earlier arrays and results are dropped first, so a rejected or failed call leaves width and
    // height at 0 and Compute then returns without touching anything.
    delete[] m_pNearestSite;
    delete[] m_pDistance;
    m_pNearestSite = nullptr;
    m_pDistance = nullptr;
    m_pSource = plane;
    m_nThreshold = threshold;
    m_nSiteCount = 0;
    m_nWidth = m_nHeight = 0;
    if (plane == nullptr || !plane->IsValid())
        return;
    // Site codes hold each coordinate in 16 bits.
    if (plane->GetWidth() > 65535 || plane->GetHeight() > 65535)
        return;
    // The product is taken in size_t so that, for example, 65535 x 65535 does not overflow int.
    const size_t count = static_cast<size_t>(plane->GetWidth()) * plane->GetHeight();
    m_pNearestSite = new (std::nothrow) int[count];
    m_pDistance = new (std::nothrow) float[count];
    // Either allocation may fail; both are freed together so the two arrays are always present or
    // absent as a pair.
    if (m_pNearestSite == nullptr || m_pDistance == nullptr)
    {
        delete[] m_pNearestSite;
        delete[] m_pDistance;
        m_pNearestSite = nullptr;
        m_pDistance = nullptr;
        gf::ReportOutOfMemory();
        return;
    }
    m_nWidth = plane->GetWidth();
    m_nHeight = plane->GetHeight();
}

void CDistanceTransform::Compute(bool invert)
{
    // Compute needs a SetSource that succeeded and a plane still of the size the arrays were made
    // for.
    if (m_pSource == nullptr || m_pDistance == nullptr || m_pSource->GetData() == nullptr ||
        m_pSource->GetWidth() != m_nWidth || m_pSource->GetHeight() != m_nHeight)
        return;
    const int w = m_nWidth, h = m_nHeight;
    const size_t count = static_cast<size_t>(w) * h;
    // Every pixel starts unreached: FLT_MAX distance and no site. Border pixels keep these values,
    // since neither the marking nor the passes touch row 0, row h-1, column 0 or column w-1.
    std::fill(m_pDistance, m_pDistance + count, FLT_MAX);
    std::fill(m_pNearestSite, m_pNearestSite + count, m_nNoSite);
    m_nSiteCount = 0;
    const BYTE* src = m_pSource->GetData();
    // Only interior pixels can be sites, which lets the passes read all eight neighbours without
    // bounds checks. A plane narrower or shorter than 3 pixels has no interior and so no sites.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
        {
            const size_t i = static_cast<size_t>(y) * w + x;
            const bool site = invert ? src[i] >= m_nThreshold : src[i] < m_nThreshold;
            if (site)
            {
                m_pNearestSite[i] = Code(x, y);
                m_pDistance[i] = 0.0f;
                ++m_nSiteCount;
            }
        }
    // With no site the distances stay at FLT_MAX and m_fMaxDistance keeps its earlier value;
    // WriteTo then clears the image.
    if (m_nSiteCount == 0)
        return;
    // 64-bit squares: planes up to 65535 pixels a side stay exact.
    auto squared = [](int code, int x, int y)
    {
        // Example: the code for site (3, 5) seen from pixel (6, 9) gives dx = -3, dy = -4 and a
        // square of 25.
        const unsigned bits = static_cast<unsigned>(code);
        const long long dx = static_cast<long long>(bits >> 16) - x,
                        dy = static_cast<long long>(bits & 0xFFFF) - y;
        return dx * dx + dy * dy;
    };
    // Each pixel takes the nearest of the sites its neighbours know.
    auto visit = [&](int x, int y, const int(*offsets)[2])
    {
        const size_t i = static_cast<size_t>(y) * w + x;
        // A site keeps itself at distance 0.
        if (m_pNearestSite[i] == Code(x, y))
            return;
        // Candidates are compared by squared distance; a pixel with no site yet accepts any
        // neighbour's site.
        long long best = m_pNearestSite[i] == m_nNoSite ? LLONG_MAX : squared(m_pNearestSite[i], x, y);
        int bestSite = m_pNearestSite[i];
        for (int k = 0; k < 4; ++k)
        {
            const int site = m_pNearestSite[(y + offsets[k][1]) * static_cast<size_t>(w) + x + offsets[k][0]];
            if (site == m_nNoSite)
                continue;
            const long long d = squared(site, x, y);
            if (d < best)
            {
                best = d;
                bestSite = site;
            }
        }
        m_pNearestSite[i] = bestSite;
        if (bestSite != m_nNoSite)
            m_pDistance[i] = static_cast<float>(best);
    };
    // The forward mask holds the left, upper-left, upper and upper-right neighbours, all already
    // visited in the top-down, left-to-right pass; the backward mask mirrors it for the bottom-up,
    // right-to-left pass, so between them sites travel in every direction.
    static const int forward[4][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    static const int backward[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            visit(x, y, forward);
    // The maximum is taken in the second pass, after each pixel's last update, and over interior
    // pixels only, so the border's FLT_MAX never enters it.
    float maxSquared = 0.0f;
    for (int y = h - 2; y >= 1; --y)
        for (int x = w - 2; x >= 1; --x)
        {
            visit(x, y, backward);
            maxSquared = std::max(maxSquared, m_pDistance[static_cast<size_t>(y) * w + x]);
        }
    // Stored as a distance, not its square, because WriteTo scales square roots by its inverse.
    m_fMaxDistance = std::sqrt(maxSquared);
}

void CDistanceTransform::WriteTo(CQuickBitmap* image, int mode)
{
    // The image must be valid and exactly the plane's size; otherwise nothing is written.
    if (image == nullptr || !image->IsValid() || image->GetWidth() != m_nWidth ||
        image->GetHeight() != m_nHeight)
        return;
    const int w = m_nWidth, h = m_nHeight;
    BYTE* bits = image->GetBits();
    if (m_nSiteCount == 0 || m_pDistance == nullptr)
    {
        // All four bytes of every pixel, alpha included, are zeroed here; the normal path below
        // writes only B, G and R.
        std::memset(bits, 0, static_cast<size_t>(w) * h * 4);
        return;
    }
    // Example with a largest distance of 10 and a pixel 5 away: mode 0 gives t = 0.5 * 255 = 127.5
    // and grey 127; modes 1 and 2 give 128 + 63 = 191, which mode 2 then writes as 255 - 191 = 64.
    const int offset = mode == 0 ? 0 : 128;
    const float range = mode == 0 ? 255.0f : 127.0f;
    const float inv = 1.0f / m_fMaxDistance;
    // Rows are independent: split over threads.
    gf::ParallelFor(h - 2, gf::algo::ThreadsFor(static_cast<long long>(w) * h),
                    [&](long long r0, long long r1)
                    {
                        for (int y = static_cast<int>(r0) + 1; y < r1 + 1; ++y)
                            for (int x = 1; x < w - 1; ++x)
                            {
                                const size_t i = static_cast<size_t>(y) * w + x;
                                const float t = std::sqrt(m_pDistance[i]) * inv * range;
                                // With no distance at all (every pixel a site) t is 0 times
                                // infinity: the value then goes to the low end, like every
                                // value out of range below.
                                long long g = std::isnan(t) || t >= 2147483648.0f
                                                  ? LLONG_MIN / 2
                                                  : offset + static_cast<long long>(t);
                                // Clamping maps everything negative or above 255 into 0..255, so
                                // the low sentinel becomes 0.
                                g = std::clamp<long long>(g, 0, 255);
                                BYTE* p = bits + 4 * i;
                                BYTE value;
                                // Mode 2 reads byte 0 as it was before this call, so a value of
                                // 128 or less sets B, G and R all to what byte 0 already held.
                                if (mode == 2)
                                    value = g <= 128 ? p[0] : static_cast<BYTE>(255 - g);
                                else
                                    value = static_cast<BYTE>(g);
                                p[0] = p[1] = p[2] = value;
                            }
                    });
    auto copyBGR = [&](int xd, int yd, int xs, int ys)
    {
        std::memcpy(bits + 4 * (static_cast<size_t>(yd) * w + xd),
                    bits + 4 * (static_cast<size_t>(ys) * w + xs), 3);
    };
    // Side columns are filled first, then the top and bottom rows copy rows 1 and h-2 across the
    // full width, so each corner takes the value just copied into its column, e.g. (0, 0) ends up
    // with (1, 1)'s value.
    for (int y = 1; y < h - 1; ++y)
    {
        copyBGR(0, y, 1, y);
        copyBGR(w - 1, y, w - 2, y);
    }
    for (int x = 0; x < w; ++x)
    {
        copyBGR(x, 0, x, 1);
        copyBGR(x, h - 1, x, h - 2);
    }
}
