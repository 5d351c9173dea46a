#pragma once
// The vector types and loads/stores the lane kernels compute with, and the dispatch
// that runs each kernel compiled for the instruction set gf::ActiveSimdLevel() picks.

#include "platform/base/Simd.h"
#include "platform/base/SimdDispatch.h"
#include "platform/base/Types.h"

#include <cstring>
#include <type_traits>

namespace gf::algo
{
// Vectors of the lane kernels (GCC/Clang vector extensions: one AVX register, or two
// SSE2 registers on the baseline target). Lane arithmetic is plain IEEE or integer
// arithmetic, identical to the scalar form in every lane.
typedef double VecD __attribute__((vector_size(32)));          // 4 doubles
typedef int VecI4 __attribute__((vector_size(16)));            // 4 ints
typedef unsigned char VecB16 __attribute__((vector_size(16))); // 16 bytes
typedef UINT32 VecU __attribute__((vector_size(32)));          // 8 unsigned
typedef unsigned char VecB8 __attribute__((vector_size(8)));   // 8 bytes

// The same vocabulary for the other widths the kernels use: the letter says the lane
// type (D double, F float, L 64-bit int, I int, U unsigned, S 16-bit int, W 16-bit
// unsigned, B byte), the number the lanes. Kernels compiled for one instruction set
// take the vectors of its register width (SSE2 16 bytes, AVX2 32, AVX-512 64); GCC
// compiles wider ones to scalar code.
typedef double VecD2 __attribute__((vector_size(16)));
typedef double VecD8 __attribute__((vector_size(64)));
typedef float VecF4 __attribute__((vector_size(16)));
typedef float VecF8 __attribute__((vector_size(32)));
typedef long long VecL4 __attribute__((vector_size(32)));
typedef int VecI2 __attribute__((vector_size(8)));
typedef int VecI8 __attribute__((vector_size(32)));
typedef int VecI16 __attribute__((vector_size(64)));
typedef UINT32 VecU4 __attribute__((vector_size(16)));
typedef UINT32 VecU16 __attribute__((vector_size(64)));
typedef INT16 VecS8 __attribute__((vector_size(16)));
typedef INT16 VecS16 __attribute__((vector_size(32)));
typedef INT16 VecS32 __attribute__((vector_size(64)));
typedef UINT16 VecW8 __attribute__((vector_size(16)));
typedef UINT16 VecW16 __attribute__((vector_size(32)));
typedef UINT16 VecW32 __attribute__((vector_size(64)));
typedef unsigned char VecB4 __attribute__((vector_size(4)));
typedef unsigned char VecB32 __attribute__((vector_size(32)));

// N lanes of T, for a kernel written once for several widths: LaneVector<double, N>
// is VecD for N = 4. A class template holds the typedef, because GCC drops the vector
// attribute from an alias template's dependent type.
template <class T, int N> struct LaneVectorOf
{
    typedef T type __attribute__((vector_size(sizeof(T) * N)));
};
template <class T, int N> using LaneVector = typename LaneVectorOf<T, N>::type;
static_assert(std::is_same_v<LaneVector<double, 4>, VecD> && std::is_same_v<LaneVector<UINT32, 8>, VecU>);

// The helpers below pass 32-byte vectors by value; they are always inlined, so the
// calling convention for such vectors never comes into play. Clang warns at every call
// instead, so the warning is off for the whole file that includes this.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

GF_LANE_INLINE VecD LoadD(const double* p)
{
    VecD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
GF_LANE_INLINE void StoreD(double* p, VecD v)
{
    std::memcpy(p, &v, sizeof v);
}
// Byte <-> int conversions as byte shuffles, which compile to a single shuffle where
// the target has one.
GF_LANE_INLINE VecD LoadB4(const BYTE* p)
{
    int bits;
    std::memcpy(&bits, p, sizeof bits);
    const VecI4 word = {bits, 0, 0, 0};
    const VecB16 zero = {};
    const VecB16 wide = __builtin_shufflevector(reinterpret_cast<const VecB16&>(word), zero, 0, 16, 16, 16, 1, 16,
                                                16, 16, 2, 16, 16, 16, 3, 16, 16, 16);
    return __builtin_convertvector(reinterpret_cast<const VecI4&>(wide), VecD);
}
// Truncates toward zero values already limited to 0..255.
GF_LANE_INLINE void StoreB4(BYTE* p, VecD v)
{
    const VecI4 ints = __builtin_convertvector(v, VecI4);
    const VecB16 bytes = reinterpret_cast<const VecB16&>(ints);
    const VecB16 packed =
        __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    std::memcpy(p, &packed, 4);
}
GF_LANE_INLINE VecU LoadU8(const BYTE* p)
{
    VecB8 b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, VecU);
}
GF_LANE_INLINE void StoreU8(BYTE* p, VecU v)
{
    const VecB8 b = __builtin_convertvector(v, VecB8);
    std::memcpy(p, &b, sizeof b);
}
GF_LANE_INLINE VecU LoadU(const UINT32* p)
{
    VecU v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
GF_LANE_INLINE void StoreU(UINT32* p, VecU v)
{
    std::memcpy(p, &v, sizeof v);
}

// Eight rows of eight four-byte words (vectors of 8 lanes) become eight columns:
// r[c][k] = r[k][c] before. Unpacks of word pairs, then of pairs of pairs, then of halves.
template <class V8> GF_LANE_INLINE void Transposed8x8(V8 (&r)[8])
{
    static_assert(sizeof(V8) == 32 && sizeof(r[0][0]) == 4);
    V8 t[8], u[8];
#pragma GCC unroll 4
    for (int i = 0; i < 8; i += 2)
    {
        t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    // u[h + c]: columns c and c + 4 of rows h .. h + 3.
#pragma GCC unroll 2
    for (int h = 0; h < 8; h += 4)
    {
        u[h] = __builtin_shufflevector(t[h], t[h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[h + 1] = __builtin_shufflevector(t[h], t[h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[h + 2] = __builtin_shufflevector(t[h + 1], t[h + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[h + 3] = __builtin_shufflevector(t[h + 1], t[h + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        r[c] = __builtin_shufflevector(u[c], u[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[c + 4] = __builtin_shufflevector(u[c], u[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Four pixels of three interleaved floats (p[0..11]) as one vector per channel.
GF_LANE_INLINE void Deinterleaved3(const float* p, VecF4 (&c)[3])
{
    VecF4 a, b, d;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 4, sizeof b);
    std::memcpy(&d, p + 8, sizeof d);
    c[0] = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 3, 6, 0), d, 0, 1, 2, 5);
    c[1] = __builtin_shufflevector(__builtin_shufflevector(a, b, 1, 4, 7, 0), d, 0, 1, 2, 6);
    c[2] = __builtin_shufflevector(__builtin_shufflevector(a, b, 2, 5, 0, 0), d, 0, 1, 4, 7);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using gf::LaneKernel;
} // namespace gf::algo
