/*
 * Tests CFloatImg used as a one-channel matrix, where x is the column and y the row. They cover
 * the matrix and tensor constructors, taking a tensor from a pixel's channels, symmetric eigen
 * decomposition, SVD, sorting with a permutation, and Eigen on an empty input. Eigenvectors, whose
 * sign is free, are checked through the residual |A v - lambda v| rather than exact entries, and
 * SVD through reconstruction. The last test runs TensorAt and SymmetricEigen from four threads on
 * disjoint row bands and requires output bit-identical to one serial pass.
 */
#include "imaging/FloatImg.h"

#include "FloatImgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
// |A v - lambda v| for column i of vec.
float Residual(const CFloatImg& A, const CFloatImg& val, const CFloatImg& vec, unsigned i)
{
    // Takes the largest component of the difference; A(k, r) is row r, column k, and vec(i, k) is
    // row k of eigenvector column i.
    const unsigned n = A.Width();
    float worst = 0.0f;
    for (unsigned r = 0; r < n; ++r)
    {
        float av = 0.0f;
        for (unsigned k = 0; k < n; ++k)
            av += A(k, r) * vec(i, k);
        worst = std::max(worst, std::fabs(av - val[i] * vec(i, r)));
    }
    return worst;
}
} // namespace

TEST(FloatMatrix, ConstructorsFillRowByRow)
{
    EXPECT_EQ(Values(CFloatImg::Matrix2x2(1, 2, 3, 4)), (std::vector<float>{1, 2, 3, 4}));
    // Symmetric constructors list the upper triangle row by row: (a, b, c) gives [[a, b], [b, c]],
    // and six values fill the 3 x 3 upper triangle.
    EXPECT_EQ(Values(CFloatImg::Tensor2x2(4, 5, 6)), (std::vector<float>{4, 5, 5, 6}));
    EXPECT_EQ(Values(CFloatImg::Tensor3x3(1, 2, 3, 4, 5, 6)),
              (std::vector<float>{1, 2, 3, 2, 4, 5, 3, 5, 6}));
    EXPECT_EQ(Values(CFloatImg::Vector1(7)), (std::vector<float>{7}));
    const CFloatImg m = CFloatImg::Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.Width(), 3u);
    // Filled row by row, so column 2 of row 1 is flat index 5, which holds 6.
    EXPECT_EQ(m(2, 1), 6.0f);
}

TEST(FloatMatrix, TensorAtPicksTheMatrixByChannelCount)
{
    CFloatImg field3(2, 2, 1, 3, 0.0f), field6(2, 1, 1, 6, 0.0f), field1(2, 1, 1, 1, 0.0f);
    field3(1, 1, 0, 0) = 4;
    field3(1, 1, 0, 1) = 0;
    field3(1, 1, 0, 2) = 1;
    for (int c = 0; c < 6; ++c)
        field6(1, 0, 0, c) = static_cast<float>(c + 1);
    field1(1, 0) = 3;
    CFloatImg t;
    // Three channels (4, 0, 1) become the 2 x 2 tensor [[4, 0], [0, 1]], six channels a 3 x 3
    // tensor, and one channel a 1 x 1 matrix.
    field3.TensorAt(t, 1, 1, 0);
    EXPECT_EQ(Values(t), (std::vector<float>{4, 0, 0, 1}));
    field6.TensorAt(t, 1, 0, 0);
    EXPECT_EQ(Values(t), (std::vector<float>{1, 2, 3, 2, 4, 5, 3, 5, 6}));
    field1.TensorAt(t, 1, 0, 0);
    EXPECT_EQ(Values(t), (std::vector<float>{3}));
}

