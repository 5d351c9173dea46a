/*
 * Keeps a fixed set of thumbnail entries that the UI thread fills and a loader thread decodes.
 * Request hands out entries round-robin and marks them wanted, and each path change bumps the
 * entry's generation. RunLoader repeats LoaderPass, which copies path and generation under the
 * entry lock, decodes without it, and publishes only if both are unchanged, then invalidates the
 * notify window. Between passes the loader rests on a semaphore that WakeLoader posts. Published
 * and pass counts live under m_waitLock, so the two Wait functions can block until a target count
 * is reached.
 */
#include "browser/BrowserThumbPool.h"

#include "platform/imagelib/ImageLibFiles.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resource.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Pause length used whenever m_nPauseMs is not positive.
constexpr int kLoaderPauseMs = 100;
// Files up to this size are read into memory in slices between which a stop
// request is seen; larger ones are decoded from the file as they are.
constexpr uint64_t kCancellableReadLimit = uint64_t(256) << 20;
// Amount read per call; a stop request is checked between slices.
constexpr size_t kReadSlice = size_t(1) << 20;

// A null stop pointer means a stop can never be requested.
bool StopSet(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

// Reads the whole file; false when it cannot be read or a stop came first.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& data, const std::atomic<bool>* stop,
                   bool& cancelled)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Only regular files are read; directories and devices fail here.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok)
    {
        data.clear();
        // The size is only a hint; reading goes on until read returns 0, so a file that grows or
        // shrinks meanwhile is still read whole.
        data.reserve(static_cast<size_t>(st.st_size));
        std::vector<BYTE> slice(kReadSlice);
        for (;;)
        {
            // Checked before every slice, so a stop waits for at most one 1 MiB read.
            if (StopSet(stop))
            {
                cancelled = true;
                ok = false;
                break;
            }
            const ssize_t n = ::read(fd, slice.data(), slice.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            // Only the n bytes actually read are appended; a short read is normal.
            data.insert(data.end(), slice.begin(), slice.begin() + n);
        }
    }
    ::close(fd);
    // cancelled is only ever set, never cleared, so the caller must start it at false.
    return ok;
}

uint64_t FileSize(const std::string& path)
{
    struct stat st;
    // A failed stat gives 0, which sends the path to ReadWholeFile, whose open then fails.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Loads a file of a known type into image (its preview size already set).
int LoadKnownType(const CString& path, int type, CISImageEx& image, const std::atomic<bool>* stop,
                  bool& cancelled)
{
    const std::string utf8 = path.ToUtf8();
    // Files over 256 MiB are loaded straight from disk, and that load cannot see a stop request.
    if (FileSize(utf8) > kCancellableReadLimit)
        return image.Load(path, type, 0);
    std::vector<BYTE> data;
    if (!ReadWholeFile(utf8, data, stop, cancelled))
        return 5;
    // The memory source takes a UINT32 length, so larger buffers and empty ones are refused.
    if (data.empty() || data.size() > UINT32_MAX)
        return 5;
    HISSRC src = _is5_OpenMemorySource(data.data(), static_cast<UINT32>(data.size()));
    if (!src)
        return 5;
    const int code = image.ReadFromSource(src, type, 0);
    _is5_CloseSource(src);
    // An empty image always yields a nonzero code, even when the reader reported success.
    return image.IsEmpty() ? (code ? code : 5) : code;
}
} // namespace

// A negative size gives an empty pool; the semaphore starts at zero and is private to this
// process.
CBrowserThumbPool::CBrowserThumbPool(int size)
{
    m_arrPool.reserve(static_cast<size_t>(std::max(size, 0)));
    for (int i = 0; i < size; ++i)
        m_arrPool.push_back(std::make_unique<BrowserThumbEntry>());
    ::sem_init(&m_rest, 0, 0);
}

CBrowserThumbPool::~CBrowserThumbPool()
{
    ::sem_destroy(&m_rest);
}

