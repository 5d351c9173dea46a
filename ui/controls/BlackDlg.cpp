/*
 * Turns a dialog template into a borderless themed window that draws its own title bar, close
 * cross and bevelled panel, or, for a child-style template, a plain panel (pane mode).
 * PreSubclassWindow strips the system caption and frame, then gives a top-level dialog its old
 * outer rectangle and a child its old client area. OnInitDialog wraps plain buttons, bordered
 * edits and trackbars in themed controls and, outside pane mode, moves every child below the title
 * or onto the bottom row. All drawing happens in OnEraseBkgnd through an off-screen DC, while the
 * mouse handlers provide the close cross and title dragging. The item helpers find wrappers by
 * control id.
 */
#include "ui/controls/BlackDlg.h"

#include "ui/controls/BlackButton.h"
#include "ui/controls/BlackEdit.h"
#include "ui/controls/BlackSlider.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include "platform/ui/ControlsInternal.h"

#include <cstdlib>
#include <cwctype>
#include <string>

#ifndef HTCAPTION
#define HTCAPTION 2
#endif

namespace
{
// Height of the drawn title band, and the amount Layout moves each child down.
constexpr int kTitleHeight = 30;
// Controls whose bottom lies within this many pixels of the client bottom count as bottom-row
// controls.
constexpr int kBottomZone = 68;
// OnTimer kills whichever timer fires and repaints, so this timer acts once per start.
constexpr UINT_PTR kPaneRepaintTimer = 100;

bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}


RECT Deflated(RECT r, int d)
{
    r.left += d;
    r.top += d;
    r.right -= d;
    r.bottom -= d;
    return r;
}

CString ClassOf(HWND h)
{
    char16_t name[65] = {};
    GetClassName(h, name, 65);
    return CString(name);
}

void RedrawNow(HWND h)
{
    ::RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}
} // namespace

BEGIN_MESSAGE_MAP(CBlackDlg, CDialog)
ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMove)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CBlackDlg::CBlackDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    m_brPanel = CreateSolidBrush(gf::theme::kPanel);
    LOGFONT lf{};
    SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
    lf.lfWeight = FW_NORMAL;
    m_fontCaption = CreateFontIndirect(&lf);
}

CBlackDlg::~CBlackDlg()
{
    for (CWnd* w : m_wrappers)
        delete w;
    m_wrappers.clear();
    DeleteObject(m_fontCaption);
    DeleteObject(m_brPanel);
}

void CBlackDlg::PreSubclassWindow()
{
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    m_rcSubclass = client;
    // A dialog keeps the room its system caption and frame took: its own title
    // bar, margins and bottom row take their place, and the template's controls,
    // moved below the title, still fit.
    if (!(style & WS_CHILD))
        ::GetWindowRect(m_hWnd, &m_rcSubclass);
    if (style & WS_CHILD)
    {
        m_bPaneMode = 1;
        m_bBottomRow = 0;
    }
    // Removing the modal frame and caption styles, then SWP_FRAMECHANGED, makes the system
    // recompute the non-client area so the client area covers the window.
    SetWindowLong(m_hWnd, GWL_EXSTYLE,
                  GetWindowLong(m_hWnd, GWL_EXSTYLE) & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
    SetWindowLong(m_hWnd, GWL_STYLE, style & ~(WS_CAPTION | DS_MODALFRAME));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A child's former client area becomes the whole window, where it was, in
    // its parent's coordinates.
    RECT place = m_rcSubclass;
    if (style & WS_CHILD)
        MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&place), 2);
    ::MoveWindow(m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

void CBlackDlg::ReplaceControls()
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        const CString cls = ClassOf(child);
        const LONG style = GetWindowLong(child, GWL_STYLE);
        const LONG exStyle = GetWindowLong(child, GWL_EXSTYLE);
        CWnd* wrapper = nullptr;
        if (cls.CompareNoCase(u"Button") == 0)
        {
            // The low four bits are the button type; group boxes, owner-drawn and flat buttons
            // keep their native look.
            const LONG type = style & 0xF;
            if (type == BS_GROUPBOX || type == BS_OWNERDRAW || (style & BS_FLAT))
                continue;
            auto* button = new CBlackButton;
            const bool radioFamily = type == 4 || type == 9 || type == 12;
            if (m_bBottomRow && !m_bPaneMode && !radioFamily)
            {
                RECT r;
                ::GetWindowRect(child, &r);
                MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
                // Example: in a 300-pixel-high client area, a button ending at 240 lies below 232
                // and gets the bottom-row look.
                if (r.bottom > client.bottom - kBottomZone)
                    button->m_bBottomRow = 1;
            }
            wrapper = button;
        }
        else if (cls.CompareNoCase(u"Edit") == 0)
        {
            if (!(exStyle & WS_EX_CLIENTEDGE))
                continue;
            wrapper = new CBlackEdit;
        }
        else if (cls.CompareNoCase(TRACKBAR_CLASS) == 0)
        {
            auto* slider = new CBlackSlider;
            // A slider the user reaches by Tab shows that it has the focus.
            if (style & WS_TABSTOP)
                slider->m_bShowFocusRect = 1;
            wrapper = slider;
        }
        else
            continue;
        // A wrapper that cannot subclass its child is freed at once; only attached wrappers are
        // kept for OnDestroy to detach and delete.
        if (!wrapper->SubclassWindow(child))
        {
            delete wrapper;
            continue;
        }
        m_wrappers.push_back(wrapper);
    }
}

