#include "imaging/2PassScale.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gf
{

namespace
{
// Below this many multiply-adds a pass runs on the calling thread.
constexpr double kParallelThreshold = 4.0e6;
constexpr unsigned kMaxThreads = 8;
} // namespace

void ParallelFor(int count, double unitsPerItem, const std::function<void(int, int)>& fn)
{
    if (count <= 0)
        return;
    unsigned threads = std::min(std::thread::hardware_concurrency(), kMaxThreads);
    const double work = (double)count * unitsPerItem;
    if (threads <= 1 || work < kParallelThreshold || count < 2)
    {
        fn(0, count);
        return;
    }
    threads = std::min<unsigned>(threads, (unsigned)count);

    std::exception_ptr error;
    std::mutex errorLock;
    auto run = [&](int b, int e)
    {
        try
        {
            fn(b, e);
        }
        catch (...)
        {
            std::lock_guard<std::mutex> g(errorLock);
            if (!error)
                error = std::current_exception();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    const int per = count / (int)threads, extra = count % (int)threads;
    int begin = 0;
    int firstEnd = 0;
    for (unsigned t = 0; t < threads; t++)
    {
        const int end = begin + per + ((int)t < extra ? 1 : 0);
        if (t == 0)
            firstEnd = end;
        else
        {
            try
            {
                pool.emplace_back(run, begin, end);
            }
            catch (const std::system_error&)
            {
                run(begin, end); // no thread to be had: do this block here
            }
        }
        begin = end;
    }
    run(0, firstEnd);
    for (std::thread& t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

void SetScaled(float* acc, const BYTE* src, double w, size_t n)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128d vw = _mm_set1_pd(w);
    const __m128i zero = _mm_setzero_si128();
    for (; k + 8 <= n; k += 8)
    {
        __m128i b = _mm_loadl_epi64((const __m128i*)(src + k));
        __m128i w16 = _mm_unpacklo_epi8(b, zero);
        __m128i lo32 = _mm_unpacklo_epi16(w16, zero);
        __m128i hi32 = _mm_unpackhi_epi16(w16, zero);
        __m128d p0 = _mm_mul_pd(_mm_cvtepi32_pd(lo32), vw);
        __m128d p1 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(lo32, 0x4E)), vw);
        __m128d p2 = _mm_mul_pd(_mm_cvtepi32_pd(hi32), vw);
        __m128d p3 = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(hi32, 0x4E)), vw);
        _mm_storeu_ps(acc + k, _mm_movelh_ps(_mm_cvtpd_ps(p0), _mm_cvtpd_ps(p1)));
        _mm_storeu_ps(acc + k + 4, _mm_movelh_ps(_mm_cvtpd_ps(p2), _mm_cvtpd_ps(p3)));
    }
#endif
    for (; k < n; k++)
        acc[k] = (float)(0.0 + (double)src[k] * w);
}

void AccumulateScaled(float* acc, const BYTE* src, double w, size_t n)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128d vw = _mm_set1_pd(w);
    const __m128i zero = _mm_setzero_si128();
    for (; k + 8 <= n; k += 8)
    {
        __m128i b = _mm_loadl_epi64((const __m128i*)(src + k));
        __m128i w16 = _mm_unpacklo_epi8(b, zero);
        __m128i lo32 = _mm_unpacklo_epi16(w16, zero);
        __m128i hi32 = _mm_unpackhi_epi16(w16, zero);
        __m128 a0 = _mm_loadu_ps(acc + k);
        __m128 a1 = _mm_loadu_ps(acc + k + 4);
        __m128d s0 = _mm_add_pd(_mm_cvtps_pd(a0), _mm_mul_pd(_mm_cvtepi32_pd(lo32), vw));
        __m128d s1 = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(a0, a0)),
                                _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(lo32, 0x4E)), vw));
        __m128d s2 = _mm_add_pd(_mm_cvtps_pd(a1), _mm_mul_pd(_mm_cvtepi32_pd(hi32), vw));
        __m128d s3 = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(a1, a1)),
                                _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(hi32, 0x4E)), vw));
        _mm_storeu_ps(acc + k, _mm_movelh_ps(_mm_cvtpd_ps(s0), _mm_cvtpd_ps(s1)));
        _mm_storeu_ps(acc + k + 4, _mm_movelh_ps(_mm_cvtpd_ps(s2), _mm_cvtpd_ps(s3)));
    }
#endif
    for (; k < n; k++)
        acc[k] = (float)((double)acc[k] + (double)src[k] * w);
}

void StoreSums(BYTE* dst, const float* acc, size_t n, bool roundToNearest)
{
    if (roundToNearest)
    {
        for (size_t k = 0; k < n; k++)
            dst[k] = (BYTE)((double)acc[k] + 0.5);
    }
    else
    {
        for (size_t k = 0; k < n; k++)
            dst[k] = (BYTE)acc[k];
    }
}

} // namespace gf
