// CFloatImg as a small matrix (n columns, m rows, element (i, j) at i + n * j): tensors
// of one pixel, eigen-decompositions, the singular value decomposition and sorting.
// Every matrix is built per call, so tensors can be taken on any number of threads.

#include "imaging/FloatImg.h"
#include "imaging/FloatMatrix.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// |a| * sqrt(1 + (b / a)^2) with the larger magnitude as a; 0 when both are 0.
double Hypot(double a, double b)
{
    // Taking the larger magnitude outside the root keeps the squared ratio at most 1, so nothing
    // is squared that could overflow; for a = 3, b = 4 the second branch gives 4 * sqrt(1 +
    // 0.5625) = 5.
    const double aa = std::fabs(a), ab = std::fabs(b);
    if (aa > ab)
        return aa * std::sqrt(1.0 + (ab / aa) * (ab / aa));
    // The zero test is only reached when |a| <= |b|, so b == 0 means both are 0 and the ratio 0 /
    // 0 is never formed.
    return ab == 0.0 ? 0.0 : ab * std::sqrt(1.0 + (aa / ab) * (aa / ab));
}

// |a| with the sign of b.
float WithSign(float a, float b)
{
    // A b of 0 or -0 counts as non-negative, so WithSign(x, 0) is |x|.
    return b >= 0.0f ? std::fabs(a) : -std::fabs(a);
}

// Columns of `mat` rearranged so that new column j is old column perm[j].
void PermuteColumns(CFloatImg& mat, const CFloatImg& perm, unsigned count)
{
    if (mat.IsEmpty())
        return;
    const unsigned w = mat.Width(), rows = mat.Height();
    // Only the first `count` columns are rearranged, and never more than the width; any columns
    // beyond keep their place.
    count = std::min(count, w);
    // The row is gathered into a buffer first because writing in place would overwrite values that
    // later entries of `perm` still read; for perm {2, 0, 1} a row {a, b, c} becomes {c, a, b}.
    std::vector<float> row(count);
    for (unsigned y = 0; y < rows; ++y)
    {
        float* r = mat.Data() + static_cast<size_t>(w) * y;
        for (unsigned j = 0; j < count; ++j)
            row[j] = r[static_cast<unsigned>(perm[j])];
        std::copy(row.begin(), row.end(), r);
    }
}
} // namespace

CFloatImg CFloatImg::Matrix2x2(float a, float b, float c, float d)
{
    // Width 2 and height 2: a and b fill row 0, c and d fill row 1. When the image comes out empty
    // it is returned as is.
    CFloatImg m(2, 2, 1, 1);
    if (!m.IsEmpty())
    {
        m[0] = a;
        m[1] = b;
        m[2] = c;
        m[3] = d;
    }
    return m;
}

CFloatImg CFloatImg::Matrix3x3(float a, float b, float c, float d, float e, float f, float g, float h,
                               float i)
{
    CFloatImg m(3, 3, 1, 1);
    if (!m.IsEmpty())
    {
        // Row-major, a to c being the first row.
        const float v[9] = {a, b, c, d, e, f, g, h, i};
        std::copy(v, v + 9, m.Data());
    }
    return m;
}

CFloatImg CFloatImg::Vector1(float a)
{
    CFloatImg m(1, 1, 1, 1);
    if (!m.IsEmpty())
        m[0] = a;
    return m;
}

CFloatImg CFloatImg::Tensor2x2(float xx, float xy, float yy)
{
    return Matrix2x2(xx, xy, xy, yy);
}

CFloatImg CFloatImg::Tensor3x3(float xx, float xy, float xz, float yy, float yz, float zz)
{
    // Only six values are free because the tensor is symmetric; the off-diagonal ones are mirrored
    // across the diagonal.
    return Matrix3x3(xx, xy, xz, xy, yy, yz, xz, yz, zz);
}

CFloatImg CFloatImg::Tensor1x1(float a)
{
    return Vector1(a);
}

