#pragma once
// The thread that decodes thumbnails into a browser's pool. The pool and the
// current run's stop request are shared with the thread, so that a run that had
// to be abandoned may outlive its browser without touching it.

#include "browser/BrowserThumbPool.h"
#include "flow/Thread.h"

#include <atomic>
#include <memory>

class CThumbLoaderThread : public CThread
{
public:
    explicit CThumbLoaderThread(int poolSize);

    void Run() override;
    // Also end the loader's pause at once.
    bool Stop() override;
    bool StopQuick() override;
    // Starts the loader when none runs; FALSE when it could not start.
    BOOL StartLoader();
    // Asks the loader to stop and waits for its end while dispatching messages: back as
    // soon as it has ended, abandoned after 3000 ms (Stop).
    void StopLoader();
    CBrowserThumbPool& Pool() const { return *m_pPool; }

protected:
    // The pool, shared with the loader thread.
    std::shared_ptr<CBrowserThumbPool> m_pPool;
    // The stop request of the loader thread running now.
    std::shared_ptr<std::atomic<bool>> m_pLoaderStop;
};
