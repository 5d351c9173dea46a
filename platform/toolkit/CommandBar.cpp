// Command bars: layout, drawing, the hot control, clicks and command updates.

#include "platform/toolkit/CommandBar.h"

#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/PopupBar.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resource.h"
#include "platform/ui/ToolTip.h"

#include <algorithm>
#include <utility>

namespace
{
// What an update handler sets on a bar's control.
class CBarCmdUI : public CCmdUI
{
public:
    // Set by OnUpdateCmdUI to the current control before each DoUpdate.
    CBarControl* control = nullptr;
    void Enable(BOOL on) override
    {
        control->SetEnabled(on);
        m_bEnableChanged = TRUE;
    }
    // Any nonzero check state, including 2, shows as checked.
    void SetCheck(int check) override { control->SetChecked(check != 0); }
    void SetText(LPCTSTR text) override
    {
        // A null text leaves the caption as it is.
        if (text)
            control->SetCaption(text);
    }
};
} // namespace

// Only the control's own rectangle in the bar's window is repainted. Before the bar has a window,
// this does nothing.
void CBarControl::Redraw()
{
    if (m_parent && m_parent->GetSafeHwnd())
        ::InvalidateRect(m_parent->GetSafeHwnd(), &m_rect, TRUE);
}

void CBarControl::SetEnabled(BOOL on)
{
    // Truth values are compared, not raw BOOLs, so going from TRUE to 5 triggers no redraw. The
    // stored value is always TRUE or FALSE.
    if (!m_enabled != !on)
    {
        m_enabled = on ? TRUE : FALSE;
        Redraw();
    }
}

void CBarControl::SetChecked(BOOL on)
{
    if (!m_checked != !on)
    {
        m_checked = on ? TRUE : FALSE;
        Redraw();
    }
}

void CBarControl::SetPressed(BOOL on)
{
    if (!m_pressed != !on)
    {
        m_pressed = on ? TRUE : FALSE;
        Redraw();
    }
}

BOOL CBarControl::IsHot() const
{
    // Identity is compared against the control at the bar's hot index.
    return m_parent && m_parent->GetHotIndex() >= 0 && m_parent->GetControl(m_parent->GetHotIndex()) == this;
}

