// Docking layouts and their stored form:
//
//   "GFDL", version (u16), pane count (u16), then per pane: id (u32), state (u8),
//   side (u8), width, height (i32), neighbour (u32), group order (i32), floating
//   rectangle (4 x i32); little-endian, nothing after the last pane.

#include "platform/toolkit/DockingPaneLayout.h"

#include "platform/files/Profile.h"
#include "platform/toolkit/DockingPaneManager.h"

#include <cstring>

namespace
{
constexpr char kLayoutMagic[4] = {'G', 'F', 'D', 'L'};
constexpr uint16_t kLayoutVersion = 1;
constexpr char16_t kLayoutEntry[] = u"DockingLayout";
// Upper bound for stored widths, heights and group orders: SetBytes rejects any entry at or above
// it, so a damaged layout cannot give a pane a huge size or an order near the int limit when
// SetLayout later adds one to it.
constexpr int kLargest = 1 << 20; // no pane is a million pixels wide

// Appends the low `bytes` bytes of v, least significant first; negative ints are cast to uint32_t
// first, so they are stored in two's complement and I32 turns them back into the same values.
void PutU(std::vector<BYTE>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Cursor over a byte buffer. U(n) reads n little-endian bytes; a read past the end returns 0 and
// clears ok, which stays cleared, so the caller can read a whole entry and check ok once
// afterwards.
struct LayoutReader
{
    const std::vector<BYTE>& bytes;
    size_t at = 0;
    bool ok = true;
    uint32_t U(int n)
    {
        if (at + static_cast<size_t>(n) > bytes.size())
        {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
        at += static_cast<size_t>(n);
        return v;
    }
    int I32() { return static_cast<int>(U(4)); }
};
} // namespace

std::vector<BYTE> CDockingPaneLayout::GetBytes() const
{
    std::vector<BYTE> out(kLayoutMagic, kLayoutMagic + 4);
    PutU(out, kLayoutVersion, 2);
    PutU(out, static_cast<uint32_t>(m_entries.size()), 2);
    for (const Entry& e : m_entries)
    {
        PutU(out, e.id, 4);
        PutU(out, static_cast<uint32_t>(e.state), 1);
        PutU(out, static_cast<uint32_t>(e.direction), 1);
        PutU(out, static_cast<uint32_t>(e.cx), 4);
        PutU(out, static_cast<uint32_t>(e.cy), 4);
        PutU(out, e.neighbour, 4);
        PutU(out, static_cast<uint32_t>(e.order), 4);
        PutU(out, static_cast<uint32_t>(e.floatRect.left), 4);
        PutU(out, static_cast<uint32_t>(e.floatRect.top), 4);
        PutU(out, static_cast<uint32_t>(e.floatRect.right), 4);
        PutU(out, static_cast<uint32_t>(e.floatRect.bottom), 4);
    }
    return out;
}

BOOL CDockingPaneLayout::SetBytes(const std::vector<BYTE>& bytes)
{
    std::vector<Entry> entries;
    // Eight bytes is the header alone (tag, version, count), which is exactly what a layout with
    // no panes stores.
    bool ok = bytes.size() >= 8 && std::memcmp(bytes.data(), kLayoutMagic, 4) == 0;
    if (ok)
    {
        // Reading starts after the four-byte tag that was just compared.
        LayoutReader in{bytes, 4};
        ok = in.U(2) == kLayoutVersion;
        const uint32_t count = in.U(2);
        // Stops at the first entry that fails its checks or runs past the end; that entry is still
        // pushed, but ok stays false, so the whole list is dropped below.
        for (uint32_t i = 0; ok && in.ok && i < count; ++i)
        {
            Entry e;
            e.id = in.U(4);
            const uint32_t state = in.U(1);
            const uint32_t side = in.U(1);
            e.cx = in.I32();
            e.cy = in.I32();
            e.neighbour = in.U(4);
            e.order = in.I32();
            e.floatRect = RECT{in.I32(), in.I32(), in.I32(), in.I32()};
            // Each entry takes 38 bytes (4+1+1+4+4+4+4+16), so a layout with one pane is 46 bytes
            // long.
            ok = state <= xtpPaneStateClosed && side <= xtpPaneDockBottom && e.cx >= 0 && e.cy >= 0 &&
                 e.cx < kLargest && e.cy < kLargest && e.order >= 0 && e.order < kLargest;
            e.state = static_cast<DockingPaneState>(state);
            e.direction = static_cast<XTPDockingPaneDirection>(side);
            entries.push_back(e);
        }
        // Bytes left over after the last entry also reject the layout, so a count that is too
        // small fails just as a count that is too large does.
        ok = ok && in.ok && in.at == bytes.size();
    }
    if (!ok)
    {
        // Not a layout of ours (damaged, cut short, another format): the default arrangement.
        if (m_manager)
            m_manager->GetDefaultLayout(this);
        else
            m_entries.clear();
        m_isDefault = TRUE;
        return FALSE;
    }
    m_entries = std::move(entries);
    m_isDefault = FALSE;
    return TRUE;
}

BOOL CDockingPaneLayout::Load(LPCTSTR name)
{
    std::vector<BYTE> bytes;
    if (!name || !gf::GetProfileStore().GetBinary(name, kLayoutEntry, bytes))
        return FALSE;
    // The result of SetBytes is not passed on: a stored layout that cannot be read still returns
    // TRUE, and only IsDefault() tells it apart from one that loaded.
    SetBytes(bytes);
    return TRUE;
}

void CDockingPaneLayout::Save(LPCTSTR name) const
{
    if (!name)
        return;
    const std::vector<BYTE> bytes = GetBytes();
    WriteProfileBinary(name, kLayoutEntry, bytes.data(), static_cast<UINT>(bytes.size()));
}
