#pragma once
// One cached thumbnail of a thumbnail browser's pool.
//
// The UI thread assigns paths and asks for thumbnails; the loader thread decodes
// them. m_lock guards the path, the image and the generation between the two:
// the UI thread changes them only under it (and is the only thread that writes
// the path, so it may read the path without it), the loader copies the path and
// the generation under it, decodes without it, and publishes the thumbnail under
// it only when both are still what it decoded for. Every change of the path, and
// every clearing, moves the generation on, so a thumbnail decoded for an earlier
// assignment is never shown under a later one, even for the same path.

#include "imaging/ISImageEx.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <atomic>
#include <mutex>

class BrowserThumbEntry
{
public:
    BrowserThumbEntry() = default;
    BrowserThumbEntry(const BrowserThumbEntry&) = delete;
    BrowserThumbEntry& operator=(const BrowserThumbEntry&) = delete;

    // The path whose thumbnail the entry holds or is to hold; empty when unassigned.
    CString m_strPath;
    // The thumbnail (24 bits, at most the thumbnail box) or the failure picture.
    CISImageEx m_image;
    // 1 when m_image belongs to m_strPath.
    std::atomic<BYTE> m_bLoaded{0};
    // 1 when a cell showing m_strPath was drawn in the latest paint.
    std::atomic<BYTE> m_bWanted{0};

    mutable std::mutex m_lock;
    unsigned m_nGeneration = 0;
};