const GfMessageMap* CCommandBar::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CCommandBar::StaticMessageMap()
{
    using ThisClass = CCommandBar;
    static const GfMessageMapEntry entries[] = {
        ON_WM_PAINT() ON_WM_MOUSEMOVE() ON_WM_LBUTTONDOWN() ON_WM_LBUTTONDBLCLK() ON_WM_LBUTTONUP()
        ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
        ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
        ON_MESSAGE(WM_SIZE, OnSizeMessage)
        ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

CCommandBar::CCommandBar()
{
    // The bar is registered with CCommandBars for its whole lifetime.
    CCommandBars::RegisterBar(this);
}

CCommandBar::~CCommandBar()
{
    CCommandBars::UnregisterBar(this);
    if (m_toolTip && ::IsWindow(m_toolTip))
        ::DestroyWindow(m_toolTip);
    // Controls with windows of their own go before the bar's window.
    m_controls.clear();
    // Controls that own windows are cleared before the bar's window is destroyed.
    DestroyWindow();
}

BOOL CCommandBar::CreateBar(CWnd* parent, UINT id, LPCTSTR title, BarPosition position, CWnd* owner)
{
    m_title = title ? title : u"";
    m_barId = id;
    m_position = position;
    m_owner = owner;
    const RECT r{0, 0, 100, 26};
    // The initial 100 by 26 size lasts only until WM_SIZE lays the bar out.
    if (!CreateEx(0, nullptr, m_title, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, r, parent, id))
        return FALSE;
    // The tooltip control is a top-most pop-up owned by the bar's top-level window.
    m_toolTip = ::CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, u"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                 ::GetAncestor(m_hWnd, GA_ROOT), nullptr, nullptr, nullptr);
    return TRUE;
}

void CCommandBar::SetPosition(BarPosition position)
{
    m_position = position;
    Invalidate();
}

CWnd* CCommandBar::GetOwner() const
{
    if (m_owner)
        return m_owner;
    // With no owner set, the owner is the parent window's CWnd.
    return FromHandlePermanent(::GetParent(m_hWnd));
}

CBarControl* CCommandBar::GetControl(int index) const
{
    // Any index out of range, -1 included, gives null, so callers may pass m_hot or m_pressedIndex
    // as they are.
    return index >= 0 && index < GetControlCount() ? m_controls[static_cast<size_t>(index)].get() : nullptr;
}

CBarControl* CCommandBar::FindControl(UINT id) const
{
    for (const auto& c : m_controls)
        if (c->GetID() == id)
            return c.get();
    return nullptr;
}

CBarControl* CCommandBar::Add(std::unique_ptr<CBarControl> control)
{
    if (!control)
        return nullptr;
    // The parent is set before OnAttached, so the control can already reach its bar there.
    control->m_parent = this;
    m_controls.push_back(std::move(control));
    m_controls.back()->OnAttached();
    return m_controls.back().get();
}

CBarControl* CCommandBar::AddButton(UINT id, BOOL beginGroup)
{
    auto c = std::make_unique<CBarControl>(id, xtpControlButton);
    c->SetBeginGroup(beginGroup);
    return Add(std::move(c));
}

void CCommandBar::RemoveAll()
{
    m_controls.clear();
    // Both indices would point into the emptied vector, so they are reset.
    m_hot = m_pressedIndex = -1;
}

int CCommandBar::HitTest(POINT pt) const
{
    for (int i = 0; i < GetControlCount(); ++i)
    {
        const CBarControl* c = m_controls[static_cast<size_t>(i)].get();
        // Invisible controls and those pushed into the overflow are never hit.
        if (c->IsVisible() && !c->IsHidden() && PtInRect(&c->m_rect, pt))
            return i;
    }
    return -1;
}

CSize CCommandBar::CalcDockingLayout(int length, DWORD mode)
{
    CPaintManager* pm = CCommandBars::GetPaintManager();
    const bool vertical = (mode & LM_VERTDOCK) != 0;
    const CRect margins = pm->GetBarMargins(this);
    // Called without a DC, the paint manager's methods return sizes: gripper, button, separator
    // and overflow button.
    const CSize grip = pm->PaintGripper(nullptr, this, FALSE);
    const CSize button = pm->GetButtonSize();
    const int overflow = pm->PaintSpecialButton(nullptr, xtpButtonExpandToolbar, nullptr, this, FALSE, RECT{}).cx;
    // Along the bar: pos; across: from `across` for `thickness`.
    int pos = vertical ? margins.top + grip.cy : margins.left + grip.cx;
    const int across = vertical ? margins.left : margins.top;
    int thickness = vertical ? button.cx : button.cy;
    for (const auto& c : m_controls)
        if (c->IsVisible() && c->GetType() == xtpControlComboBox && !vertical)
            thickness = std::max(thickness, 22);
    const int end = length - (vertical ? margins.bottom : margins.right);
    bool first = true;
    bool overflowing = false;
    for (auto& c : m_controls)
    {
        // A committing pass clears the overflow flags first, so controls that fit again reappear.
        if (mode & LM_COMMIT)
            c->m_hidden = FALSE;
        if (!c->IsVisible())
            continue;
        if (c->GetBeginGroup() && !first)
        {
            const CSize sep = pm->PaintSeparator(nullptr, this, c.get(), FALSE);
            pos += vertical ? sep.cy : sep.cx;
        }
        first = false;
        int size = vertical ? button.cy : (c->GetWidth() ? c->GetWidth() : button.cx);
        // Room for the overflow button is kept, except for the last control. For example, with end
        // 200, overflow 11, pos 185 and size 23: 208 > 189, so the control goes to the overflow.
        // Once one control overflows, every later one does too, which keeps their order.
        if (overflowing || pos + size > end - (overflow && &c != &m_controls.back() ? overflow : 0))
        {
            // What does not fit waits behind the overflow button.
            if (mode & LM_COMMIT)
                c->m_hidden = TRUE;
            overflowing = true;
            continue;
        }
        const RECT r = vertical ? RECT{across, pos, across + button.cx, pos + size}
                                : RECT{pos, across, pos + size, across + thickness};
        if (mode & LM_COMMIT)
        {
            c->m_rect = r;
            c->OnPlaced();
        }
        pos += size;
    }
    if (overflowing && overflow)
    {
        // The overflow button sits at the far end. pos jumps to end, so the bar uses the whole
        // length.
        m_overflowRect = vertical ? RECT{across, end - overflow, across + button.cx, end}
                                  : RECT{end - overflow, across, end, across + thickness};
        pos = end;
    }
    if (mode & LM_COMMIT)
        m_overflow = overflowing;
    const int used = pos + (vertical ? margins.bottom : margins.right);
    const int thick = thickness + (vertical ? margins.left + margins.right : margins.top + margins.bottom);
    const CSize size = vertical ? CSize(thick, used) : CSize(used, thick);
    // Only a committing pass updates the body rectangle; other passes just measure.
    if (mode & LM_COMMIT)
        m_body = RECT{0, 0, size.cx, size.cy};
    return size;
}

CSize CCommandBar::CalcDockedSize(int length)
{
    return CalcDockingLayout(length, (IsVerticalBar() ? LM_VERTDOCK : LM_HORZDOCK) | LM_COMMIT);
}

LRESULT CCommandBar::OnSizeMessage(WPARAM, LPARAM)
{
    RECT r;
    GetClientRect(&r);
    // The length is the client width for a row, or the client height for a column.
    CalcDockedSize(IsVerticalBar() ? r.bottom : r.right);
    // The tool rectangles follow the new layout.
    UpdateToolTips();
    Invalidate();
    return 0;
}

void CCommandBar::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    CPaintManager* pm = CCommandBars::GetPaintManager();
    HGDIOBJ oldFont = SelectObject(dc, pm->GetRegularFont());
    SetBkMode(dc, TRANSPARENT);
    pm->PaintBarBackground(dc, this);
    pm->PaintGripper(dc, this, TRUE);
    bool first = true;
    for (auto& c : m_controls)
    {
        // A separator is drawn only before a grouped control that is not the first one drawn.
        if (!c->IsVisible() || c->IsHidden())
            continue;
        if (c->GetBeginGroup() && !first)
            pm->PaintSeparator(dc, this, c.get(), TRUE);
        first = false;
        pm->PaintButton(dc, this, c.get());
    }
    if (m_overflow)
        pm->PaintSpecialButton(dc, xtpButtonExpandToolbar, nullptr, this, TRUE, m_overflowRect);
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &ps);
}