void CBlackDlg::Layout()
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children)
    {
        RECT r;
        ::GetWindowRect(child, &r);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        const int height = r.bottom - r.top;
        // Example: with the client bottom at 300, a 23-pixel bottom-row control gets top 300 - 11
        // - 19 = 270, instead of moving down by the title height.
        int top = r.top + kTitleHeight;
        if (m_bBottomRow && r.bottom > client.bottom - kBottomZone)
            top = client.bottom - height / 2 - 19;
        ::MoveWindow(child, r.left, top, r.right - r.left, height, TRUE);
    }
}

BOOL CBlackDlg::OnInitDialog()
{
    ReplaceControls();
    CDialog::OnInitDialog();
    // Pane-mode children keep their template positions, as there is no title bar or bottom row to
    // make room for.
    if (!m_bPaneMode)
        Layout();
    return TRUE;
}

LRESULT CBlackDlg::OnCtlColorStatic(WPARAM wParam, LPARAM)
{
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    // Statics draw their text transparently and get the panel brush.
    return reinterpret_cast<LRESULT>(m_brPanel);
}

BOOL CBlackDlg::OnEraseBkgnd(HDC hdc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // All drawing is done here; returning TRUE marks the background as erased.
    CMemDC2 dc(CDC::FromHandle(hdc), client);
    Paint(&dc);
    return TRUE;
}