// Linear search; an empty path matches the first unassigned entry.
int CBrowserThumbPool::Find(const CString& path) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_arrPool[static_cast<size_t>(i)]->m_strPath == path)
            return i;
    return -1;
}

// A known path keeps its entry and image. Otherwise the entry at m_nPoolNext is taken over whether
// or not it is wanted; with three entries and m_nPoolNext at 2, index 2 is used and the cursor
// wraps to 0.
int CBrowserThumbPool::Request(const CString& path)
{
    const int found = Find(path);
    if (found >= 0)
    {
        GetAt(found).m_bWanted = 1;
        return found;
    }
    if (GetSize() == 0)
        return -1;
    if (m_nPoolNext < 0 || m_nPoolNext >= GetSize())
        m_nPoolNext = 0;
    const int index = m_nPoolNext;
    BrowserThumbEntry& e = GetAt(index);
    {
        std::lock_guard<std::mutex> lock(e.m_lock);
        e.m_strPath = path;
        ++e.m_nGeneration;
        e.m_bLoaded = 0;
        e.m_bWanted = 1;
    }
    m_nPoolNext = index + 1 >= GetSize() ? 0 : index + 1;
    return index;
}

// Every generation moves on, so a decode running across a Clear is discarded.
void CBrowserThumbPool::Clear()
{
    for (auto& e : m_arrPool)
    {
        std::lock_guard<std::mutex> lock(e->m_lock);
        e->m_strPath.Empty();
        ++e->m_nGeneration;
        e->m_bLoaded = 0;
        e->m_bWanted = 0;
        e->m_image.Clear();
    }
}

// No lock is taken; the flag is atomic and the loader reads it under the entry lock only as a
// hint.
void CBrowserThumbPool::ClearWanted()
{
    for (auto& e : m_arrPool)
        e->m_bWanted = 0;
}

void CBrowserThumbPool::RunLoader(const std::atomic<bool>& stop)
{
    // One scratch image serves every decode of this run.
    CISImageEx scratch;
    // Wakes meant for an earlier run are dropped.
    while (::sem_trywait(&m_rest) == 0)
    {
    }
    while (!stop.load())
    {
        LoaderPass(stop, scratch);
        {
            std::lock_guard<std::mutex> lock(m_waitLock);
            // Counted under m_waitLock so a waiter cannot test its predicate and miss the notify.
            ++m_nPasses;
        }
        m_waitChanged.notify_all();
        // No pause once a stop is seen.
        if (stop.load())
            break;
        Pause(stop, m_nPauseMs > 0 ? m_nPauseMs : kLoaderPauseMs);
    }
}

int CBrowserThumbPool::LoaderPass(const std::atomic<bool>& stop, CISImageEx& scratch)
{
    int published = 0;
    // Entries are visited from the highest index down.
    for (int i = GetSize() - 1; i >= 0; --i)
    {
        if (stop.load())
            break;
        BrowserThumbEntry& e = GetAt(i);
        CString path;
        unsigned generation = 0;
        {
            std::lock_guard<std::mutex> lock(e.m_lock);
            // Unassigned, already loaded and unwanted entries are skipped.
            if (e.m_strPath.IsEmpty() || e.m_bLoaded.load() || !e.m_bWanted.load())
                continue;
            path = e.m_strPath;
            generation = e.m_nGeneration;
        }
        // Every decode attempt is counted, including ones that fail, are cancelled or are later
        // dropped.
        ++m_nDecodes;
        CISImageEx thumb;
        const ThumbDecode result =
            DecodeThumbnail(path, m_nThumbW.load(), m_nThumbH.load(), scratch, thumb, &stop);
        // A cancelled entry stays unloaded, so a later pass tries it again.
        if (result == ThumbDecode::Cancelled)
            break;
        // With a plain failure size set, the failure picture is replaced by plain grey at that
        // size.
        if (result == ThumbDecode::Failed && m_nPlainFailW.load() > 0 && m_nPlainFailH.load() > 0)
            MakePlainGreyPicture(thumb, m_nPlainFailW.load(), m_nPlainFailH.load());
        // Runs between decoding and publishing, with the entry index.
        if (m_afterDecode)
            m_afterDecode(i);
        bool taken = false;
        {
            std::lock_guard<std::mutex> lock(e.m_lock);
            // The entry may have been given to another path (or to the same path
            // again) while this one was decoded: such a thumbnail is dropped.
            if (e.m_nGeneration == generation && e.m_strPath == path)
            {
                e.m_image.TakeFrom(&thumb);
                e.m_bLoaded = 1;
                taken = true;
            }
        }
        if (!taken)
            continue;
        ++published;
        {
            std::lock_guard<std::mutex> lock(m_waitLock);
            ++m_nPublished;
        }
        m_waitChanged.notify_all();
        // Once stop is set, the window is no longer invalidated.
        if (!stop.load())
            if (HWND target = m_hNotify.load())
                ::InvalidateRect(target, nullptr, FALSE);
    }
    return published;
}

