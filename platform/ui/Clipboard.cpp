// The clipboard.

#include "platform/ui/Clipboard.h"

#include "platform/base/String.h"
#include "platform/ui/Window.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace
{
// A DIB on the clipboard is at most this big (a 16k × 16k 32-bit picture).
constexpr size_t kMaxDib = size_t(1) << 30;

struct Block
{
    HGLOBAL handle = nullptr;
    size_t size = 0;
};

struct Store
{
    std::mutex mutex;
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::map<UINT, Block> blocks;
    gf::ui::TextClipboardBridge bridge;
    bool takenElsewhere = false; // released at the close of the current opener
    gf::ui::PictureClipboardBridge pictures;
    // The program's DIB is offered to other programs.
    bool pictureShared = false;
    // Another program's picture and text, read while the clipboard is open.
    Block desktopPicture;
    std::map<UINT, Block> desktopText;
    // A read of another program's data since the opening was not answered.
    bool unanswered = false;
};

Store& TheStore()
{
    static Store* s = new Store;
    return *s;
}

// What was read from another program is kept for the opening that read it only.
void ReleaseDesktopData(Store& s)
{
    GlobalFree(s.desktopPicture.handle);
    s.desktopPicture = Block{};
    for (auto& [format, block] : s.desktopText)
        GlobalFree(block.handle);
    s.desktopText.clear();
}

void Release(Store& s)
{
    for (auto& [format, block] : s.blocks)
        GlobalFree(block.handle);
    s.blocks.clear();
    ReleaseDesktopData(s);
}

// Another program took the desktop's clipboard. The picture the program offers is
// served by a window of its own, whose loss is told apart (PictureClipboardTaken): the
// desktop also reports the program's own offer of a picture as a change of owner.
void ReleaseTakenElsewhere(Store& s)
{
    Block kept;
    if (auto it = s.blocks.find(CF_DIB); s.pictureShared && it != s.blocks.end())
    {
        kept = it->second;
        s.blocks.erase(it);
    }
    Release(s);
    if (kept.handle)
        s.blocks[CF_DIB] = kept;
    else
        s.owner = nullptr;
}

Block Copy(const void* bytes, size_t size)
{
    Block b{GlobalAlloc(GMEM_FIXED, size), size};
    if (b.handle)
        std::memcpy(b.handle, bytes, size);
    return b;
}

std::u16string UnicodeOf(const Block& b)
{
    const auto* p = static_cast<const char16_t*>(b.handle);
    size_t n = 0;
    while (n < b.size / 2 && p[n])
        ++n;
    return std::u16string(p, n);
}

std::string NarrowOf(const Block& b)
{
    const auto* p = static_cast<const char*>(b.handle);
    return std::string(p, strnlen(p, b.size));
}

Block FromUnicode(const std::u16string& text)
{
    return Copy(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

Block FromNarrow(const std::string& text)
{
    return Copy(text.c_str(), text.size() + 1);
}

// The program's own text in the store; false when there is none.
bool OwnText(Store& s, std::u16string* text)
{
    if (auto it = s.blocks.find(CF_UNICODETEXT); it != s.blocks.end())
        *text = UnicodeOf(it->second);
    else if (auto narrow = s.blocks.find(CF_TEXT); narrow != s.blocks.end())
        *text = gf::Utf8ToUtf16(NarrowOf(narrow->second));
    else
        return false;
    return true;
}

Block TextBlock(UINT format, const std::u16string& text)
{
    return format == CF_UNICODETEXT ? FromUnicode(text) : FromNarrow(gf::Utf16ToUtf8(text));
}

bool IsText(UINT format)
{
    return format == CF_TEXT || format == CF_UNICODETEXT;
}
} // namespace

namespace gf::ui
{
size_t PackedDibSize(const void* dib, size_t maxBytes)
{
    if (!dib || maxBytes < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biPlanes != 1)
        return 0;
    const uint64_t bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return 0;
    uint64_t colours = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? (uint64_t(1) << bits) : 0);
    if (colours > 256)
        return 0;
    if (h.biCompression == BI_BITFIELDS)
        colours += 3;
    else if (h.biCompression != BI_RGB)
        return 0;
    const uint64_t height = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    const uint64_t stride = ((uint64_t(h.biWidth) * bits + 31) / 32) * 4;
    if (height > kMaxDib || stride > kMaxDib)
        return 0;
    const uint64_t total = h.biSize + colours * 4 + stride * height;
    return total <= maxBytes ? static_cast<size_t>(total) : 0;
}

void SetTextClipboardBridge(TextClipboardBridge bridge)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bridge = std::move(bridge);
}

void ClipboardTakenElsewhere()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Blocks handed out to an opener stay valid until it closes the clipboard.
    if (s.open)
    {
        s.takenElsewhere = true;
        return;
    }
    ReleaseTakenElsewhere(s);
}

void SetPictureClipboardBridge(PictureClipboardBridge bridge)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pictures = std::move(bridge);
    s.pictureShared = false;
}

void ClipboardOwnerDidNotAnswer()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.unanswered = true;
}

bool ClipboardOwnerAnswered()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.unanswered;
}

void PictureClipboardTaken()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.pictureShared)
        return;
    s.pictureShared = false;
    if (auto it = s.blocks.find(CF_DIB); it != s.blocks.end())
    {
        GlobalFree(it->second.handle);
        s.blocks.erase(it);
    }
}
} // namespace gf::ui

