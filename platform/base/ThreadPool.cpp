#include "platform/base/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace gf
{
namespace
{
// Used when the processor count cannot be read.
constexpr int kThreadsIfUnknown = 4;

thread_local bool t_inBand = false;

// How long a thread that ran out of bands keeps watching for the next loop before it
// sleeps, and how long a caller watches its own loop's last bands end before it sleeps.
// A preview run is a chain of short loops with a little serial work between them: waking
// a sleeping thread costs tens of microseconds (more on a virtual machine), which a loop
// of a few hundred microseconds cannot afford seven times over. Past this short window
// the threads block as before, so an idle program costs nothing.
constexpr std::chrono::microseconds kWatchBeforeSleeping{200};

inline void PauseBriefly()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Calls done() until it is true or `kWatchBeforeSleeping` has passed; true when it was.
// Between looks the thread gives its processor to any other thread ready to run there,
// so watching never holds up work on a machine with more threads than processors.
template <class Done> bool WatchFor(Done done)
{
    const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
    for (;;)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (done())
                return true;
            PauseBriefly();
        }
        if (std::chrono::steady_clock::now() >= until)
            return done();
        sched_yield();
    }
}

// Takes the pool's lock. It is only ever held for a few instructions, but a loop's
// threads all ask for it at once: a thread that blocked on it would wait to be woken as
// long as a sleeping worker does, so it first tries for a short while.
void Acquire(std::unique_lock<std::mutex>& lock)
{
    for (int i = 0; i < 1000; ++i)
    {
        if (lock.try_lock())
            return;
        PauseBriefly();
    }
    lock.lock();
}

struct Job
{
    void (*band)(void*, int) noexcept;
    void* context;
    int bands;
    int next = 0;                   // first band nobody has claimed (under the pool's lock)
    std::atomic<int> finished{0};   // bands that have ended (raised under the pool's lock)
};

void RunBand(const Job& job, int index)
{
    const bool outer = t_inBand;
    t_inBand = true;
    job.band(job.context, index);
    t_inBand = outer;
}

class Pool
{
public:
    explicit Pool(int workers) : m_wanted(workers) {}

    void Run(Job& job)
    {
        int wake = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
            Acquire(lock);
            StartMissingWorkers();
            wake = std::min(job.bands - 1, m_started);
            if (wake > 0)
            {
                job.next = 1;
                m_jobs.push_back(&job);
                m_queued.store(static_cast<int>(m_jobs.size()), std::memory_order_release);
            }
        }
        if (wake == 0)
        {
            RunInline(job);
            return;
        }
        for (int i = 0; i < wake; ++i)
            m_work.notify_one();
        RunBand(job, 0);
        std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
        Acquire(lock);
        ++job.finished;
        for (;;)
        {
            const int index = Claim(job);
            if (index < 0)
                break;
            lock.unlock();
            RunBand(job, index);
            Acquire(lock);
            ++job.finished;
        }
        if (job.finished.load() == job.bands)
            return;
        // The last bands are running on other threads: they usually end within moments.
        lock.unlock();
        if (WatchFor([&] { return job.finished.load(std::memory_order_acquire) == job.bands; }))
            return;
        Acquire(lock);
        m_done.wait(lock, [&] { return job.finished.load() == job.bands; });
    }

    static void RunInline(const Job& job)
    {
        for (int i = 0; i < job.bands; ++i)
            RunBand(job, i);
    }

private:
    // Under m_lock. A thread that cannot be started (no memory, a process limit) is
    // tried again by a later loop; until then the callers do the work.
    void StartMissingWorkers()
    {
        while (m_started < m_wanted)
        {
            try
            {
                std::thread(&Pool::Work, this).detach();
            }
            catch (...)
            {
                return;
            }
            ++m_started;
        }
    }

    // Under m_lock: the next band of `job`, or -1 when all are claimed. A job stays
    // queued while it has bands left.
    int Claim(Job& job)
    {
        if (job.next >= job.bands)
            return -1;
        const int index = job.next++;
        if (job.next == job.bands)
            for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
                if (*it == &job)
                {
                    m_jobs.erase(it);
                    m_queued.store(static_cast<int>(m_jobs.size()), std::memory_order_release);
                    break;
                }
        return index;
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
        Acquire(lock);
        for (;;)
        {
            // Watch for the next loop a little while before sleeping. A loop seen but
            // claimed whole by others by the time the lock is ours (its caller takes
            // bands too) starts the watch again rather than sending this thread to sleep.
            while (m_jobs.empty())
            {
                lock.unlock();
                const bool seen = WatchFor([&] { return m_queued.load(std::memory_order_acquire) > 0; });
                Acquire(lock);
                if (!seen)
                    m_work.wait(lock, [&] { return !m_jobs.empty(); });
            }
            // Take the front job's next band and send the job to the back, so that the
            // loops of several callers share the threads band by band.
            Job& job = *m_jobs.front();
            m_jobs.pop_front();
            const int index = job.next++;
            if (job.next < job.bands)
                m_jobs.push_back(&job);
            m_queued.store(static_cast<int>(m_jobs.size()), std::memory_order_release);
            lock.unlock();
            RunBand(job, index);
            Acquire(lock);
            // The caller may return as soon as it sees the count complete (it watches
            // without the lock), so the job is not touched after this.
            const int bands = job.bands;
            if (job.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == bands)
                m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_work; // a job was queued
    std::condition_variable m_done; // a job's last band ended
    std::deque<Job*> m_jobs;        // jobs with unclaimed bands
    std::atomic<int> m_queued{0};   // m_jobs.size(), for threads watching without the lock
    const int m_wanted;
    int m_started = 0;
};

// The count from the environment, read once.
int PolicyThreads()
{
    static const int threads = detail::ThreadCountFrom(std::getenv("GF_THREADS"), detail::ProcessorsAllowed());
    return threads;
}

std::atomic<int>& Limit()
{
    static std::atomic<int> threads{PolicyThreads()};
    return threads;
}

Pool& ThePool()
{
    // Never destroyed: its threads may still be waiting for work while the process ends.
    static Pool* const pool = new Pool(PolicyThreads() - 1);
    return *pool;
}
} // namespace


int MaxThreads()
{
    return Limit().load(std::memory_order_relaxed);
}

void SetMaxThreadsForTesting(int threads)
{
    Limit().store(std::clamp(threads, 1, kMaxPoolThreads), std::memory_order_relaxed);
}

namespace detail
{
unsigned ProcessorsAllowed()
{
    // The set can be larger than CPU_SETSIZE on very large machines: grow it until the
    // call fits.
    for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const int got = sched_getaffinity(0, bytes, set);
        const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0)
            return count > 0 ? static_cast<unsigned>(count) : std::thread::hardware_concurrency();
        if (errno != EINVAL)
            break;
    }
    return std::thread::hardware_concurrency();
}

int ThreadCountFrom(const char* value, unsigned hardware)
{
    if (value != nullptr && *value != '\0')
    {
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        if (*end == '\0' && n >= 1 && n <= kMaxPoolThreads)
            return static_cast<int>(n);
    }
    if (hardware == 0)
        return kThreadsIfUnknown;
    return static_cast<int>(std::min<unsigned>(hardware, kMaxPoolThreads));
}

void RunBands(int bands, void (*band)(void*, int) noexcept, void* context)
{
    if (bands <= 0)
        return;
    Job job{band, context, bands};
    if (bands == 1 || t_inBand || MaxThreads() == 1)
        Pool::RunInline(job);
    else
        ThePool().Run(job);
}

bool InParallelBand()
{
    return t_inBand;
}
} // namespace detail
} // namespace gf
