#pragma once
// The thumbnail pool of a thumbnail browser and its loader: a fixed number of
// BrowserThumbEntry records reassigned first in, first out, which the UI thread
// fills with the paths its cells show, and the loader thread's passes over them,
// decoding each wanted entry into a thumbnail no larger than the thumbnail box.
//
// The pool is shared with the loader thread through a shared pointer: a loader
// that had to be abandoned keeps the pool alive until it ends, and touches
// nothing of the browser that made it.

#include "browser/BrowserThumbEntry.h"
#include "imaging/ISImageEx.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <vector>

// What DecodeThumbnail made.
enum class ThumbDecode
{
    Decoded,  // a thumbnail of the file
    Failed,   // the failure picture
    Cancelled // stopped before the end; the output is undefined
};

class CBrowserThumbPool
{
public:
    explicit CBrowserThumbPool(int size);
    ~CBrowserThumbPool();
    CBrowserThumbPool(const CBrowserThumbPool&) = delete;
    CBrowserThumbPool& operator=(const CBrowserThumbPool&) = delete;

    int GetSize() const { return static_cast<int>(m_arrPool.size()); }
    BrowserThumbEntry& GetAt(int i) const { return *m_arrPool[static_cast<size_t>(i)]; }

    // --- UI thread ---
    // The first entry whose path equals the path exactly, -1 for none.
    int Find(const CString& path) const;
    // Marks the entry holding the path as wanted, or gives the next entry in turn to
    // the path (not loaded, wanted; its old picture stays until replaced). Returns
    // the entry's index.
    int Request(const CString& path);
    // Every entry's path, flags and picture cleared; the turn is not reset.
    void Clear();
    // Before a paint: nothing is wanted until a cell asks again.
    void ClearWanted();

    // --- Loader thread ---
    // Passes 100 ms apart until stop is set.
    void RunLoader(const std::atomic<bool>& stop);
    // One pass from the last entry down to the first, stop tested before each;
    // returns how many thumbnails it published.
    int LoaderPass(const std::atomic<bool>& stop, CISImageEx& scratch);
    // Ends a loader's pause at once; call after setting its stop flag.
    void WakeLoader();

    // Waits until at least `count` thumbnails were published (or passes finished)
    // since the pool was made; false when `limit` passed first.
    bool WaitForPublished(unsigned long count, std::chrono::milliseconds limit);
    bool WaitForPasses(unsigned long count, std::chrono::milliseconds limit);
    unsigned long GetPublished() const { return m_nPublished.load(); }
    unsigned long GetPasses() const { return m_nPasses.load(); }
    unsigned long GetDecodes() const { return m_nDecodes.load(); }

    std::vector<std::unique_ptr<BrowserThumbEntry>> m_arrPool;
    // The next entry to reassign (UI thread only).
    int m_nPoolNext = 0;
    // The thumbnail box (written by the UI thread, read by the loader).
    std::atomic<int> m_nThumbW{100};
    std::atomic<int> m_nThumbH{100};
    // The window invalidated after each new thumbnail; null: none (set while the
    // window exists).
    std::atomic<HWND> m_hNotify{nullptr};
    // Runs on the loader after an entry was decoded and before the result is
    // offered to it (index of the entry); empty by default. Lets a test change the
    // entry at that very moment.
    std::function<void(int)> m_afterDecode;
    // The rest between two loader passes.
    int m_nPauseMs = 100;
    // A file that cannot be decoded gets a plain grey (128) picture of this size
    // instead of the failure picture (0 x 0: the failure picture).
    std::atomic<int> m_nPlainFailW{0};
    std::atomic<int> m_nPlainFailH{0};

private:
    // Waits up to ms milliseconds or until the loader is woken; returns at once when the
    // stop flag is set.
    void Pause(const std::atomic<bool>& stop, int ms);

    // The loader rests on this semaphore: a rest that ends by its time is the wait's one
    // system call, where a condition variable's mutex would take a second to wake nobody.
    sem_t m_rest;
    mutable std::mutex m_waitLock;
    std::condition_variable m_waitChanged;
    std::atomic<unsigned long> m_nPublished{0};
    std::atomic<unsigned long> m_nPasses{0};
    std::atomic<unsigned long> m_nDecodes{0};
};

// Decodes the file at path into out, no larger than boxW x boxH: JPEG files at the
// reduced DCT scale the box allows, camera-RAW files (and every file whose ending
// names no readable type) from their embedded preview, the rest fully, then reduced
// with nearest-neighbour sampling. A file that cannot be decoded gives the failure
// picture. stop (may be null) is tested while the file is read and between steps.
ThumbDecode DecodeThumbnail(const CString& path, int boxW, int boxH, CISImageEx& scratch, CISImageEx& out,
                            const std::atomic<bool>* stop);
// A w x h 24-bit picture filled 0x808080 with both diagonals and "File Corrupted".
// (MakePlainGreyPicture: the same grey without the marks.)
void MakePlainGreyPicture(CISImageEx& out, int w, int h);
void MakeFailurePicture(CISImageEx& out, int w, int h);
// The busy picture's tint of one channel byte; channel 0 red, 1 green, 2 blue:
// red x 5/13, green x 10/19, blue x 2/3, each + 16, at most 255.
BYTE TintBusyChannel(int channel, BYTE value);
// The busy picture: bitmap resource 287 as 24 bits, tinted channel by channel.
void MakeBusyPicture(CISImageEx& out);