// The deadline is absolute; for example a start at 5.95 s plus 100 ms gives tv_nsec 1.05e9,
// normalised to 6 s and 0.05e9.
void CBrowserThumbPool::Pause(const std::atomic<bool>& stop, int ms)
{
    timespec until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L)
    {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000L;
    }
    // A wake posted before the rest began is counted by the semaphore, so none is lost.
    while (!stop.load())
    {
        // Returns on a post, on a timeout or on any error but EINTR. A stop does not post, so a
        // resting loader sees it only at the deadline or on a WakeLoader.
        if (::sem_clockwait(&m_rest, CLOCK_MONOTONIC, &until) == 0 || errno != EINTR)
            return;
    }
}

// A post made while the loader is not resting ends the next Pause at once; RunLoader drops
// leftovers when it starts.
void CBrowserThumbPool::WakeLoader()
{
    ::sem_post(&m_rest);
}

// False when the limit passes before the published count reaches count.
bool CBrowserThumbPool::WaitForPublished(unsigned long count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    return m_waitChanged.wait_for(lock, limit, [&] { return m_nPublished.load() >= count; });
}

bool CBrowserThumbPool::WaitForPasses(unsigned long count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    return m_waitChanged.wait_for(lock, limit, [&] { return m_nPasses.load() >= count; });
}

namespace
{
ThumbDecode DecodeInto(const CString& path, int boxW, int boxH, CISImageEx& scratch, CISImageEx& out,
                       const std::atomic<bool>* stop)
{
    // A box of at least 1x1 keeps the divisions below away from zero.
    boxW = std::max(boxW, 1);
    boxH = std::max(boxH, 1);
    const int dot = path.ReverseFind(u'.');
    // The extension includes the dot; a path without one gives an empty extension.
    const CString ext = dot >= 0 ? path.Mid(dot) : CString();
    scratch.Clear();
    scratch.SetPreviewSize(boxW, boxH);
    const int type = CISImageEx::FileTypeFromExtension(ext);
    bool cancelled = false;
    int code;
    if (type == IMAGEFILE_AUTO)
        code = CISImageEx::LoadRawThumbnail(&scratch, path);
    else
        code = LoadKnownType(path, type, scratch, stop, cancelled);
    // A stop seen after a successful load still counts as cancelled.
    if (cancelled || StopSet(stop))
        return ThumbDecode::Cancelled;
    const int w = scratch.m_nWidth, h = scratch.m_nHeight;
    if (code != 0 || scratch.IsEmpty() || w <= 0 || h <= 0)
    {
        MakeFailurePicture(out, boxW, boxH);
        return ThumbDecode::Failed;
    }
    int made;
    // Only images larger than the box shrink, keeping their aspect: 4000x3000 into 160x120 gives s
    // = 25 and 160x120, and 1000x200 gives s = 6.25 and 160x32. Smaller images are copied
    // unscaled.
    if (w > boxW || h > boxH)
    {
        const float s = std::max(static_cast<float>(w) / boxW, static_cast<float>(h) / boxH);
        const SIZE size{std::max(1, static_cast<int>(w / s)), std::max(1, static_cast<int>(h / s))};
        made = out.CreateResized(&size, &scratch, 18);
    }
    else
        made = out.CopyFrom(&scratch);
    if (made != 0 || out.IsEmpty())
    {
        MakeFailurePicture(out, boxW, boxH);
        return ThumbDecode::Failed;
    }
    return ThumbDecode::Decoded;
}
} // namespace