BOOL OpenClipboard(HWND owner)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open && s.opener != owner)
        return FALSE;
    if (!s.open)
        s.unanswered = false;
    s.open = true;
    s.opener = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open)
        return FALSE;
    s.open = false;
    s.opener = nullptr;
    if (std::exchange(s.takenElsewhere, false))
        ReleaseTakenElsewhere(s);
    // Another program's picture and text are read again at the next opening: they may
    // have changed, or another program may hold the clipboard by then.
    ReleaseDesktopData(s);
    return TRUE;
}

BOOL EmptyClipboard()
{
    Store& s = TheStore();
    std::function<bool(const void*, size_t)> withdraw;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open)
            return FALSE;
        Release(s);
        s.owner = s.opener;
        s.takenElsewhere = false;
        if (s.pictureShared)
            withdraw = s.pictures.set;
        s.pictureShared = false;
    }
    // Other programs no longer see the program's picture either.
    if (withdraw)
        withdraw(nullptr, 0);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Store& s = TheStore();
    std::function<bool(const std::u16string&)> share;
    std::u16string shared;
    std::function<bool(const void*, size_t)> offer;
    size_t dibSize = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open || !data)
            return nullptr;
        size_t size = 0;
        if (format == CF_DIB)
            size = gf::ui::PackedDibSize(data, kMaxDib);
        else if (format == CF_TEXT)
            size = std::strlen(static_cast<const char*>(data)) + 1;
        else if (format == CF_UNICODETEXT)
            size = (std::char_traits<char16_t>::length(static_cast<const char16_t*>(data)) + 1) * 2;
        else
            return nullptr;
        if (size == 0)
            return nullptr;
        if (auto it = s.blocks.find(format); it != s.blocks.end())
            GlobalFree(it->second.handle);
        s.blocks[format] = Block{data, size};
        if (format == CF_DIB && s.pictures.set)
        {
            offer = s.pictures.set;
            dibSize = size;
        }
        // The other text form is made again from this one when asked for.
        if (IsText(format))
        {
            const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
            if (auto it = s.blocks.find(other); it != s.blocks.end())
            {
                GlobalFree(it->second.handle);
                s.blocks.erase(it);
            }
            share = s.bridge.set;
            OwnText(s, &shared);
        }
    }
    if (share)
        share(shared);
    // The block stays the clipboard's while it is offered: the offer takes a copy.
    if (offer && offer(data, dibSize))
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.blocks.find(CF_DIB);
        s.pictureShared = it != s.blocks.end() && it->second.handle == data;
    }
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    Store& s = TheStore();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.open)
        return nullptr;
    if (auto it = s.blocks.find(format); it != s.blocks.end())
        return it->second.handle;
    if (format == CF_DIB)
    {
        if (s.desktopPicture.handle || !s.pictures.get)
            return s.desktopPicture.handle;
        // Reading waits for the other program: the store stays free meanwhile.
        const std::function<HGLOBAL()> get = s.pictures.get;
        lock.unlock();
        HGLOBAL picture = get();
        lock.lock();
        if (!s.open)
        {
            GlobalFree(picture);
            return nullptr;
        }
        if (auto it = s.blocks.find(CF_DIB); it != s.blocks.end())
        {
            GlobalFree(picture); // the program put its own meanwhile
            return it->second.handle;
        }
        ReleaseDesktopData(s);
        s.desktopPicture = Block{picture, 0};
        return picture;
    }
    if (!IsText(format))
        return nullptr;
    std::u16string text;
    if (OwnText(s, &text))
    {
        const Block made = TextBlock(format, text);
        if (!made.handle)
            return nullptr;
        s.blocks[format] = made;
        return made.handle;
    }
    if (!s.blocks.empty() || !s.bridge.get)
        return nullptr;
    // Another program's text, for this opening.
    if (auto it = s.desktopText.find(format); it != s.desktopText.end())
        return it->second.handle;
    if (auto it = s.desktopText.find(format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT); it != s.desktopText.end())
        text = format == CF_TEXT ? UnicodeOf(it->second) : gf::Utf8ToUtf16(NarrowOf(it->second));
    else
    {
        // Reading waits for the other program: the store stays free meanwhile.
        const std::function<std::u16string()> get = s.bridge.get;
        lock.unlock();
        text = get();
        lock.lock();
        if (!s.open)
            return nullptr;
        if (s.blocks.count(format))
            return s.blocks[format].handle; // the program put its own meanwhile
        if (!s.blocks.empty())
            return nullptr;
    }
    if (text.empty())
        return nullptr;
    const Block made = TextBlock(format, text);
    if (!made.handle)
        return nullptr;
    if (auto it = s.desktopText.find(format); it != s.desktopText.end())
        GlobalFree(it->second.handle);
    s.desktopText[format] = made;
    return made.handle;
}

// Answered from the store, or by the bridges from what another program announced:
// never by reading another program's data, and never holding the store meanwhile.
BOOL IsClipboardFormatAvailable(UINT format)
{
    Store& s = TheStore();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.blocks.count(format))
        return TRUE;
    if (format == CF_DIB)
    {
        if (s.desktopPicture.handle)
            return TRUE;
        const std::function<bool()> available = s.pictures.available;
        lock.unlock();
        return available && available();
    }
    if (!IsText(format))
        return FALSE;
    if (s.blocks.count(CF_TEXT) || s.blocks.count(CF_UNICODETEXT))
        return TRUE;
    if (!s.blocks.empty())
        return FALSE;
    const std::function<bool()> available = s.bridge.available;
    lock.unlock();
    return available && available();
}

HWND GetClipboardOwner()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    return IsWindow(s.owner) ? s.owner : nullptr;
}
