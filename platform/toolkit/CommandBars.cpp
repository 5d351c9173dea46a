// A frame's command bars, the menu bar's keys, the saved bar state and the current paint manager.

#include "platform/toolkit/CommandBars.h"

#include "platform/files/Profile.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/ui/ControlBar.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/FrameworkIds.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"

#include <algorithm>
#include <cstring>

namespace
{
std::unique_ptr<CPaintManager>& CurrentPaintManager()
{
    static std::unique_ptr<CPaintManager> manager;
    return manager;
}

std::vector<CCommandBar*>& LiveBars()
{
    static std::vector<CCommandBar*> bars;
    return bars;
}

// A dialog between the window and the frame (a docked pane's): its controls' underlined
// letters come before the menu's.
bool InsideDialog(HWND frame, HWND hwnd)
{
    // Walks up the parent chain from the message's window and stops at the frame or at a window
    // with no parent. Only windows that have a permanent CWnd object which is a CDialog count. For
    // example, an edit field inside a docked pane's dialog gives true, while an edit field placed
    // directly in the frame gives false.
    for (HWND h = hwnd; h && h != frame; h = ::GetParent(h))
        if (dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h)))
            return true;
    return false;
}

// The first four bytes of every saved state; SetState rejects any buffer that does not start with
// them.
constexpr char kStateMagic[4] = {'G', 'F', 'C', 'B'};
// Stored right after the magic; SetState accepts only this exact value, so a saved state with any
// other version number is ignored as a whole.
constexpr uint16_t kStateVersion = 1;

// Little-endian order: 0x1234 appends 0x34 and then 0x12, which is the order Reader::U16 reads
// back.
void Put16(std::vector<BYTE>& out, uint16_t v)
{
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>(v >> 8));
}

// Reads bytes in order; a read past the end fails the whole read.
struct Reader
{
    // A reference to the caller's buffer, so a Reader must not outlive the vector it reads.
    const std::vector<BYTE>& bytes;
    size_t at = 0;
    // Once a read runs past the end this stays false and every later read returns 0, so the caller
    // only needs to check it once, at the end.
    bool ok = true;
    uint16_t U16()
    {
        // With an 8-byte buffer, a read at 6 takes bytes 6 and 7, while a read at 7 fails.
        if (at + 2 > bytes.size())
        {
            ok = false;
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return v;
    }
    BYTE U8()
    {
        if (at + 1 > bytes.size())
        {
            ok = false;
            return 0;
        }
        return bytes[at++];
    }
};
} // namespace

namespace
{
// Handed to the menu code as its icon painter: it draws the image manager's image for a command id
// on the current menu face colour. It returns whether the image manager's Draw reported success.
bool DrawMenuIcon(UINT id, HDC dc, int x, int y, bool enabled)
{
    return CImageManager::Instance().Draw(id, dc, x, y, enabled, gf::ui::GetMenuLook().face) != FALSE;
}
} // namespace

// The painter is a process-wide setting, so every CCommandBars object installs the same function
// again.
CCommandBars::CCommandBars(CWnd* frame) : m_frame(frame)
{
    // Pop-up menus show the icons the image manager knows.
    gf::ui::SetMenuIconPainter(&DrawMenuIcon);
}

CCommandBars::~CCommandBars() = default;

// Creates the plain manager on first request, so callers never get null.
CPaintManager* CCommandBars::GetPaintManager()
{
    auto& pm = CurrentPaintManager();
    if (!pm)
        pm = std::make_unique<CPaintManager>();
    return pm.get();
}

// A null argument keeps the current manager; otherwise reset deletes the previous one and the new
// one is owned until it is replaced.
void CCommandBars::SetPaintManager(CPaintManager* manager)
{
    if (!manager)
        return;
    CurrentPaintManager().reset(manager);
    RedrawCommandBars();
}