void CFloatImg::TensorAt(CFloatImg& out, unsigned x, unsigned y, unsigned z) const
{
    if (IsEmpty())
    {
        out = CFloatImg();
        return;
    }
    const CFloatImg& T = *this;
    // The channel count picks the tensor: 6 channels give a 3 x 3 from xx, xy, xz, yy, yz, zz; 3
    // give a 2 x 2 from xx, xy, yy; any other count gives a 1 x 1 from channel 0 alone.
    if (m_nChannels == 6)
        out = Tensor3x3(T(x, y, z, 0), T(x, y, z, 1), T(x, y, z, 2), T(x, y, z, 3), T(x, y, z, 4),
                        T(x, y, z, 5));
    else if (m_nChannels == 3)
        out = Tensor2x2(T(x, y, z, 0), T(x, y, z, 1), T(x, y, z, 2));
    else
        out = Tensor1x1(T(x, y, z, 0));
}

void CFloatImg::Eigen(CFloatImg& val, CFloatImg& vec) const
{
    if (IsEmpty())
    {
        // All sizes 0, not those of a default image.
        val.MakeEmpty();
        vec.MakeEmpty();
        return;
    }
    // The width is taken as the order of the matrix, so the matrix is assumed square.
    const unsigned n = m_nWidth;
    // Outputs already large enough are reused with their shape, so a caller can pass the same
    // images on every call.
    if (val.IsEmpty() || val.Size() < n)
        val.Assign(1, n, 1, 1);
    if (vec.IsEmpty() || vec.Size() < n * n)
        vec.Assign(n, n, 1, 1);
    if (val.IsEmpty() || vec.IsEmpty())
        return;
    if (n == 1)
    {
        val[0] = m_pData[0];
        vec[0] = 1.0f;
    }
    else if (n == 2)
    {
        // Eigenvalues come from the trace and discriminant, vectors from atan2(l - a, b); for rows
        // (2, 1) and (1, 2) this gives 3 and 1 with vectors (0.707, 0.707) and (0.707, -0.707),
        // stored as columns 0 and 1 of `vec`.
        const gf::floatimg::Eigen2 e =
            gf::floatimg::EigenOf2x2(m_pData[0], m_pData[1], m_pData[2], m_pData[3]);
        val[0] = e.l1;
        val[1] = e.l2;
        vec[0] = e.v0x;
        vec[2] = e.v0y;
        vec[1] = e.v1x;
        vec[3] = e.v1y;
    }
}

void CFloatImg::SymmetricEigen(CFloatImg& val, CFloatImg& vec) const
{
    if (IsEmpty())
    {
        val = CFloatImg();
        vec = CFloatImg();
        return;
    }
    const unsigned n = m_nWidth;
    // `val` is always reshaped to 1 x n, whatever it held.
    val.Assign(1, n, 1, 1);
    if (!vec.IsEmpty())
        vec.Assign(n, n, 1, 1);
    if (n <= 2)
    {
        Eigen(val, vec);
        // Column 1 is replaced by column 0 turned by a right angle, as in SymmetricEigenOf2x2, so
        // the two vectors are orthogonal; (0.707, 0.707) gives (-0.707, 0.707).
        if (n == 2 && !vec.IsEmpty())
        {
            vec[1] = -vec[2];
            vec[3] = vec[0];
        }
        return;
    }
    CFloatImg V(n, n, 1, 1);
    // For a symmetric matrix the singular values are the absolute eigenvalues, and matching
    // columns of U and V agree up to sign.
    SVD(vec, val, V, false, 40, 0.0f);
    if (val.IsEmpty() || vec.IsEmpty() || V.IsEmpty())
        return;
    bool ambiguous = false;
    float eig = 0.0f;
    for (unsigned p = 0; p < n; ++p)
    {
        // Read before any sign is flipped, so `eig` ends as the largest singular value.
        eig = std::max(eig, val[p]);
        float scal = 0.0f;
        for (unsigned y = 0; y < n; ++y)
            scal += vec(p, y) * V(p, y);
        if (std::fabs(scal) < 0.9f)
            ambiguous = true;
        if (scal < 0.0f)
            val[p] = -val[p];
    }
    if (ambiguous)
    {
        // Adding 2 * eig + 1 to the diagonal makes every eigenvalue at least eig + 1, so all are
        // positive and equal the singular values; eigenvalues 3 and -3 shift by 7 to 10 and 4,
        // then back to 3 and -3.
        const float shift = 2.0f * eig + 1.0f;
        SVD(vec, val, V, false, 40, shift);
        if (val.IsEmpty())
            return;
        for (unsigned p = 0; p < n; ++p)
            val[p] -= shift;
    }
    CFloatImg perm;
    // Sorted decreasing; `perm` records where each value came from, so the vector columns follow
    // their values.
    val.Sort(perm, false);
    PermuteColumns(vec, perm, n);
}