HWND CCommandBar::PromptWindow() const
{
    return ::GetAncestor(m_hWnd, GA_ROOT);
}

void CCommandBar::SetHot(int index)
{
    // If the hot index has not changed, there is no repaint and no prompt message.
    if (m_hot == index)
        return;
    if (CBarControl* old = GetControl(m_hot))
        old->Redraw();
    m_hot = index;
    CBarControl* hot = GetControl(index);
    if (hot)
        hot->Redraw();
    // The status bar shows the hot command's prompt, and the idle text again once none is hot.
    if (HWND frame = PromptWindow())
        ::SendMessage(frame, WM_SETMESSAGESTRING, hot && hot->GetID() ? hot->GetID() : AFX_IDS_IDLEMESSAGE, 0);
}

void CCommandBar::OnMouseMove(UINT, CPoint pt)
{
    if (m_toolTip)
    {
        // Mouse moves are relayed so the tooltip control can tell when to show a tip.
        MSG m{m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y), 0, pt};
        ::SendMessage(m_toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    if (!m_tracking)
    {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
        // TME_LEAVE is requested once per entry. OnMouseLeave clears m_tracking, so the next move
        // asks again.
        m_tracking = TrackMouseEvent(&tme) != FALSE;
    }
    // While a button is held, the hot control stays on it.
    if (m_pressedIndex < 0)
        SetHot(HitTest(pt));
}

LRESULT CCommandBar::OnMouseLeave(WPARAM, LPARAM)
{
    m_tracking = false;
    if (m_pressedIndex < 0)
        SetHot(-1);
    return 0;
}

void CCommandBar::OnLButtonDown(UINT, CPoint pt)
{
    if (m_toolTip)
        ::SendMessage(m_toolTip, TTM_POP, 0, 0);
    // A click on the overflow button opens the menu instead of pressing a control.
    if (m_overflow && PtInRect(&m_overflowRect, pt))
    {
        OnOverflow();
        return;
    }
    const int index = HitTest(pt);
    CBarControl* c = GetControl(index);
    if (!c || !c->GetEnabled())
        return;
    OnControlPressed(index);
}

void CCommandBar::OnOverflow()
{
    // The buttons that did not fit, as a pop-up menu under (beside) the overflow button.
    HMENU menu = ::CreatePopupMenu();
    for (const auto& c : m_controls)
    {
        // Only buttons with a command that the layout hid go into the menu.
        if (!c->IsHidden() || !c->IsVisible() || c->GetType() != xtpControlButton || !c->GetID())
            continue;
        CString text = GetTooltip(c.get());
        if (text.IsEmpty())
            text = c->GetCaption();
        ::AppendMenu(menu, MF_STRING | (c->GetEnabled() ? 0 : MF_GRAYED) | (c->GetChecked() ? MF_CHECKED : 0),
                     c->GetID(), text);
    }
    // On a vertical bar the menu opens to the right of the overflow button, otherwise below it.
    POINT at = IsVerticalBar() ? POINT{m_overflowRect.right, m_overflowRect.top}
                               : POINT{m_overflowRect.left, m_overflowRect.bottom};
    ClientToScreen(m_hWnd, &at);
    CWnd* owner = GetOwner();
    if (::GetMenuItemCount(menu) > 0 && owner)
    {
        // TPM_RETURNCMD returns the chosen id. It is run through OnExecute, just as a click would
        // run it.
        const UINT chosen = CPopupBar::TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, owner);
        if (CBarControl* c = FindControl(chosen))
            OnExecute(c);
    }
    ::DestroyMenu(menu);
}

