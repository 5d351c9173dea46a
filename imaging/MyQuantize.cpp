/*
 * Reduces a 24-bit RGB image in place to at most the requested number of colours. Quantize counts
 * the distinct colours and converts each to CIE L*u*v* with matrices built from the stored
 * primaries and white point. It then grows a set of clusters over a table of those colours: first
 * an optional partition along the dominant axis, then repeated binary splits of the leaf whose
 * split lowers the error most. Each cluster is a contiguous run of m_table, so sorting and
 * swapping inside a run is how colours change cluster. Leaf means become the palette, and every
 * pixel is rewritten to the palette entry of its nearest leaf.
 */
#include "imaging/MyQuantize.h"

#include "imaging/LanePasses.h"
#include "platform/base/Exceptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
// Number of hash chains that decide the order of the colour table before any clustering sorts it.
constexpr int kChains = 20023;
// Stands in for an unbounded value, both for elongation and for nearest-leaf distances.
constexpr double kHuge = 1e20;

inline int ChainOf(int r, int g, int b)
{
    // With r, g and b in 0..255 the weighted sum stays below 23 million (255 × 90047), so it fits
    // in int and never goes negative; the result lies in 0..kChains-1.
    return (g * 30013 + r * 33023 + b * 27011) % kChains;
}

// Adjugate over determinant.
void Invert(const double m[3][3], double out[3][3])
{
    // Cofactor expansion along the first row.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Only a notice is printed; the division below goes ahead with det as it is.
    if (det < 0.001)
        std::fputs("Near singular matrix.\n", stderr);
    // Each entry is a cofactor of the transposed matrix divided by det.
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

inline double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double Dist2(const double a[3], const double b[3])
{
    const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// Cyclic Jacobi diagonalisation of a symmetric 3 x 3 matrix: eigenvalues on the
// diagonal of a, eigenvectors in the columns of v.
void Jacobi(double a[3][3], double v[3][3])
{
    // v starts as the identity so that multiplying in each rotation leaves the eigenvectors in its
    // columns.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1 : 0;
    // For each pair (p, q), the remaining index is r = 3 - p - q, so all three off-diagonal
    // entries are visited once per sweep.
    static const int pairs[3][2] = {{0, 1}, {2, 0}, {1, 2}};
    // At most 25 sweeps; the loop ends early once every off-diagonal entry is exactly zero.
    for (int sweep = 0; sweep < 25; ++sweep)
    {
        if (a[0][1] == 0 && a[0][2] == 0 && a[1][2] == 0)
            break;
        for (const auto& pq : pairs)
        {
            const int p = pq[0], q = pq[1], r = 3 - p - q;
            const double apq = a[p][q];
            if (apq == 0)
                continue;
            const double diff = a[q][q] - a[p][p];
            const double g = 100 * std::fabs(apq);
            double t;
            // When 100·|apq| is lost next to |diff| in double precision, apq/diff already gives
            // the tangent. Otherwise the smaller root of the tangent equation is used, which keeps
            // the rotation angle within 45 degrees.
            if (std::fabs(diff) + g == std::fabs(diff))
                t = apq / diff;
            else
            {
                const double theta = diff / (2 * apq);
                t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                if (theta < 0)
                    t = -t;
            }
            // c and s are the cosine and sine of the rotation that zeroes a[p][q].
            const double c = 1 / std::sqrt(t * t + 1), s = t * c;
            a[p][p] -= t * apq;
            a[q][q] += t * apq;
            a[p][q] = a[q][p] = 0;
            // Only row and column r mix under this rotation. Both old values are saved before
            // either one is overwritten.
            const double arp = a[r][p], arq = a[r][q];
            a[r][p] = a[p][r] = c * arp - s * arq;
            a[r][q] = a[q][r] = s * arp + c * arq;
            // Columns p and q of v get the same rotation, so v keeps the product of all rotations
            // so far.
            for (int k = 0; k < 3; ++k)
            {
                const double vkp = v[k][p], vkq = v[k][q];
                v[k][p] = c * vkp - s * vkq;
                v[k][q] = s * vkp + c * vkq;
            }
        }
    }
}

// Prefix sums over the bins of the initial partition: pixels, first and second moments.
struct Moments
{
    // Pixel-weighted count, sums and second moments; in a prefix array, entry i covers bins 1..i.
    double n = 0;
    double s[3] = {0, 0, 0};
    double m2[6] = {0, 0, 0, 0, 0, 0}; // LL, Lu, Lv, uu, uv, vv

    void Add(const double c[3], double w)
    {
        n += w;
        for (int i = 0; i < 3; ++i)
            s[i] += w * c[i];
        m2[0] += w * c[0] * c[0];
        m2[1] += w * c[0] * c[1];
        m2[2] += w * c[0] * c[2];
        m2[3] += w * c[1] * c[1];
        m2[4] += w * c[1] * c[2];
        m2[5] += w * c[2] * c[2];
    }
    // For two prefix entries, this gives the moments of the bins after o up to this one.
    Moments Minus(const Moments& o) const
    {
        Moments d;
        d.n = n - o.n;
        for (int i = 0; i < 3; ++i)
            d.s[i] = s[i] - o.s[i];
        for (int i = 0; i < 6; ++i)
            d.m2[i] = m2[i] - o.m2[i];
        return d;
    }
};
} // namespace

CMyQuantize::CMyQuantize()
{
    SetupColourSpace();
}

// Each column of c holds one primary's (x, y, 1-x-y). The columns are scaled so that RGB (1,1,1)
// maps to the white point's XYZ.
void CMyQuantize::SetupColourSpace()
{
    double c[3][3];
    for (int i = 0; i < 3; ++i)
    {
        c[0][i] = m_primaries[i][0];
        c[1][i] = m_primaries[i][1];
        c[2][i] = 1 - m_primaries[i][0] - m_primaries[i][1];
    }
    // White XYZ from its chromaticity and luminance: X = x/y·Y and Z = (1-x-y)/y·Y.
    const double white[3] = {m_white[0] / m_white[1] * m_whiteY, m_whiteY,
                             (1 - m_white[0] - m_white[1]) / m_white[1] * m_whiteY};
    double ci[3][3];
    Invert(c, ci);
    double scale[3];
    // scale = c⁻¹·white, so that c·diag(scale) applied to (1,1,1) gives white.
    for (int i = 0; i < 3; ++i)
        scale[i] = Dot(ci[i], white);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m_toXYZ[r][k] = c[r][k] * scale[k];
    Invert(m_toXYZ, m_toRGB);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
        {
            // The 0..255 byte range is folded into both matrices, so callers pass and receive
            // byte-scaled values.
            m_toXYZ[r][k] *= 1.0 / 255;
            m_toRGB[r][k] *= 255;
        }
    m_Yn = m_whiteY;
    // Reference u'n and v'n of the white, used as the origin of u* and v*.
    const double d = white[0] + 15 * white[1] + 3 * white[2];
    m_un = 4 * white[0] / d;
    m_vn = 9 * white[1] / d;
}

void CMyQuantize::ToLuv(int r, int g, int b, double out[3]) const
{
    const double rgb[3] = {double(r), double(g), double(b)};
    const double X = Dot(m_toXYZ[0], rgb), Y = Dot(m_toXYZ[1], rgb), Z = Dot(m_toXYZ[2], rgb);
    // For black, d is 0 and u', v' stay 0. L is then 0 as well, so u* and v* also come out 0.
    const double d = X + 15 * Y + 3 * Z;
    double up = 0, vp = 0;
    if (d > 0)
    {
        up = 4 * X / d;
        vp = 9 * Y / d;
    }
    const double yr = Y / m_Yn;
    // CIE L*: cube-root branch above the luminance-ratio threshold, linear branch below it.
    const double L = yr > 0.008856 ? 116 * std::pow(yr, 0.33333333) - 16 : 903 * yr;
    out[0] = L;
    out[1] = 13 * L * (up - m_un);
    out[2] = 13 * L * (vp - m_vn);
}

void CMyQuantize::ToRgb(const double luv[3], BYTE out[3]) const
{
    const double L = luv[0];
    // Black comes back directly; the steps below divide by 13·L.
    if (L == 0)
    {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    double Y;
    // This L threshold separates the cube-root branch from the linear branch, mirroring ToLuv.
    if (L > 7.996968)
    {
        const double t = (L + 16) / 116;
        Y = t * t * t * m_Yn;
    }
    else
        Y = L / 903 * m_Yn;
    const double e = 1 / (13 * L);
    // u' and v' are recovered by undoing u* = 13L(u' - u'n); X and Z then follow from Y, u' and
    // v'.
    const double vp = e * luv[2] + m_vn, up = e * luv[1] + m_un;
    const double X = 9 * Y * up / (4 * vp);
    const double Z = (9 * Y / vp - 15 * Y - X) / 3;
    const double xyz[3] = {X, Y, Z};
    for (int i = 0; i < 3; ++i)
    {
        // A mean outside the RGB cube is clamped to it, not wrapped into the byte.
        const double v = std::trunc(Dot(m_toRGB[i], xyz));
        // !(v > 0) also sends NaN to 0. For example, 300.7 truncates to 300 and becomes 255, while
        // -3 becomes 0.
        out[i] = !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<BYTE>(v);
    }
}

// Pixel-weighted mean of the run [first, first + count) of m_table. An empty run gets a zero mean
// rather than a division by zero.
void CMyQuantize::NodeStats(ClusterNode& n) const
{
    double sum[3] = {0, 0, 0};
    long long pixels = 0;
    for (int i = n.first; i < n.first + n.count; ++i)
    {
        const ColourRecord& c = m_table[i];
        sum[0] += c.count * c.L;
        sum[1] += c.count * c.u;
        sum[2] += c.count * c.v;
        pixels += c.count;
    }
    n.pixels = static_cast<int>(pixels);
    for (int k = 0; k < 3; ++k)
        n.mean[k] = pixels > 0 ? sum[k] / static_cast<double>(pixels) : 0;
}

// Sum of count × squared distance to the mean, multiplied by the run's pixel total. Example: one
// pixel each at L = 0 and L = 2 gives mean 1, sum 2, result 4.
double CMyQuantize::NodeError(const ClusterNode& n) const
{
    double e = 0;
    for (int i = n.first; i < n.first + n.count; ++i)
    {
        const ColourRecord& c = m_table[i];
        const double x[3] = {c.L, c.u, c.v};
        e += c.count * Dist2(x, n.mean);
    }
    return n.pixels * e;
}

// Works on a copy, so cov is untouched. The eigenvector with the largest |eigenvalue| is the axis.
// Elongation is that magnitude over the next largest one: eigenvalues 9, 3 and 1 give 3. kHuge is
// used when the other two are zero.
CMyQuantize::Axis CMyQuantize::PrincipalAxis(const double cov[3][3]) const
{
    double a[3][3], v[3][3];
    std::copy(&cov[0][0], &cov[0][0] + 9, &a[0][0]);
    Jacobi(a, v);
    const double mag[3] = {std::fabs(a[0][0]), std::fabs(a[1][1]), std::fabs(a[2][2])};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (mag[i] > mag[best])
            best = i;
    double other = 0;
    for (int i = 0; i < 3; ++i)
        if (i != best)
            other = std::max(other, mag[i]);
    Axis axis;
    for (int k = 0; k < 3; ++k)
        axis.dir[k] = v[k][best];
    axis.elongation = other == 0 ? kHuge : mag[best] / other;
    axis.elongated = mag[best] > m_dRatio * other;
    return axis;
}

// Covariance as E[x xᵀ] - mean·meanᵀ, with each colour weighted by its count. pixels must be
// positive, and mean must be the weighted mean of the same run.
CMyQuantize::Axis CMyQuantize::RunAxis(int first, int count, int pixels, const double mean[3]) const
{
    double m[3][3] = {};
    for (int i = first; i < first + count; ++i)
    {
        const ColourRecord& c = m_table[i];
        const double x[3] = {c.L, c.u, c.v};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m[r][k] += c.count * x[r] * x[k];
    }
    double cov[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            cov[r][k] = m[r][k] / pixels - mean[r] * mean[k];
    return PrincipalAxis(cov);
}

// Stores each colour's projection in proj and sorts the run by it. std::sort leaves equal
// projections in no set order.
void CMyQuantize::SortRun(int first, int count, const double axis[3])
{
    for (int i = first; i < first + count; ++i)
    {
        ColourRecord& c = m_table[i];
        const double x[3] = {c.L, c.u, c.v};
        c.proj = Dot(x, axis);
    }
    std::sort(m_table.begin() + first, m_table.begin() + first + count,
              [](const ColourRecord& a, const ColourRecord& b) { return a.proj < b.proj; });
}

// First free slot by linear scan, or -1. The caller must change its state before scanning again,
// or the same slot comes back.
int CMyQuantize::TakeFreeNode() const
{
    for (int i = 0; i < m_nNodes; ++i)
        if (m_nodes[i].state == StateFree)
            return i;
    return -1;
}

void CMyQuantize::EvaluateSplit(int index)
{
    // A run of one colour cannot split; StateSingle keeps it out of the choice of leaf to split.
    if (m_nodes[index].count == 1)
    {
        m_nodes[index].state = StateSingle;
        return;
    }
    const int left = TakeFreeNode();
    if (left < 0)
        return;
    // Reserved first so the second scan finds a different slot.
    m_nodes[left].state = StateReserved;
    const int right = TakeFreeNode();
    if (right < 0)
    {
        // Without two slots the left one is released, and this node's gain is left as it was.
        m_nodes[left].state = StateFree;
        return;
    }
    m_nodes[right].state = StateReserved;
    ClusterNode& n = m_nodes[index];
    n.left = left;
    n.right = right;

    // The colours are sorted along the run's principal axis, so any cut index splits the run by a
    // plane across that axis.
    const Axis axis = RunAxis(n.first, n.count, n.pixels, n.mean);
    SortRun(n.first, n.count, axis.dir);

    // The cut that separates the two parts' means best.
    const double N = n.pixels;
    const double S[3] = {N * n.mean[0], N * n.mean[1], N * n.mean[2]};
    double s[3] = {0, 0, 0}, cnt = 0, bestB = -1;
    int cut = 1;
    for (int c = 1; c < n.count; ++c)
    {
        const ColourRecord& r = m_table[n.first + c - 1];
        cnt += r.count;
        s[0] += r.count * r.L;
        s[1] += r.count * r.u;
        s[2] += r.count * r.v;
        const double d[3] = {S[0] - s[0], S[1] - s[1], S[2] - s[2]};
        // B is cnt·|m1|² + (N - cnt)·|m2|², written with sums. The total scatter is fixed, so the
        // cut with the largest B leaves the smallest summed squared error in the two parts.
        const double B = Dot(d, d) / (N - cnt) + Dot(s, s) / cnt;
        if (B > bestB)
        {
            bestB = B;
            cut = c;
        }
    }

    // Moves colours across the plane between the two means until they settle.
    const int lo = n.first, hi = n.first + n.count;
    // [lo, bnd) is the left part and [bnd, hi) the right part; moves shift bnd.
    int bnd = lo + cut;
    ClusterNode& L = m_nodes[left];
    ClusterNode& R = m_nodes[right];
    L.first = lo;
    L.count = cut;
    R.first = bnd;
    R.count = n.count - cut;
    NodeStats(L);
    NodeStats(R);
    // Working copies of both means and pixel totals, updated record by record as colours move.
    double m1[3], m2[3], n1 = L.pixels, n2 = R.pixels;
    std::copy(L.mean, L.mean + 3, m1);
    std::copy(R.mean, R.mean + 3, m2);
    double normal[3], G = 0;
    // normal·x > G holds exactly when x is nearer m2 than m1, because |x-m2|² < |x-m1|² reduces to
    // 2x·(m2-m1) > |m2|² - |m1|².
    auto plane = [&]
    {
        for (int k = 0; k < 3; ++k)
            normal[k] = m2[k] - m1[k];
        G = (Dot(m2, m2) - Dot(m1, m1)) / 2;
    };
    plane();
    // Counts records checked in a row without a move. A full run's worth ends the passes early;
    // otherwise the passes stop after m_nPasses - 1.
    long long stable = 0;
    for (int pass = 1; pass < m_nPasses; ++pass)
    {
        for (int pos = lo; pos < hi;)
        {
            const ColourRecord rec = m_table[pos];
            const double x[3] = {rec.L, rec.u, rec.v};
            const double w = rec.count;
            const double side = Dot(normal, x);
            // A side gives up a record only while it holds more than one, so neither part ever
            // becomes empty.
            if (pos < bnd ? (bnd - lo > 1 && side > G) : (hi - bnd > 1 && side < G))
            {
                const bool toRight = pos < bnd;
                double* from = toRight ? m1 : m2;
                double* to = toRight ? m2 : m1;
                double& nf = toRight ? n1 : n2;
                double& nt = toRight ? n2 : n1;
                for (int k = 0; k < 3; ++k)
                {
                    // Means are updated in place. Example: mean 4 over 2 pixels, removing a pixel
                    // at 6, gives (8 - 6) / 1 = 2.
                    from[k] = (from[k] * nf - w * x[k]) / (nf - w);
                    to[k] = (to[k] * nt + w * x[k]) / (nt + w);
                }
                nf -= w;
                nt += w;
                // A record moving right trades places with the last left record and bnd shrinks; a
                // record moving left trades with the first right record and bnd grows. pos is not
                // advanced, so whatever now sits there is checked next.
                if (toRight)
                    std::swap(m_table[pos], m_table[--bnd]);
                else
                    std::swap(m_table[pos], m_table[bnd++]);
                plane();
                stable = 0;
                continue;
            }
            ++stable;
            ++pos;
        }
        if (stable >= n.count)
            break;
    }
    L.count = bnd - lo;
    R.first = bnd;
    R.count = hi - bnd;
    // The totals are sums of whole counts, so the conversion to int is exact.
    L.pixels = static_cast<int>(n1);
    R.pixels = static_cast<int>(n2);
    std::copy(m1, m1 + 3, L.mean);
    std::copy(m2, m2 + 3, R.mean);
    L.error = NodeError(L);
    R.error = NodeError(R);
    // Gain is how much the error measure falls if this leaf is replaced by its two children.
    n.gain = n.error - L.error - R.error;
}

// Used only when the whole colour set is elongated. Colours are binned along the global axis, and
// dynamic programming finds the least-error split into contiguous runs of bins. Runs are added one
// at a time while some run is still elongated close to that axis, up to m_nColours. Returns 1 to
// keep m_nodes[0] as the whole; otherwise returns how many clusters it wrote from index 0.
int CMyQuantize::InitialPartition()
{
    ClusterNode& root = m_nodes[0];
    const Axis global = RunAxis(0, m_nDistinct, root.pixels, root.mean);
    // The negated test also rejects NaN.
    if (!(global.elongation > m_dRatio))
        return 1;
    SortRun(0, m_nDistinct, global.dir);
    const int bins = m_nBins;
    const double t0 = m_table[0].proj, t1 = m_table[m_nDistinct - 1].proj;
    // Bins of width Y start a quarter bin below t0 and end a quarter bin above t1. Example: t0 =
    // 0, t1 = 9.5 and 10 bins give Y = 1 and bounds 0.75, 1.75, …, 9.75.
    const double Y = (t1 - t0) / (bins - 0.5);
    // All projections equal, so there is no axis to cut along.
    if (!(Y > 0))
        return 1;

    // Bin i (1-based) holds the projections in (bound(i - 1), bound(i)].
    std::vector<Moments> prefix(bins + 1);
    std::vector<int> binColours(bins + 1, 0);
    {
        double bound = t0 - Y / 4;
        int pos = 0;
        for (int i = 1; i <= bins; ++i)
        {
            bound += Y;
            Moments m = prefix[i - 1];
            // The last bin takes everything left, so rounding at the top bound cannot drop a
            // colour.
            while (pos < m_nDistinct && (m_table[pos].proj <= bound || i == bins))
            {
                const ColourRecord& c = m_table[pos++];
                const double x[3] = {c.L, c.u, c.v};
                m.Add(x, c.count);
                ++binColours[i];
            }
            prefix[i] = m;
        }
    }
    // The DP evaluates run errors most: pixels, sums and the trace of the second
    // moments, packed per bin.
    struct Packed
    {
        double n, s0, s1, s2, trace;
    };
    std::vector<Packed> packed(bins + 1);
    for (int i = 0; i <= bins; ++i)
    {
        const Moments& m = prefix[i];
        packed[i] = {m.n, m.s[0], m.s[1], m.s[2], m.m2[0] + m.m2[3] + m.m2[5]};
    }
    auto error = [&](int a, int b)
    {
        const Packed& hi = packed[b];
        const Packed& lo = packed[a];
        const double n = hi.n - lo.n;
        if (n <= 0)
            return 0.0;
        const double s0 = hi.s0 - lo.s0, s1 = hi.s1 - lo.s1, s2 = hi.s2 - lo.s2;
        return (hi.trace - lo.trace) - (s0 * s0 + s1 * s1 + s2 * s2) / n;
    };

    // E[i]: least error of bins 1..i in k runs, each run starting with a bin that holds
    // colours; split[k][i]: where the last of those runs starts (after bin split).
    const double inf = HUGE_VAL;
    // prev starts with the one-run errors. After each round it holds the errors for the current
    // number of runs.
    std::vector<double> prev(bins + 1, inf), cur(bins + 1, inf);
    for (int i = 1; i <= bins; ++i)
        prev[i] = error(0, i);
    // Entries 0 and 1 are placeholders, so split[m] belongs to m runs.
    std::vector<std::vector<int>> split(2);
    std::vector<std::pair<int, int>> runs = {{0, bins}}, next;
    int k = 1;
    while (k < m_nColours)
    {
        const int kk = k + 1;
        std::vector<int> sp(bins + 1, -1);
        std::fill(cur.begin(), cur.end(), inf);
        // i ≥ kk leaves room for each of the kk runs to hold at least one bin.
        for (int i = bins; i >= kk; --i)
        {
            double best = inf;
            for (int j = i - 1; j >= kk - 1; --j)
            {
                // The last run must begin with an occupied bin, so no run is left without colours.
                if (binColours[j + 1] == 0)
                    continue;
                const double e = error(j, i);
                // As j falls the last run only grows, and its error cannot shrink while prev[j] ≥
                // 0. Once e alone exceeds best, no smaller j can win.
                if (e > best)
                    break;
                const double total = prev[j] + e;
                if (total < best)
                {
                    best = total;
                    sp[i] = j;
                }
            }
            cur[i] = best;
        }
        if (sp[bins] < 0)
            break; // fewer occupied bins than runs
        split.push_back(std::move(sp));
        next.clear();
        // Backtracks from the last bin: split[m][i] is where the last of m runs ending at bin i
        // starts, and the first run starts at bin 0.
        for (int m = kk, i = bins; m >= 1; --m)
        {
            const int j = m == 1 ? 0 : split[m][i];
            next.emplace_back(j, i);
            i = j;
        }
        std::reverse(next.begin(), next.end());
        runs = next;
        k = kk;
        std::swap(prev, cur);
        if (k >= m_nColours)
            break;
        bool goOn = false;
        for (const auto& run : runs)
        {
            const Moments m = prefix[run.second].Minus(prefix[run.first]);
            if (m.n <= 0)
                continue;
            double mean[3], cov[3][3];
            for (int r = 0; r < 3; ++r)
                mean[r] = m.s[r] / m.n;
            // Maps the packed six-entry second moments onto the symmetric 3 × 3 matrix.
            const int idx[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    cov[r][c] = m.m2[idx[r][c]] / m.n - mean[r] * mean[c];
            const Axis a = PrincipalAxis(cov);
            // Another run is added only while some run is still clearly elongated roughly along
            // the global axis.
            if (a.elongated && std::fabs(Dot(a.dir, global.dir)) > m_dCosAlign)
            {
                goOn = true;
                break;
            }
        }
        if (!goOn)
            break;
    }
    if (runs.size() == 1)
        return 1;

    // The runs of bins become clusters of the sorted table.
    int clusters = 0, pos = 0;
    // The same bounds as the binning, advanced by each run's width. Run j therefore ends at the
    // bound of its last bin, and the last run takes the rest.
    double bound = t0 - Y / 4;
    for (size_t j = 0; j < runs.size(); ++j)
    {
        bound += Y * (runs[j].second - runs[j].first);
        const int start = pos;
        while (pos < m_nDistinct && (m_table[pos].proj <= bound || j + 1 == runs.size()))
            ++pos;
        if (pos == start)
            continue;
        // Clusters overwrite m_nodes from slot 0, including the whole-set node.
        ClusterNode& n = m_nodes[clusters++];
        n.first = start;
        n.count = pos - start;
        n.state = StateLeaf;
        NodeStats(n);
    }
    RefineNeighbours(clusters);
    return clusters;
}

// Refines the clusters from InitialPartition. These are adjacent runs of the table, and a colour
// may move only to the cluster just before or after its own. It moves when it lies past the plane
// bisecting the two means. Means and pixel totals change incrementally, as in EvaluateSplit.
void CMyQuantize::RefineNeighbours(int clusters)
{
    if (clusters < 2)
        return;
    std::vector<double> pixels(clusters);
    std::vector<std::array<double, 3>> mean(clusters);
    std::vector<int> start(clusters + 1);
    for (int l = 0; l < clusters; ++l)
    {
        pixels[l] = m_nodes[l].pixels;
        std::copy(m_nodes[l].mean, m_nodes[l].mean + 3, mean[l].begin());
        start[l] = m_nodes[l].first;
    }
    // Sentinel end, so start[l + 1] is valid for the last cluster.
    start[clusters] = m_nDistinct;
    // Plane between cluster l and l + 1: normal m(l+1) - m(l), offset (|m(l+1)|² - |m(l)|²) / 2.
    std::vector<std::array<double, 3>> normal(clusters - 1);
    std::vector<double> offset(clusters - 1);
    auto plane = [&](int l)
    {
        if (l < 0 || l >= clusters - 1)
            return;
        for (int k = 0; k < 3; ++k)
            normal[l][k] = mean[l + 1][k] - mean[l][k];
        offset[l] = (Dot(mean[l + 1].data(), mean[l + 1].data()) - Dot(mean[l].data(), mean[l].data())) / 2;
    };
    for (int l = 0; l < clusters - 1; ++l)
        plane(l);
    auto move = [&](int from, int to, const double x[3], double w)
    {
        for (int k = 0; k < 3; ++k)
        {
            mean[from][k] = (mean[from][k] * pixels[from] - w * x[k]) / (pixels[from] - w);
            mean[to][k] = (mean[to][k] * pixels[to] + w * x[k]) / (pixels[to] + w);
        }
        pixels[from] -= w;
        pixels[to] += w;
    };
    long long stable = 0;
    for (int pass = 1; pass < m_nPasses; ++pass)
    {
        int l = 0;
        for (int pos = 0; pos < m_nDistinct;)
        {
            // Boundaries shift as records move, so l is re-derived to be the cluster holding pos.
            while (pos >= start[l + 1])
                ++l;
            while (pos < start[l])
                --l;
            const ColourRecord rec = m_table[pos];
            const double x[3] = {rec.L, rec.u, rec.v};
            const double w = rec.count;
            // A cluster gives up a record only while it keeps at least one.
            if (start[l + 1] - start[l] >= 2)
            {
                if (l > 0 && Dot(normal[l - 1].data(), x) < offset[l - 1])
                {
                    // The record trades places with the first record of cluster l, then the
                    // boundary advances so it belongs to l-1. The record now at pos is checked
                    // next.
                    std::swap(m_table[pos], m_table[start[l]]);
                    ++start[l];
                    move(l, l - 1, x, w);
                    plane(l - 1);
                    plane(l);
                    stable = 0;
                    continue;
                }
                if (l < clusters - 1 && Dot(normal[l].data(), x) > offset[l])
                {
                    // The record trades places with the last record of cluster l, and that
                    // boundary moves back so it joins l+1.
                    std::swap(m_table[pos], m_table[start[l + 1] - 1]);
                    --start[l + 1];
                    move(l, l + 1, x, w);
                    plane(l - 1);
                    plane(l);
                    stable = 0;
                    continue;
                }
            }
            ++stable;
            ++pos;
        }
        // Ends once every record was checked in a row without a move.
        if (stable >= m_nDistinct)
            break;
    }
    for (int l = 0; l < clusters; ++l)
    {
        ClusterNode& n = m_nodes[l];
        n.first = start[l];
        n.count = start[l + 1] - start[l];
        n.pixels = static_cast<int>(pixels[l]);
        std::copy(mean[l].begin(), mean[l].end(), n.mean);
    }
}

int CMyQuantize::Quantize(BYTE* rgb, int w, int h, int colours)
{
    // Nothing is done, and 0 is returned, for a null buffer or an empty size.
    if (!rgb || w <= 0 || h <= 0)
        return 0;
    m_image = rgb;
    m_nWidth = w;
    m_nHeight = h;
    // At least two palette entries are always aimed for.
    m_nColours = std::max(colours, 2);
    SetupColourSpace();
    try
    {
        const size_t pixels = static_cast<size_t>(w) * h;
        // Colour -> 1 + its index among the distinct colours, in order of first
        // appearance; this also serves as the mapping's cache.
        std::unique_ptr<uint32_t, decltype(&std::free)> ids(
            static_cast<uint32_t*>(std::calloc(size_t(1) << 24, sizeof(uint32_t))), &std::free);
        if (!ids)
            throw std::bad_alloc();
        std::vector<uint32_t> seen;
        std::vector<int> counts;
        for (size_t i = 0; i < pixels; ++i)
        {
            const BYTE* p = rgb + i * 3;
            const uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            uint32_t& id = ids.get()[key];
            if (id == 0)
            {
                seen.push_back(key);
                counts.push_back(0);
                id = static_cast<uint32_t>(seen.size());
            }
            ++counts[id - 1];
        }
        m_nDistinct = static_cast<int>(seen.size());
        // When the image already has no more colours than asked for, it stays untouched and 0 is
        // returned.
        if (m_nColours >= m_nDistinct)
        {
            m_table.clear();
            m_table.shrink_to_fit();
            return 0;
        }

        // The table in hash-chain order: chain by chain, the latest colour of a chain first.
        std::vector<int> chainStart(kChains + 1, 0);
        for (uint32_t key : seen)
            ++chainStart[ChainOf(key >> 16, (key >> 8) & 0xFF, key & 0xFF) + 1];
        for (int c = 0; c < kChains; ++c)
            chainStart[c + 1] += chainStart[c];
        std::vector<int> order(m_nDistinct);
        {
            std::vector<int> fill(chainStart.begin(), chainStart.end() - 1);
            // Filling from the last colour seen back to the first puts each chain's latest colour
            // first.
            for (int i = m_nDistinct - 1; i >= 0; --i)
            {
                const uint32_t key = seen[i];
                order[fill[ChainOf(key >> 16, (key >> 8) & 0xFF, key & 0xFF)]++] = i;
            }
        }
        m_table.assign(m_nDistinct, ColourRecord{});
        // Each index i is written only by the range that contains it. seen, order and counts are
        // only read here.
        gf::ParallelFor(m_nDistinct, gf::algo::ThreadsFor(static_cast<long long>(m_nDistinct) * 64),
                        [&](long long i0, long long i1)
                        {
                            for (long long i = i0; i < i1; ++i)
                            {
                                const uint32_t key = seen[order[i]];
                                double luv[3];
                                ToLuv(key >> 16, (key >> 8) & 0xFF, key & 0xFF, luv);
                                m_table[i] = {luv[0], luv[1], luv[2], 0, counts[order[i]]};
                            }
                        });

        // Node pool of 4 × m_nColours slots. A split reserves two slots, and the split parent's
        // slot is freed again.
        m_nNodes = 4 * m_nColours;
        m_nodes.assign(m_nNodes, ClusterNode{});
        ClusterNode& whole = m_nodes[0];
        whole.first = 0;
        whole.count = m_nDistinct;
        whole.state = StateLeaf;
        NodeStats(whole);

        // Either keeps m_nodes[0] as the whole set or fills slots 0..initial-1 with the first
        // clusters.
        const int initial = InitialPartition();
        int leaves = initial;
        for (int i = 0; i < initial; ++i)
            m_nodes[i].error = NodeError(m_nodes[i]);
        for (int i = 0; i < initial; ++i)
            EvaluateSplit(i);

        // Greedy loop: the leaf with the largest positive gain is replaced by its two reserved
        // children, adding one leaf. It stops when no leaf would lower the error.
        while (leaves < m_nColours)
        {
            int best = -1;
            for (int i = 0; i < m_nNodes; ++i)
                if (m_nodes[i].state == StateLeaf && m_nodes[i].gain > 0 &&
                    (best < 0 || m_nodes[i].gain > m_nodes[best].gain))
                    best = i;
            if (best < 0)
                break;
            ClusterNode& n = m_nodes[best];
            n.state = StateFree;
            m_nodes[n.left].state = StateLeaf;
            m_nodes[n.right].state = StateLeaf;
            // Zeroed so a child whose evaluation ends early, for lack of slots or being a single
            // colour, is never picked with a stale gain.
            m_nodes[n.left].gain = m_nodes[n.right].gain = 0;
            ++leaves;
            if (leaves < m_nColours)
            {
                const int l = n.left, r = n.right;
                EvaluateSplit(l);
                EvaluateSplit(r);
            }
        }
        // The table is no longer needed; the mapping below recomputes L*u*v* from seen.
        m_table.clear();
        m_table.shrink_to_fit();

        // Leaves to the front; each gap is filled with the last leaf from the back.
        auto isLeaf = [&](int i) { return m_nodes[i].state == StateLeaf || m_nodes[i].state == StateSingle; };
        int count = 0;
        for (int i = 0; i < m_nNodes; ++i)
            count += isLeaf(i);
        // Compacts the leaves into slots 0..count-1. Example: with leaves in slots 0, 2 and 5,
        // slot 1 gets slot 5's copy and slot 5 is marked free.
        for (int i = 0, back = m_nNodes - 1; i < count; ++i)
        {
            if (isLeaf(i))
                continue;
            while (back > i && !isLeaf(back))
                --back;
            m_nodes[i] = m_nodes[back];
            m_nodes[back].state = StateFree;
            --back;
        }
        for (int i = 0; i < count; ++i)
            ToRgb(m_nodes[i].mean, m_nodes[i].palette);

        // Nearest leaf of every distinct colour: leaves with many colours first, leaves
        // too far from the current best skipped, and the search ends once a colour lies
        // within half the distance from its leaf to that leaf's nearest neighbour.
        std::vector<int> leafOrder(count);
        for (int i = 0; i < count; ++i)
            leafOrder[i] = i;
        std::stable_sort(leafOrder.begin(), leafOrder.end(),
                         [&](int a, int b) { return m_nodes[a].count > m_nodes[b].count; });
        // D holds a quarter of the squared distance between two leaf means, i.e. (half the
        // distance)². Rn[a] is the smallest such value to any other leaf.
        std::vector<double> D(static_cast<size_t>(count) * count), Rn(count, kHuge);
        for (int a = 0; a < count; ++a)
            for (int b = 0; b < count; ++b)
            {
                const double d = Dist2(m_nodes[leafOrder[a]].mean, m_nodes[leafOrder[b]].mean) / 4;
                D[static_cast<size_t>(a) * count + b] = d;
                if (a != b)
                    Rn[a] = std::min(Rn[a], d);
            }
        std::vector<int> leafOf(m_nDistinct);
        gf::ParallelFor(m_nDistinct, gf::algo::ThreadsFor(static_cast<long long>(m_nDistinct) * 4 * count),
                        [&](long long i0, long long i1)
                        {
                            for (long long i = i0; i < i1; ++i)
                            {
                                const uint32_t key = seen[i];
                                double x[3];
                                ToLuv(key >> 16, (key >> 8) & 0xFF, key & 0xFF, x);
                                double best = kHuge;
                                int ref = 0, answer = 0;
                                for (int b = 0; b < count; ++b)
                                {
                                    // Leaf b is skipped when half its distance to the current best
                                    // leaf exceeds the current best distance. By the triangle
                                    // inequality, b cannot then be nearer.
                                    if (!(best >= D[static_cast<size_t>(ref) * count + b]))
                                        continue;
                                    const double L = Dist2(x, m_nodes[leafOrder[b]].mean);
                                    if (L < best)
                                    {
                                        answer = b;
                                        // Within half the distance from leaf b to its nearest
                                        // other leaf, no other leaf can be nearer, so the search
                                        // ends.
                                        if (L < Rn[b])
                                            break;
                                        ref = b;
                                        best = L;
                                    }
                                }
                                // answer indexes leafOrder, so it is mapped back to the node slot.
                                leafOf[i] = leafOrder[answer];
                            }
                        });
        gf::ParallelFor(h, gf::algo::ThreadsFor(static_cast<long long>(pixels) * 2),
                        [&](long long y0, long long y1)
                        {
                            // Whole rows are handled per range. Every key here came from this
                            // image before it was changed, so its id is at least 1.
                            for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w; ++i)
                            {
                                BYTE* p = rgb + i * 3;
                                const uint32_t key = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                                const BYTE* pal = m_nodes[leafOf[ids.get()[key] - 1]].palette;
                                p[0] = pal[0];
                                p[1] = pal[1];
                                p[2] = pal[2];
                            }
                        });
        m_nodes.clear();
        m_nodes.shrink_to_fit();
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        m_table.clear();
        m_table.shrink_to_fit();
        m_nodes.clear();
        m_nodes.shrink_to_fit();
        AfxThrowMemoryException();
    }
}
