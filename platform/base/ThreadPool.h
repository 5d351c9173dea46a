#pragma once
// The process's one set of worker threads, shared by every parallel loop.
//
// How many threads the loops may use in all (the calling thread included) is decided
// once, on first use: the environment variable GF_THREADS when it holds a whole number
// from 1 up (1 runs every loop on its caller), else the number of processors the process
// may run on (its CPU affinity: a process pinned to two cores gets two). The pool keeps one thread less than that, since every caller works on
// its own loop too, and starts them the first time a loop needs them.

namespace gf
{
// Highest thread count GF_THREADS may ask for.
constexpr int kMaxPoolThreads = 256;

// Threads every parallel loop may use, the calling thread included; at least 1.
int MaxThreads();

// Makes MaxThreads() return `threads` (1 to kMaxPoolThreads) from now on, for tests that
// compare results across thread counts. The pool keeps the threads it has.
void SetMaxThreadsForTesting(int threads);

namespace detail
{
// Processors the calling thread may run on (its CPU affinity mask), or the processor
// count when the mask cannot be read; 0 when neither is known.
unsigned ProcessorsAllowed();

// The thread count a GF_THREADS value gives (null: unset) on a processor running
// `hardware` threads at once (0: unknown). Values that are not a whole number from 1
// to kMaxPoolThreads are ignored.
int ThreadCountFrom(const char* value, unsigned hardware);

// Calls band(context, i) once for every i in [0, bands) and returns when all have
// ended. The caller runs band 0, then claims further bands from the same counter as the
// pool's threads, so its loop finishes even while other loops keep those threads busy.
// Bands of several callers' loops are handed out in turn. Called from inside a band
// (on a pool thread or on a caller), or with one thread allowed, every band runs here
// in order. `band` must not throw.
void RunBands(int bands, void (*band)(void* context, int index) noexcept, void* context);

// Whether this thread is running a band of a parallel loop right now.
bool InParallelBand();
} // namespace detail
} // namespace gf