void CBlackDlg::Paint(CDC* dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Saved for OnSize, which uses it to tell which area a resize has newly exposed.
    m_nPaintedWidth = client.right - client.left;
    m_nPaintedHeight = client.bottom - client.top;
    dc->FillSolidRect(&client, gf::theme::kFrame);
    RECT panel = client;
    if (!m_bPaneMode)
    {
        panel.left += 8;
        panel.right -= 8;
        panel.top += kTitleHeight;
        // The panel is inset 8 pixels at each side, below the title at the top, and 38 pixels from
        // the bottom with a bottom row, 8 without.
        panel.bottom -= m_bBottomRow ? 38 : 8;
        // Clipping out the panel's four corner pixels gives the bevel rounded corners.
        for (POINT c : {POINT{panel.left, panel.top}, POINT{panel.right - 1, panel.top},
                        POINT{panel.left, panel.bottom - 1}, POINT{panel.right - 1, panel.bottom - 1}})
            dc->ExcludeClipRect(c.x, c.y, c.x + 1, c.y + 1);
        dc->FillSolidRect(&panel, gf::theme::kPanel);
        OutlineRect(dc, Deflated(panel, 2), gf::theme::kBevelInner);
        OutlineRect(dc, Deflated(panel, 1), gf::theme::kBevelMiddle);
        OutlineRect(dc, panel, gf::theme::kBevelOuter);
    }
    else
    {
        // In pane mode only the panel is drawn, leaving a 24-pixel frame-coloured strip at the
        // bottom when there is a bottom row.
        if (m_bBottomRow)
            panel.bottom -= 24;
        dc->FillSolidRect(&panel, gf::theme::kPanel);
        return;
    }
    const RECT strip{client.left, client.top + 20, client.right, client.top + 27};
    DrawGradient(dc, strip, m_nTitleHighlight ? gf::theme::kTitleTopHighlight : gf::theme::kTitleTop,
                 gf::theme::kFrame, 0);
    const RECT title{client.left, client.top, client.right, client.top + 20};
    if (m_nTitleHighlight)
        DrawGradient(dc, title, gf::theme::kTitleAreaHighlightTop, gf::theme::kTitleAreaHighlightBottom, 0);
    OutlineRect(dc, title, RGB(0, 0, 0));
    OutlineRect(dc, client, RGB(0, 0, 0));
    const std::u16string text = gf::ui::detail::TextOf(m_hWnd);
    HGDIOBJ old = dc->SelectObject(static_cast<HGDIOBJ>(m_fontCaption));
    dc->SetTextColor(gf::theme::kTitleText);
    dc->SetBkMode(TRANSPARENT);
    RECT textRect = title;
    dc->DrawText(text.c_str(), static_cast<int>(text.size()), &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
    // Stored for the hit tests in OnButtonDown and OnMove; the box is 15 pixels wide, 5 pixels
    // from the right and 4 pixels inside the title band.
    m_rcClose = RECT{client.right - 5 - 15, title.top + 4, client.right - 5, title.bottom - 4};
    const int cx = (m_rcClose.left + m_rcClose.right) / 2;
    const int cy = (m_rcClose.top + m_rcClose.bottom) / 2;
    const COLORREF cross = m_bCloseHover ? gf::theme::kCrossHover : gf::theme::kCross;
    // Each diagonal is drawn twice, one pixel apart, for a cross two pixels thick.
    DrawLine(dc, cx - 4, cy - 3, cx + 3, cy + 4, cross);
    DrawLine(dc, cx - 3, cy - 3, cx + 4, cy + 4, cross);
    DrawLine(dc, cx - 4, cy + 3, cx + 3, cy - 4, cross);
    DrawLine(dc, cx - 3, cy + 3, cx + 4, cy - 4, cross);
    if (m_rcOutline.left != 0)
        OutlineRect(dc, m_rcOutline, gf::theme::kFrame);
}

void CBlackDlg::OnPaint()
{
    // BeginPaint and EndPaint only validate the area; the drawing has been done by the erase step.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CBlackDlg::OnButtonDown(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
    if (m_bPaneMode)
        return r;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A close click cancels, and also destroys the window when m_bDestroyOnClose is set.
    if (Inside(m_rcClose, pt) && m_bCloseEnabled)
    {
        OnCancel();
        if (m_bDestroyOnClose)
            DestroyWindow();
    }
    else if (pt.y < kTitleHeight)
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
    return r;
}

LRESULT CBlackDlg::OnMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_bPaneMode)
    {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (Inside(m_rcClose, pt))
        {
            m_bCloseHover = 1;
            // The cross is invalidated on every move inside it; leaving clears the hover once and
            // repaints it.
            InvalidateRect(&m_rcClose, TRUE);
        }
        else if (m_bCloseHover)
        {
            InvalidateRect(&m_rcClose, TRUE);
            m_bCloseHover = 0;
        }
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

void CBlackDlg::OnDestroy()
{
    for (CWnd* w : m_wrappers)
    {
        // Each wrapper is detached before being freed, and the list is cleared so the destructor
        // does not delete them again.
        w->UnsubclassWindow();
        delete w;
    }
    m_wrappers.clear();
    DefWindowProc(WM_DESTROY, 0, 0);
}

void CBlackDlg::OnSize(UINT type, int cx, int cy)
{
    auto invalidate = [&](int l, int t, int r, int b) {
        // Corners are ordered so InvalidateRect gets a well-formed rectangle whatever the
        // arguments' order.
        const RECT rect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
        InvalidateRect(&rect, TRUE);
    };
    // Example: growing from 400 x 300 to 420 x 300 invalidates (370, 0)-(421, 300) and (0,
    // 260)-(420, 301), repainting the old right and bottom borders with the new area.
    if (cx > m_nPaintedWidth || cy > m_nPaintedHeight)
    {
        invalidate(m_nPaintedWidth - 30, 0, cx + 1, cy);
        invalidate(0, m_nPaintedHeight - 40, cx, cy + 1);
    }
    else if (m_bBottomRow)
        invalidate(0, cy - 25, cx + 1, cy);
    DefWindowProc(WM_SIZE, type, MAKELPARAM(cx, cy));
    // Each resize restarts the same timer id, so a pane is repainted fully 100 ms after resizing
    // pauses.
    if (m_bPaneMode)
        SetTimer(kPaneRepaintTimer, 100, nullptr);
}

void CBlackDlg::OnTimer(UINT_PTR id)
{
    KillTimer(id);
    Invalidate(TRUE);
    DefWindowProc(WM_TIMER, id, 0);
}

void CBlackDlg::DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    CSmartPen pen(dc, PS_SOLID, 1, colour);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

CWnd* CBlackDlg::FindControl(int id) const
{
    // Only wrapped controls are searched; native children return null.
    for (CWnd* w : m_wrappers)
        if (w->m_hWnd && ::GetDlgCtrlID(w->m_hWnd) == id)
            return w;
    return nullptr;
}

CBlackSlider* CBlackDlg::FindSlider(int id) const
{
    return dynamic_cast<CBlackSlider*>(FindControl(id));
}

HWND CBlackDlg::GetItem(int id) const
{
    CWnd* w = FindControl(id);
    // Falls back to the plain dialog item so showing and text also work for unwrapped controls.
    return w ? w->m_hWnd : ::GetDlgItem(m_hWnd, id);
}

void CBlackDlg::SetItemId(int id, int newId)
{
    if (CWnd* w = FindControl(id))
        SetWindowLong(w->m_hWnd, GWLP_ID, newId);
}

int CBlackDlg::EnableItem(int id, BOOL enable)
{
    CWnd* w = FindControl(id);
    if (!w)
        return 0;
    w->EnableWindow(enable);
    RedrawNow(w->m_hWnd);
    return 1;
}

void CBlackDlg::ShowItem(int id, int showCommand)
{
    if (HWND h = GetItem(id))
        ::ShowWindow(h, showCommand);
}

void CBlackDlg::SetItemText(int id, LPCTSTR text)
{
    if (HWND h = GetItem(id))
        ::SetWindowText(h, text);
}

CString CBlackDlg::GetItemText(int id) const
{
    HWND h = GetItem(id);
    return h ? CString(gf::ui::detail::TextOf(h).c_str()) : CString();
}

double CBlackDlg::GetItemDouble(int id) const
{
    std::u16string text = GetItemText(id).GetString();
    size_t i = 0;
    // Leading spaces and tabs are skipped; atof reads the longest number prefix, so "  3.5kg"
    // gives 3.5 and text with no number gives 0.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const std::string narrow = gf::Utf16ToUtf8(text.substr(i));
    return std::atof(narrow.c_str());
}

void CBlackDlg::SetItemReadOnly(int id, BOOL readOnly)
{
    if (CWnd* w = FindControl(id))
    {
        w->SendMessage(EM_SETREADONLY, readOnly);
        RedrawNow(w->m_hWnd);
    }
}

void CBlackDlg::InitSlider(int id, int min, int max, int pos, int mode)
{
    if (CBlackSlider* s = FindSlider(id))
    {
        s->SetRange(min, max, mode);
        s->SetPos(pos);
        s->Invalidate(TRUE);
    }
}

int CBlackDlg::SetSliderPos(int id, int pos)
{
    CBlackSlider* s = FindSlider(id);
    if (!s)
        return 0;
    s->SetPos(pos);
    s->Invalidate(TRUE);
    return 1;
}

int CBlackDlg::GetSliderPos(int id) const
{
    CBlackSlider* s = FindSlider(id);
    return s ? s->GetPos() : -1;
}

void CBlackDlg::EnableSlider(int id, BOOL enable)
{
    if (CBlackSlider* s = FindSlider(id))
    {
        s->SetEnabled(enable);
        RedrawNow(s->m_hWnd);
    }
}

void CBlackDlg::SetSliderJogMode(int id, int jog, int unbounded, float sensitivity)
{
    if (CBlackSlider* s = FindSlider(id))
    {
        s->SetJogMode(jog, unbounded, sensitivity);
        s->Invalidate(TRUE);
    }
}

int CBlackDlg::LinkSliderEdit(int sliderId, int editId, double scale, int offset)
{
    CBlackSlider* slider = FindSlider(sliderId);
    auto* edit = dynamic_cast<CBlackEdit*>(FindControl(editId));
    if (!slider || !edit)
        return 0;
    // Each side of the pair is linked to the other with the same scale and offset.
    slider->SetBuddy(edit, scale, offset);
    edit->SetBuddy(slider, scale, offset);
    // The edit shows the slider's value from the start, not only after the first move.
    slider->SetPos(slider->GetPos());
    return 1;
}

void CBlackDlg::SetTitleHighlight(int highlight)
{
    m_nTitleHighlight = highlight;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // 29 pixels covers the 20-pixel title band and the 7-pixel gradient strip below it.
    const RECT top{client.left, client.top, client.right, client.top + 29};
    ::RedrawWindow(m_hWnd, &top, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

CBlackPaneDlg::CBlackPaneDlg(UINT templateId, CWnd* parent) : CBlackDlg(templateId, parent), m_nTemplateId(templateId)
{
}

BOOL CBlackPaneDlg::Create(CWnd* parent)
{
    return CDialog::Create(m_nTemplateId, parent);
}

BOOL CBlackPaneDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    return TRUE;
}

BOOL CBlackPaneDlg::PreTranslateMessage(MSG* msg)
{
    // Escape and Enter key-downs are not handled here, so a pane neither cancels nor presses a
    // default button; other keys go to IsDialogMessage for Tab navigation.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
        return FALSE;
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
        return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}