ThumbDecode DecodeThumbnail(const CString& path, int boxW, int boxH, CISImageEx& scratch, CISImageEx& out,
                            const std::atomic<bool>* stop)
{
    // Nothing a file does may end the loader: whatever is thrown while it is read (memory
    // that ran out, above all) makes it a file that cannot be shown.
    try
    {
        return DecodeInto(path, boxW, boxH, scratch, out, stop);
    }
    catch (...)
    {
    }
    // After a throw, both images are cleared before a stop is checked or a failure picture is
    // tried.
    scratch.Clear();
    out.Clear();
    if (StopSet(stop))
        return ThumbDecode::Cancelled;
    try
    {
        // The failure picture can itself throw; if it does, out is left empty.
        MakeFailurePicture(out, std::max(boxW, 1), std::max(boxH, 1));
    }
    catch (...)
    {
        out.Clear();
    }
    return ThumbDecode::Failed;
}

void MakeFailurePicture(CISImageEx& out, int w, int h)
{
    out.Clear();
    // If Create fails, out stays empty.
    if (out.Create(std::max(w, 1), std::max(h, 1), 24) != 0)
        return;
    // The size is read back from the created image.
    w = out.m_nWidth;
    h = out.m_nHeight;
    out.FillColor(0x808080);
    const UINT row = static_cast<UINT>(out.GetRowBytes());
    _is5_DrawLineOnImage(out.GetBits(), UINT(w), UINT(h), 3, row, 0x0000FF, POINT{0, 0}, POINT{w, h}, 0);
    _is5_DrawLineOnImage(out.GetBits(), UINT(w), UINT(h), 3, row, 0x0000FF, POINT{w, 0}, POINT{0, h}, 0);
    out.DrawText(u"File Corrupted", "Arial", 12, 10, 0, 0xFFFFFF);
}

void MakePlainGreyPicture(CISImageEx& out, int w, int h)
{
    out.Clear();
    if (out.Create(std::max(w, 1), std::max(h, 1), 24) == 0)
        out.FillColor(0x808080);
}

BYTE TintBusyChannel(int channel, BYTE value)
{
    // The quotients 2.6, 1.9 and 1.5 as exact fractions, so that no value lands a
    // unit low through the rounding of a decimal divisor.
    static constexpr int kNum[3] = {5, 10, 2};
    static constexpr int kDen[3] = {13, 19, 3};
    const int c = std::clamp(channel, 0, 2);
    // The channel is clamped to 0..2. For example, channel 0 at 130 gives 130*5/13 + 16 = 66, and
    // channel 1 at 255 gives 255*10/19 + 16 = 150.
    return static_cast<BYTE>(std::min(255, value * kNum[c] / kDen[c] + 16));
}

void MakeBusyPicture(CISImageEx& out)
{
    out.Clear();
    HBITMAP bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(287));
    if (!bitmap)
        return;
    const int made = out.FromHBITMAP(bitmap);
    ::DeleteObject(bitmap);
    // Only 24-bit images are tinted, matching the three bytes per pixel in the loop; anything else
    // leaves out empty.
    if (made != 0 || out.IsEmpty() || out.m_nBpp != 24)
    {
        out.Clear();
        return;
    }
    const int row = out.GetRowBytes();
    BYTE* bits = out.GetBits();
    for (int y = 0; y < out.m_nHeight; ++y)
        for (int x = 0; x < out.m_nWidth; ++x)
        {
            // Rows advance by GetRowBytes, so any row padding is skipped.
            BYTE* p = bits + static_cast<size_t>(y) * row + 3 * x;
            for (int c = 0; c < 3; ++c)
                p[c] = TintBusyChannel(c, p[c]);
        }
}