void CFloatImg::SVD(CFloatImg& U, CFloatImg& S, CFloatImg& V, bool sorting, int maxIterations,
                    float lambda) const
{
    if (IsEmpty())
    {
        U = CFloatImg();
        S = CFloatImg();
        V = CFloatImg();
        return;
    }
    const int n = static_cast<int>(m_nWidth), m = static_cast<int>(m_nHeight);
    // All work is done on the copy in U, which ends holding the left singular vectors; this matrix
    // is left unchanged.
    U = *this;
    if (U.IsEmpty())
        return;
    // `lambda` shifts the first min(n, m) diagonal entries.
    if (lambda != 0.0f)
        for (int i = 0; i < std::min(n, m); ++i)
            U(i, i) += lambda;
    if (S.IsEmpty() || S.Size() < static_cast<unsigned>(n))
        S.Assign(1, n, 1, 1);
    // V must hold n x n values whatever the shape of the matrix.
    if (V.IsEmpty() || V.Width() < static_cast<unsigned>(n) ||
        V.Height() < static_cast<unsigned>(std::max(m, n)))
        V.Assign(n, n, 1, 1);
    if (S.IsEmpty() || V.IsEmpty())
        return;
    // V may be wider than n, so its rows are indexed with its own width.
    const unsigned vw = V.Width();
    float* u = U.Data();
    float* w = S.Data();
    float* v = V.Data();
    auto A = [&](int row, int col) -> float& { return u[col + n * row]; };
    auto Vm = [&](int row, int col) -> float& { return v[col + vw * row]; };
    // `rv1` holds the superdiagonal of the bidiagonal form, and during the reduction also the
    // current Householder row vector.
    std::vector<float> rv1(n, 0.0f);

    // Householder reduction to bidiagonal form.
    float g = 0.0f, scale = 0.0f, anorm = 0.0f, s = 0.0f, f = 0.0f, h = 0.0f;
    int l = 0;
    for (int i = 0; i < n; ++i)
    {
        l = i + 1;
        rv1[i] = scale * g;
        g = s = scale = 0.0f;
        if (i < m)
        {
            // Scaling the column by the sum of its magnitudes keeps the sum of squares `s` from
            // overflowing or underflowing.
            for (int k = i; k < m; ++k)
                scale += std::fabs(A(k, i));
            if (scale != 0.0f)
            {
                for (int k = i; k < m; ++k)
                {
                    A(k, i) /= scale;
                    s += A(k, i) * A(k, i);
                }
                f = A(i, i);
                // The sign of g is opposite to that of f, so f - g adds magnitudes and does not
                // cancel.
                g = -WithSign(std::sqrt(s), f);
                h = f * g - s;
                A(i, i) = f - g;
                for (int j = l; j < n; ++j)
                {
                    s = 0.0f;
                    for (int k = i; k < m; ++k)
                        s += A(k, i) * A(k, j);
                    f = s / h;
                    for (int k = i; k < m; ++k)
                        A(k, j) += f * A(k, i);
                }
                for (int k = i; k < m; ++k)
                    A(k, i) *= scale;
            }
        }
        // The diagonal entry of the bidiagonal form.
        w[i] = scale * g;
        g = s = scale = 0.0f;
        // The row reflection is skipped for the last column, which has no entries to its right.
        if (i < m && i != n - 1)
        {
            for (int k = l; k < n; ++k)
                scale += std::fabs(A(i, k));
            if (scale != 0.0f)
            {
                for (int k = l; k < n; ++k)
                {
                    A(i, k) /= scale;
                    s += A(i, k) * A(i, k);
                }
                f = A(i, l);
                g = -WithSign(std::sqrt(s), f);
                h = f * g - s;
                A(i, l) = f - g;
                for (int k = l; k < n; ++k)
                    rv1[k] = A(i, k) / h;
                for (int j = l; j < m; ++j)
                {
                    s = 0.0f;
                    for (int k = l; k < n; ++k)
                        s += A(j, k) * A(i, k);
                    for (int k = l; k < n; ++k)
                        A(j, k) += s * rv1[k];
                }
                for (int k = l; k < n; ++k)
                    A(i, k) *= scale;
            }
        }
        // `anorm` bounds the bidiagonal entries and is the scale for every test of negligible size
        // below.
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }
    // Right-hand transformations.
    for (int i = n - 1; i >= 0; --i)
    {
        if (i < n - 1)
        {
            if (g != 0.0f)
            {
                for (int j = l; j < n; ++j)
                    Vm(j, i) = (A(i, j) / A(i, l)) / g;
                for (int j = l; j < n; ++j)
                {
                    s = 0.0f;
                    for (int k = l; k < n; ++k)
                        s += A(i, k) * Vm(k, j);
                    for (int k = l; k < n; ++k)
                        Vm(k, j) += s * Vm(k, i);
                }
            }
            for (int j = l; j < n; ++j)
                Vm(i, j) = Vm(j, i) = 0.0f;
        }
        Vm(i, i) = 1.0f;
        g = rv1[i];
        l = i;
    }
    // Left-hand transformations.
    for (int i = std::min(m, n) - 1; i >= 0; --i)
    {
        l = i + 1;
        g = w[i];
        for (int j = l; j < n; ++j)
            A(i, j) = 0.0f;
        if (g != 0.0f)
        {
            g = static_cast<float>(1.0 / g);
            for (int j = l; j < n; ++j)
            {
                s = 0.0f;
                for (int k = l; k < m; ++k)
                    s += A(k, i) * A(k, j);
                f = (s / A(i, i)) * g;
                for (int k = i; k < m; ++k)
                    A(k, j) += f * A(k, i);
            }
            for (int j = i; j < m; ++j)
                A(j, i) *= g;
        }
        else
            for (int j = i; j < m; ++j)
                A(j, i) = 0.0f;
        A(i, i) += 1.0f;
    }
    // Implicit-shift QR sweeps on the bidiagonal form.
    // Plane rotation of columns p and q of matrix M (rows rows).
    auto rotate = [](auto&& M, int rows, int p, int q, float c, float s)
    {
        for (int j = 0; j < rows; ++j)
        {
            const float y = M(j, p), z = M(j, q);
            M(j, p) = y * c + z * s;
            M(j, q) = z * c - y * s;
        }
    };
    // A value is negligible when adding it to `anorm` in float leaves `anorm` unchanged, e.g. 1e-8
    // against 1; the cast forces the sum to be rounded to float.
    auto negligible = [&](float x) { return static_cast<float>(std::fabs(x) + anorm) == anorm; };
    for (int k = n - 1; k >= 0; --k)
    {
        for (int its = 1;; ++its)
        {
            bool cancel = true;
            int nm = 0;
            // The scan stops where a superdiagonal entry is negligible, so rows l to k split off,
            // or where a diagonal entry w[nm] is negligible, in which case rv1[l] must first be
            // cancelled.
            for (l = k; l >= 0; --l)
            {
                nm = l - 1;
                if (l == 0 || negligible(rv1[l]))
                {
                    cancel = false;
                    break;
                }
                if (negligible(w[nm]))
                    break;
            }
            float c, x, y, z;
            // Rotations against row nm clear rv1[l] to rv1[k], and the same rotations are applied
            // to the columns of U.
            if (cancel)
            {
                c = 0.0f;
                s = 1.0f;
                for (int i = l; i <= k; ++i)
                {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (negligible(f))
                        break;
                    g = w[i];
                    h = static_cast<float>(Hypot(f, g));
                    w[i] = h;
                    h = static_cast<float>(1.0 / h);
                    c = g * h;
                    s = -f * h;
                    rotate(A, m, nm, i, c, s);
                }
            }
            z = w[k];
            // When the block has shrunk to one entry, w[k] has converged; a negative value is made
            // positive by negating column k of V.
            if (l == k)
            {
                if (z < 0.0f)
                {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j)
                        Vm(j, k) = -Vm(j, k);
                }
                break;
            }
            // `its` starts at 1, so maxIterations sweeps run before w[k] is left as it stands and
            // the next one is taken.
            if (its > maxIterations)
                break;
            x = w[l];
            nm = k - 1;
            y = w[nm];
            g = rv1[nm];
            h = rv1[k];
            // The shift comes from the trailing 2 x 2 block of the current bidiagonal rows.
            f = static_cast<float>(((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y));
            g = static_cast<float>(Hypot(f, 1.0));
            f = ((x - z) * (x + z) + h * ((y / (f + WithSign(g, f))) - h)) / x;
            c = s = 1.0f;
            // The rotations chase the bulge down the bidiagonal, each applied to V and then to U.
            for (int j = l; j <= nm; ++j)
            {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = static_cast<float>(Hypot(f, h));
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                rotate(Vm, n, j, i, c, s);
                z = static_cast<float>(Hypot(f, h));
                w[j] = z;
                // When z is 0, the rotation of the previous step is reused.
                if (z != 0.0f)
                {
                    z = static_cast<float>(1.0 / z);
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotate(A, m, j, i, c, s);
            }
            rv1[l] = 0.0f;
            rv1[k] = f;
            w[k] = x;
        }
    }
    // Sorting is decreasing, and the columns of U and V are permuted with S so that the triples
    // stay matched.
    if (sorting)
    {
        CFloatImg perm;
        S.Sort(perm, false);
        PermuteColumns(U, perm, static_cast<unsigned>(n));
        PermuteColumns(V, perm, static_cast<unsigned>(n));
    }
}

CFloatImg& CFloatImg::Sort(CFloatImg& perm, bool increasing)
{
    // `perm` gets the shape of this image and holds element indices as floats, which are exact up
    // to 2^24 elements.
    perm.Assign(m_nWidth, m_nHeight, m_nDepth, m_nChannels);
    if (IsEmpty() || perm.IsEmpty())
        return *this;
    const unsigned n = Size();
    for (unsigned i = 0; i < n; ++i)
        perm[i] = static_cast<float>(i);
    // Values and indices move together; sorting {1, 3, 2} decreasing gives {3, 2, 1} and perm {1,
    // 2, 0}.
    QuickSort(0, static_cast<int>(n) - 1, perm, increasing, true);
    return *this;
}

void CFloatImg::QuickSort(int lo, int hi, CFloatImg& perm, bool increasing, bool withPerm)
{
    float* v = m_pData;
    // "a before b" in the requested order.
    auto before = [increasing](float a, float b) { return increasing ? a < b : a > b; };
    auto swap = [&](int i, int j)
    {
        std::swap(v[i], v[j]);
        if (withPerm)
            std::swap(perm[i], perm[j]);
    };
    while (lo < hi)
    {
        // The three compare-swaps put v[lo], v[mid] and v[hi] in order, so the median becomes the
        // pivot.
        const int mid = (lo + hi) / 2;
        if (before(v[mid], v[lo]))
            swap(lo, mid);
        if (before(v[hi], v[mid]))
            swap(mid, hi);
        if (before(v[mid], v[lo]))
            swap(lo, mid);
        // Ranges of two or three elements are already sorted by those swaps.
        if (hi - lo < 3)
            return;
        // The pivot value is copied because later swaps move the element at mid.
        const float pivot = v[mid];
        int i = lo, j = hi;
        // After partitioning, [lo, j] holds nothing that comes after the pivot, and [i, hi]
        // nothing that comes before it.
        do
        {
            while (before(v[i], pivot))
                ++i;
            while (before(pivot, v[j]))
                --j;
            if (i <= j)
            {
                swap(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // The smaller part recursively, the larger in this loop, to bound the depth.
        if (j - lo < hi - i)
        {
            if (lo < j)
                QuickSort(lo, j, perm, increasing, withPerm);
            lo = i;
        }
        else
        {
            if (i < hi)
                QuickSort(i, hi, perm, increasing, withPerm);
            hi = j;
        }
    }
}