void CCommandBars::RedrawCommandBars()
{
    // The pop-up colours are copied into the menu look first, so pop-up menus and DrawMenuIcon see
    // the new colours before the bars lay out again.
    const PopupLook look = GetPaintManager()->GetPopupLook();
    gf::ui::SetMenuLook(gf::ui::MenuLook{look.face, look.frame, look.iconColumn, look.highlight, look.text,
                                         look.highlightText, look.disabledText, look.separator});
    // Bars that have no window yet are skipped. Each live bar is sent its current client size as
    // WM_SIZE, so whatever it does on resize runs again under the new look.
    for (CCommandBar* bar : LiveBars())
        if (bar->GetSafeHwnd())
        {
            RECT r;
            bar->GetClientRect(&r);
            bar->SendMessage(WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
        }
}

void CCommandBars::RegisterBar(CCommandBar* bar)
{
    LiveBars().push_back(bar);
}

void CCommandBars::UnregisterBar(CCommandBar* bar)
{
    // Removes every copy of the pointer; a pointer that was never registered is a no-op. A bar
    // must unregister before it is destroyed, or RedrawCommandBars would use a dangling pointer.
    std::erase(LiveBars(), bar);
}

// The new bar replaces any earlier menu bar only when both creation and loading succeed. On
// failure the unique_ptr destroys the half-built bar and any previous menu bar stays.
CMenuBar* CCommandBars::SetMenu(LPCTSTR title, UINT menuId)
{
    auto bar = std::make_unique<CMenuBar>();
    if (!bar->CreateBar(m_frame, AFX_IDW_CONTROLBAR_FIRST + 0x59, title, xtpBarTop, m_frame) ||
        !bar->LoadMenu(menuId))
        return nullptr;
    m_menuBar = std::move(bar);
    return m_menuBar.get();
}

CToolBar* CCommandBars::Add(LPCTSTR title, BarPosition position)
{
    auto bar = std::make_unique<CToolBar>();
    // The id is a fixed base plus the number of toolbars that already exist: the third toolbar
    // gets the base plus 2. A failed creation is never stored, so the next bar reuses its id.
    const UINT id = AFX_IDW_CONTROLBAR_FIRST + 0x60 + static_cast<UINT>(m_toolBars.size());
    if (!bar->CreateBar(m_frame, id, title, position, m_frame))
        return nullptr;
    m_toolBars.push_back(std::move(bar));
    return m_toolBars.back().get();
}

CToolBar* CCommandBars::GetAt(int index) const
{
    // A negative or too large index gives null instead of reading out of range.
    return index >= 0 && index < GetCount() ? m_toolBars[static_cast<size_t>(index)].get() : nullptr;
}

CToolBar* CCommandBars::FindToolBar(UINT barId) const
{
    // Matches either the resource id or the bar id; the first match in the order the bars were
    // added wins.
    for (const auto& b : m_toolBars)
        if (b->GetResourceID() == barId || b->GetBarID() == barId)
            return b.get();
    return nullptr;
}

BOOL CCommandBars::PreTranslateMessage(MSG* msg)
{
    CMenuBar* bar = m_menuBar.get();
    if (!bar || !bar->GetSafeHwnd() || !m_frame)
        return FALSE;
    HWND frame = m_frame->GetSafeHwnd();
    // Only messages for the frame or its descendants are handled; keys in other top-level windows
    // are left alone.
    if (msg->hwnd != frame && !::IsChild(frame, msg->hwnd))
        return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    switch (msg->message)
    {
    case WM_SYSKEYDOWN:
        // Shift+F10 asks the focused window for its context menu.
        if (vk == VK_F10 && ::GetKeyState(VK_SHIFT) < 0)
            return FALSE;
        if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F10)
        {
            // Bit 30 of lParam is set on auto-repeat, so a held Alt clears the flag on its first
            // repeat. Only a quick press and release can then enter keyboard mode. Pressing Alt
            // while already in keyboard mode leaves that mode, and its release does not re-enter
            // it, so Alt toggles the mode.
            m_altAlone = !(msg->lParam & 0x40000000); // not a repeat
            if (bar->IsKeyboardMode())
                m_altAlone = false, bar->SetKeyboardMode(FALSE);
            // Eating Alt and F10 keeps the frame's default handling from ever seeing them.
            return TRUE;
        }
        m_altAlone = false;
        // In a dialog the letter goes its way as a character: a control of the dialog
        // that underlines it takes it, and what none takes comes back as the key menu.
        if (InsideDialog(frame, msg->hwnd))
            return FALSE;
        // For letter keys the virtual-key code equals the upper-case letter, so it can serve as
        // the mnemonic character.
        if (int i = bar->FindMnemonic(static_cast<TCHAR>(vk)); i >= 0)
        {
            bar->TrackPopup(i, 1);
            return TRUE;
        }
        // An unmatched Alt+letter goes on through normal translation.
        return FALSE;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // Releasing Alt or F10 enters keyboard mode only if nothing has interrupted since the
        // press; the key-up is eaten either way.
        if ((vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F10) && m_altAlone)
        {
            m_altAlone = false;
            bar->SetKeyboardMode(TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_KEYDOWN:
        m_altAlone = false;
        // The bar decides whether keyboard mode uses the key; TRUE stops the key from going any
        // further.
        return bar->OnModeKey(vk);
    case WM_CHAR:
    case WM_SYSCHAR:
        // The character of a key the bar used, or of Alt+letter (but in a dialog, above).
        return bar->IsKeyboardMode() || (msg->message == WM_SYSCHAR && !InsideDialog(frame, msg->hwnd));
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Alt held through a click (a drag with Alt) is no Alt alone.
        m_altAlone = false;
        // A click anywhere except on the menu bar leaves keyboard mode. FALSE lets the click still
        // reach its window.
        if (bar->IsKeyboardMode() && msg->hwnd != bar->GetSafeHwnd())
            bar->SetKeyboardMode(FALSE);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CCommandBars::OnKeyMenu(TCHAR letter)
{
    CMenuBar* bar = m_menuBar.get();
    if (!bar || !bar->GetSafeHwnd())
        return FALSE;
    // The letter comes from the SC_KEYMENU lParam; 0 means no letter came with it.
    if (!letter)
    {
        bar->SetKeyboardMode(TRUE);
        return TRUE;
    }
    const int i = bar->FindMnemonic(letter);
    // FALSE makes WindowProc pass the message on to CFrameWnd's default handling.
    if (i < 0)
        return FALSE;
    bar->TrackPopup(i, 1);
    return TRUE;
}

void CCommandBars::OnFrameDeactivated()
{
    m_altAlone = false;
    // The window is checked before SetKeyboardMode is called, because a bar whose creation failed
    // has no window.
    if (CMenuBar* bar = m_menuBar.get(); bar && bar->GetSafeHwnd() && bar->IsKeyboardMode())
        bar->SetKeyboardMode(FALSE);
}

std::vector<BYTE> CCommandBars::GetState() const
{
    // Layout: magic (4 bytes), version (u16), toolbar count (u16), then for each toolbar its title
    // length (u16), each title unit (u16), a visible byte and a position byte. One visible toolbar
    // titled "Edit" takes 4+2+2+2+8+1+1 = 20 bytes. The menu bar is not saved.
    std::vector<BYTE> out(kStateMagic, kStateMagic + 4);
    Put16(out, kStateVersion);
    Put16(out, static_cast<uint16_t>(m_toolBars.size()));
    for (const auto& b : m_toolBars)
    {
        const CString title = b->GetTitle();
        // Lengths and counts are stored as 16 bits, so anything above 65535 wraps.
        Put16(out, static_cast<uint16_t>(title.GetLength()));
        for (int i = 0; i < title.GetLength(); ++i)
            Put16(out, static_cast<uint16_t>(title[i]));
        // The visibility saved is the window's style at the moment of saving.
        out.push_back(b->IsWindowVisible() ? 1 : 0);
        out.push_back(static_cast<BYTE>(b->GetPosition()));
    }
    return out;
}

BOOL CCommandBars::SetState(const std::vector<BYTE>& bytes)
{
    // Eight bytes is the smallest valid state: magic, version and a count of zero.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kStateMagic, 4) != 0)
        return FALSE;
    // Reading starts right after the magic that memcmp already checked.
    Reader in{bytes, 4};
    if (in.U16() != kStateVersion)
        return FALSE;
    struct Entry
    {
        std::u16string title;
        bool visible;
        BarPosition position;
    };
    // The entry count comes from the data itself. If the count promises more than the buffer
    // holds, the later reads fail through ok.
    std::vector<Entry> entries(in.U16());
    for (Entry& e : entries)
    {
        const uint16_t n = in.U16();
        // Stops reading a title as soon as the reader fails, so a large stored length on a short
        // buffer ends early.
        for (uint16_t i = 0; i < n && in.ok; ++i)
            e.title.push_back(static_cast<char16_t>(in.U16()));
        e.visible = in.U8() != 0;
        const BYTE pos = in.U8();
        // A byte above xtpBarRight marks the data as damaged, so only values up to it reach the
        // cast.
        if (pos > xtpBarRight)
            in.ok = false;
        e.position = static_cast<BarPosition>(pos);
    }
    // All or nothing: the bars change only if the whole buffer parsed with no byte left over. A
    // single trailing byte rejects the state.
    if (!in.ok || in.at != bytes.size())
        return FALSE;
    // Bars of another version of the program are left out; ours keep their places otherwise.
    for (const Entry& e : entries)
        for (const auto& b : m_toolBars)
            if (std::u16string(static_cast<LPCTSTR>(b->GetTitle())) == e.title)
            {
                // Entries are matched by title, not by id. Every toolbar with that title takes the
                // entry, and a later entry with the same title overrides an earlier one. Toolbars
                // absent from the state stay as they are. SW_SHOWNA shows a bar without activating
                // it.
                b->SetPosition(e.position);
                b->ShowWindow(e.visible ? SW_SHOWNA : SW_HIDE);
            }
    return TRUE;
}

namespace
{
// The frame's status bar, which the state keeps shown or hidden with the bars.
HWND StatusBarOf(CWnd* frame)
{
    // Null when there is no frame window or the frame has no child with the status-bar id.
    return frame && frame->GetSafeHwnd() ? ::GetDlgItem(frame->GetSafeHwnd(), AFX_IDW_STATUS_BAR) : nullptr;
}
} // namespace

void CCommandBars::SaveBarState(LPCTSTR profileName) const
{
    const std::vector<BYTE> state = GetState();
    WriteProfileBinary(profileName, u"Bars", state.data(), static_cast<UINT>(state.size()));
    // The status bar's visibility is saved as 1 or 0 beside the bars, but only when the frame has
    // a status bar.
    if (HWND status = StatusBarOf(m_frame))
        WriteProfileInt(profileName, u"StatusBar", (GetWindowLongPtr(status, GWL_STYLE) & WS_VISIBLE) ? 1 : 0);
}

BOOL CCommandBars::LoadBarState(LPCTSTR profileName)
{
    if (HWND status = StatusBarOf(m_frame))
    {
        // -1 marks a missing value; any value other than 0 or 1 leaves the status bar as it is.
        const int shown = static_cast<int>(GetProfileInt(profileName, u"StatusBar", -1));
        if (shown == 0 || shown == 1)
        {
            ::ShowWindow(status, shown ? SW_SHOWNA : SW_HIDE);
            // The layout is redone only when the frame is a CFrameWnd, so the other bars take up
            // the space the status bar freed or needs.
            if (auto* frame = dynamic_cast<CFrameWnd*>(m_frame))
                frame->RecalcLayout();
        }
    }
    std::vector<BYTE> bytes;
    // The status bar is restored even when "Bars" is missing or damaged; the return value reports
    // only the bars' state.
    if (!gf::GetProfileStore().GetBinary(profileName, u"Bars", bytes))
        return FALSE;
    return SetState(bytes);
}
