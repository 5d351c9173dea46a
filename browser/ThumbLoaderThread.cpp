#include "browser/ThumbLoaderThread.h"

CThumbLoaderThread::CThumbLoaderThread(int poolSize) : m_pPool(std::make_shared<CBrowserThumbPool>(poolSize))
{
}

void CThumbLoaderThread::Run()
{
    // Only the shared pool and this run's stop flag are used from here on.
    const std::shared_ptr<CBrowserThumbPool> pool = m_pPool;
    const std::shared_ptr<std::atomic<bool>> stop = m_pLoaderStop;
    if (pool && stop)
        pool->RunLoader(*stop);
}

bool CThumbLoaderThread::Stop()
{
    if (m_pLoaderStop)
        m_pLoaderStop->store(true);
    m_pPool->WakeLoader();
    return CThread::Stop();
}

bool CThumbLoaderThread::StopQuick()
{
    if (m_pLoaderStop)
        m_pLoaderStop->store(true);
    m_pPool->WakeLoader();
    return CThread::StopQuick();
}

BOOL CThumbLoaderThread::StartLoader()
{
    if (m_hThread.load())
        return TRUE;
    m_pLoaderStop = std::make_shared<std::atomic<bool>>(false);
    return Start() ? TRUE : FALSE;
}

void CThumbLoaderThread::StopLoader()
{
    if (!m_hThread.load())
        return;
    // The stop signal ends the loader between two pictures; Stop waits for that (handling
    // messages) for at most 3 s and returns as soon as the thread has ended.
    Stop();
}