TEST(FloatMatrix, SymmetricEigenOfADiagonalTensor)
{
    CFloatImg val, vec;
    CFloatImg::Tensor2x2(4, 0, 1).SymmetricEigen(val, vec);
    // Eigenvalues come in descending order; the vectors are checked only up to sign.
    EXPECT_EQ(Values(val), (std::vector<float>{4, 1}));
    EXPECT_NEAR(std::fabs(vec(0, 0)), 1.0f, 1e-6f);
    EXPECT_NEAR(vec(0, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(vec(1, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(vec(1, 1)), 1.0f, 1e-6f);
}

TEST(FloatMatrix, SymmetricEigenOf2x2GivesTurnedUnitColumns)
{
    // The zero tensor and one with entries around 1e-3 are included, so the tolerance scales with
    // the largest entry, floored at 1e-6.
    const float cases[][3] = {{2, 1, 2}, {1, -3, 5}, {0, 0, 0}, {7, 0.001f, -2}, {1e-3f, 2e-3f, 5e-4f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
        const CFloatImg A = CFloatImg::Tensor2x2(c[0], c[1], c[2]);
        CFloatImg val, vec;
        A.SymmetricEigen(val, vec);
        EXPECT_GE(val[0], val[1]);
        EXPECT_NEAR(vec(0, 0) * vec(0, 0) + vec(0, 1) * vec(0, 1), 1.0f, 1e-6f);
        // The second column is the first turned by 90 degrees, (c, s) to (-s, c), exactly.
        EXPECT_EQ(vec(1, 0), -vec(0, 1));
        EXPECT_EQ(vec(1, 1), vec(0, 0));
        const float scale = std::max({std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2]), 1e-6f});
        EXPECT_LT(Residual(A, val, vec, 0), 1e-5f * scale);
        EXPECT_LT(Residual(A, val, vec, 1), 1e-5f * scale);
    }
}

TEST(FloatMatrix, SymmetricEigenOfLargerMatrices)
{
    CFloatImg val, vec;
    CFloatImg::Tensor3x3(1, 0, 0, 1, 0, 1).SymmetricEigen(val, vec);
    EXPECT_EQ(val.Size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(val[i], 1.0f, 1e-6f);

    // Eigenvalues 5, 3 and 1; one negative-definite case that needs the shift.
    const CFloatImg A = CFloatImg::Tensor3x3(2, 1, 0, 2, 0, 5);
    A.SymmetricEigen(val, vec);
    EXPECT_NEAR(val[0], 5.0f, 1e-5f);
    EXPECT_NEAR(val[1], 3.0f, 1e-5f);
    EXPECT_NEAR(val[2], 1.0f, 1e-5f);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_LT(Residual(A, val, vec, i), 1e-4f);
    // [[-2, 1, 0], [1, -2, 0], [0, 0, 4]]: the block gives -1 and -3, and the lone entry 4.
    const CFloatImg B = CFloatImg::Tensor3x3(-2, 1, 0, -2, 0, 4);
    B.SymmetricEigen(val, vec);
    EXPECT_NEAR(val[0], 4.0f, 1e-4f);
    EXPECT_NEAR(val[1], -1.0f, 1e-4f);
    EXPECT_NEAR(val[2], -3.0f, 1e-4f);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_LT(Residual(B, val, vec, i), 1e-4f);
}

TEST(FloatMatrix, SvdReconstructsTheMatrixAndSortsOnRequest)
{
    const CFloatImg A = RandomImage(3, 5, 1, 1, 11, -2.0f, 2.0f); // 3 columns, 5 rows
    CFloatImg U, S, V;
    A.SVD(U, S, V, true, 40, 0.0f);
    ASSERT_EQ(S.Size(), 3u);
    EXPECT_GE(S[0], S[1]);
    EXPECT_GE(S[1], S[2]);
    EXPECT_GE(S[2], 0.0f);
    for (unsigned r = 0; r < 5; ++r)
        for (unsigned c = 0; c < 3; ++c)
        {
            float sum = 0.0f;
            for (unsigned k = 0; k < 3; ++k)
                sum += U(k, r) * S[k] * V(k, c);
            EXPECT_NEAR(sum, A(c, r), 1e-4f) << r << "," << c;
        }
}

TEST(FloatMatrix, SortReturnsThePermutation)
{
    CFloatImg v = MakeImage(3, 1, 1, 1, {3, 1, 2}), perm;
    // perm[i] holds the original index of the value now at position i: 1 came from 1, 2 from 2 and
    // 3 from 0.
    v.Sort(perm, true);
    EXPECT_EQ(Values(v), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Values(perm), (std::vector<float>{1, 2, 0}));
    v.Sort(perm, false);
    EXPECT_EQ(Values(v), (std::vector<float>{3, 2, 1}));

    const CFloatImg original = RandomImage(500, 1, 1, 1, 12);
    CFloatImg r(original);
    // Every 7th value copies r[0], so the sort sees ties; each sorted value must equal the
    // original value that perm points to.
    for (unsigned i = 0; i < 500; i += 7)
        r[i] = r[0]; // ties
    const CFloatImg withTies(r);
    r.Sort(perm, true);
    EXPECT_TRUE(std::is_sorted(r.Data(), r.Data() + 500));
    for (unsigned i = 0; i < 500; ++i)
        EXPECT_EQ(r[i], withTies[static_cast<unsigned>(perm[i])]);
}

TEST(FloatMatrix, EigenOfAnEmptyMatrixEmptiesItsResults)
{
    // The results start non-empty so that emptying them is visible.
    CFloatImg val(2, 1, 1, 1, 1.0f), vec(2, 2, 1, 1, 1.0f);
    CFloatImg().Eigen(val, vec);
    for (const CFloatImg* m : {&val, &vec})
    {
        EXPECT_TRUE(m->IsEmpty());
        EXPECT_EQ(m->Data(), nullptr);
        EXPECT_EQ(m->Width(), 0u);
        EXPECT_EQ(m->Height(), 0u);
        EXPECT_EQ(m->Depth(), 0u);
        EXPECT_EQ(m->Channels(), 0);
    }
}

TEST(FloatMatrix, TensorsTakenOnFourThreadsMatchTheSerialResult)
{
    CFloatImg field = RandomImage(64, 48, 1, 3, 13, -50.0f, 50.0f);
    auto decompose = [&field](unsigned y0, unsigned y1, std::vector<float>& out)
    {
        CFloatImg t, val, vec;
        for (unsigned y = y0; y < y1; ++y)
            for (unsigned x = 0; x < field.Width(); ++x)
            {
                field.TensorAt(t, x, y, 0);
                t.SymmetricEigen(val, vec);
                // Each pixel stores six floats: two eigenvalues, then the four entries of the 2 x
                // 2 eigenvector matrix.
                const size_t i = (static_cast<size_t>(y) * field.Width() + x) * 6;
                out[i] = val[0];
                out[i + 1] = val[1];
                for (unsigned k = 0; k < 4; ++k)
                    out[i + 2 + k] = vec[k];
            }
    };
    std::vector<float> serial(64 * 48 * 6), threaded(64 * 48 * 6);
    decompose(0, 48, serial);
    for (int round = 0; round < 5; ++round)
    {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < 4; ++t)
            pool.emplace_back(decompose, t * 12, t * 12 + 12, std::ref(threaded));
        for (auto& th : pool)
            th.join();
        // Repeated five times, so a result that differs only on some runs is more likely to be
        // caught.
        ASSERT_EQ(0, std::memcmp(serial.data(), threaded.data(), serial.size() * sizeof(float)));
    }
}