void CCommandBar::OnControlPressed(int index)
{
    CBarControl* c = GetControl(index);
    if (!c || c->GetType() != xtpControlButton)
        return;
    m_pressedIndex = index;
    SetHot(index);
    c->Redraw();
    // Capture makes the release arrive here even if the mouse leaves the bar.
    SetCapture();
}

void CCommandBar::OnLButtonUp(UINT, CPoint pt)
{
    if (m_pressedIndex < 0)
        return;
    // The index is cleared before ReleaseCapture, so the resulting WM_CAPTURECHANGED finds nothing
    // pressed.
    const int pressed = std::exchange(m_pressedIndex, -1);
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    CBarControl* c = GetControl(pressed);
    if (!c)
        return;
    c->Redraw();
    // The command runs only when the release lands on the pressed control. Press on control 3 and
    // release over 4, and nothing runs.
    if (HitTest(pt) == pressed && c->GetEnabled())
        OnExecute(c);
    SetHot(HitTest(pt));
}

LRESULT CCommandBar::OnCaptureChanged(WPARAM, LPARAM)
{
    // When capture is lost any other way, the pressed button is released without running.
    if (CBarControl* c = GetControl(std::exchange(m_pressedIndex, -1)))
        c->Redraw();
    return 0;
}

void CCommandBar::OnExecute(CBarControl* control)
{
    CWnd* owner = GetOwner();
    // Controls with id 0 send nothing. The command arrives with notification code 0 and lParam 0.
    if (owner && control && control->GetID())
        ::SendMessage(owner->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(control->GetID(), 0), 0);
}

CString CCommandBar::GetTooltip(CBarControl* control) const
{
    if (!control)
        return CString();
    const CString text = gf::ui::LoadResourceString(control->GetID());
    const int cut = text.Find(u'\n');
    // For a resource string "prompt\ntip", the tip is "tip". Without a line break, the caption
    // wins if set, else the whole string.
    if (cut >= 0)
        return text.Mid(cut + 1);
    return control->GetCaption().IsEmpty() ? text : control->GetCaption();
}

void CCommandBar::UpdateToolTips()
{
    if (!m_toolTip)
        return;
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = m_hWnd;
    // Tools are numbered by control position from 1; the last layout's go first.
    for (int i = 1; i <= m_toolCount; ++i)
    {
        // Every id the previous call could have added is removed, whether or not a tool was added
        // for it.
        ti.uId = static_cast<UINT_PTR>(i);
        ::SendMessage(m_toolTip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // The count covers all controls, including skipped ones, so the next call deletes every
    // possible id.
    m_toolCount = GetControlCount();
    for (int i = 0; i < GetControlCount(); ++i)
    {
        CBarControl* c = m_controls[static_cast<size_t>(i)].get();
        if (!c->IsVisible() || c->IsHidden() || c->GetType() == xtpControlPopup)
            continue;
        CString tip = GetTooltip(c);
        if (tip.IsEmpty())
            continue;
        // Tool id i + 1 stands for control i.
        ti.uId = static_cast<UINT_PTR>(i + 1);
        ti.rect = c->m_rect;
        ti.lpszText = const_cast<LPTSTR>(static_cast<LPCTSTR>(tip));
        ::SendMessage(m_toolTip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

LRESULT CCommandBar::OnIdleUpdate(WPARAM wParam, LPARAM)
{
    // wParam carries the disable-if-no-handler flag.
    if (CWnd* owner = GetOwner())
        OnUpdateCmdUI(owner, static_cast<BOOL>(wParam));
    return 0;
}

void CCommandBar::OnUpdateCmdUI(CWnd* target, BOOL disableIfNoHandler)
{
    CBarCmdUI ui;
    ui.m_pOther = this;
    ui.m_nIndexMax = static_cast<UINT>(GetControlCount());
    for (int i = 0; i < GetControlCount(); ++i)
    {
        CBarControl* c = m_controls[static_cast<size_t>(i)].get();
        // Controls with id 0 and pop-up items are left alone.
        if (!c->GetID() || c->GetType() == xtpControlPopup)
            continue;
        ui.control = c;
        ui.m_nID = c->GetID();
        ui.m_nIndex = static_cast<UINT>(i);
        // Only plain buttons are disabled for want of a handler.
        ui.DoUpdate(target, disableIfNoHandler && c->GetType() == xtpControlButton);
    }
}
