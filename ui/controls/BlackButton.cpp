/*
 * Turns push buttons, check boxes and radio buttons into owner-drawn controls: PreSubclassWindow
 * notes which kind the original style asked for and switches to owner drawing, so every look is
 * painted in DrawItem. The message handlers keep hover, latch, highlight and check flags in the
 * public fields and invalidate the control when they change. DrawItem copies pressed, focused and
 * disabled from the system, then calls DrawCheck or DrawPush. DrawPush sets m_bSpecial and
 * m_bExpander from the caption, and OnButtonDown reads them on the next press, so they reflect the
 * last paint. Check state lives in m_nCheck, set by BM_SETCHECK and by clicks.
 */
#include "ui/controls/BlackButton.h"

#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Dialog.h"

#include <algorithm>

namespace
{
constexpr COLORREF kOutline = RGB(30, 31, 32);
constexpr COLORREF kGrayText = RGB(109, 109, 109);
constexpr COLORREF kDisabledText = RGB(70, 71, 72);


// Negative amounts shrink: Inflate(r, -1, -1) turns {0, 0, 10, 10} into {1, 1, 9, 9}.
void Inflate(RECT& r, int dx, int dy)
{
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
}

void Offset(RECT& r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// top and bottom are the gradient's ends, outline the outer frame and inner the frame one pixel
// inside it.
struct BodyLook
{
    COLORREF top, bottom, outline, inner;
};

// The body's colours by state, tested in this order.
BodyLook LookFor(bool disabled, bool pressed, bool hovered, bool highlighted, int scheme)
{
    if (disabled)
        return {RGB(151, 155, 167), RGB(111, 116, 130), RGB(63, 67, 76), RGB(128, 133, 148)};
    // Schemes other than 1 and 2 get the default colours; a highlighted body in scheme 1 or the
    // default scheme looks the same as a pressed one.
    const BodyLook pressedRed{RGB(231, 181, 182), RGB(189, 115, 118), kOutline, RGB(231, 143, 140)};
    const BodyLook pressedBlue{RGB(192, 216, 239), RGB(98, 140, 176), kOutline, RGB(140, 188, 230)};
    if (pressed)
    {
        if (scheme == 1)
            return pressedRed;
        if (scheme == 2)
            return {RGB(131, 157, 89), RGB(126, 148, 89), kOutline, RGB(134, 175, 106)};
        return pressedBlue;
    }
    if (hovered)
    {
        if (scheme == 1)
            return {RGB(222, 169, 165), RGB(189, 82, 89), kOutline, RGB(239, 109, 107)};
        if (scheme == 2)
            return {RGB(161, 190, 115), RGB(141, 163, 80), kOutline, RGB(157, 211, 120)};
        return {RGB(174, 205, 224), RGB(68, 120, 183), kOutline, RGB(106, 165, 236)};
    }
    if (highlighted)
    {
        if (scheme == 1)
            return pressedRed;
        if (scheme == 2)
            return {RGB(168, 196, 126), RGB(179, 196, 126), kOutline, RGB(177, 231, 140)};
        return pressedBlue;
    }
    if (scheme == 2)
        return {RGB(155, 157, 163), RGB(75, 79, 89), kOutline, RGB(109, 113, 126)};
    return {RGB(205, 207, 213), RGB(125, 129, 139), kOutline, RGB(159, 163, 176)};
}

// The 21 pixels of the check mark, relative to the box's corner plus one.
constexpr POINT kCheckMark[] = {{2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}, {3, 6}, {4, 5}, {4, 6}, {4, 7}, {5, 4}, {5, 5},
                                {5, 6}, {6, 3}, {6, 4}, {6, 5}, {7, 2}, {7, 3}, {7, 4}, {8, 1}, {8, 2}, {8, 3}};

// Clips away the four corner pixels, so later drawing in that rectangle leaves them untouched
// until DrawCheck's RestoreDC.
void ExcludeCorners(CDC* dc, const RECT& r)
{
    for (POINT c : {POINT{r.left, r.top}, POINT{r.right - 1, r.top}, POINT{r.left, r.bottom - 1},
                    POINT{r.right - 1, r.bottom - 1}})
        dc->ExcludeClipRect(c.x, c.y, c.x + 1, c.y + 1);
}

bool IsRadio(HWND h)
{
    // Asks the window itself, so a radio button of this class answers through its own
    // WM_GETDLGCODE handler, as a standard one does.
    return (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}
} // namespace

BEGIN_MESSAGE_MAP(CBlackButton, CButton)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMessage)
ON_MESSAGE(WM_ACTIVATE, OnActivateMessage)
ON_MESSAGE(WM_ENABLE, OnEnableMessage)
ON_MESSAGE(WM_CANCELMODE, OnLoseHover)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnMove)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
ON_MESSAGE(WM_MOUSELEAVE, OnLeave)
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

void CBlackButton::CreateImageList(UINT bitmapId, int width, COLORREF mask)
{
    m_pImages = std::make_unique<CImageList>();
    // On failure m_pImages stays null and DrawPush draws no image, whatever m_nImage holds.
    if (!m_pImages->Create(bitmapId, width, 1, mask))
    {
        m_pImages.reset();
        return;
    }
    m_pImages->SetBkColor(mask);
}

void CBlackButton::SetImage(int index)
{
    // Usable before the window exists; the index is used at the first paint, and a negative one
    // shows no image.
    m_nImage = index;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CBlackButton::PreSubclassWindow()
{
    const LONG style = GetWindowLong(m_hWnd, GWL_STYLE);
    // For example style 3 has bit 0x2 and counts as a check box, while style 9 passes the 0x9 test
    // and counts as a radio button.
    m_bCheckBox = (style & 0x2) != 0;
    m_bRadio = (style & 0x4) != 0 || (style & 0x9) == 0x9;
    m_bDefault = (style & 0x1F) == BS_DEFPUSHBUTTON;
    // With the low five bits replaced by the owner-draw type, painting goes through DrawItem and
    // the check state is kept in m_nCheck by this class's BM_SETCHECK and BM_GETCHECK handlers.
    SetWindowLong(m_hWnd, GWL_STYLE, (style & ~0x1FL) | BS_OWNERDRAW);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH CBlackButton::CtlColor(HDC, UINT)
{
    // A hollow brush fills nothing behind the control; with OnErase returning 0, all painting is
    // left to DrawItem.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CBlackButton::ClearHover()
{
    if (m_bHover)
    {
        m_bHover = 0;
        Invalidate(TRUE);
    }
}

LRESULT CBlackButton::OnGetDlgCodeMessage(WPARAM wParam, LPARAM lParam)
{
    LRESULT code = DefWindowProc(WM_GETDLGCODE, wParam, lParam);
    if (m_bRadio)
        code |= DLGC_RADIOBUTTON;
    // A check box or radio button is no push button: Enter on it presses the dialog's
    // default button, not the box.
    if (m_bCheckBox || m_bRadio)
        return code & ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
    code |= m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
    return code;
}

LRESULT CBlackButton::OnActivateMessage(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == WA_INACTIVE)
        ClearHover();
    return DefWindowProc(WM_ACTIVATE, wParam, lParam);
}

LRESULT CBlackButton::OnEnableMessage(WPARAM wParam, LPARAM lParam)
{
    // Read before DefWindowProc, which may already move the focus.
    const bool hadFocus = ::GetFocus() == m_hWnd;
    const LRESULT r = DefWindowProc(WM_ENABLE, wParam, lParam);
    if (!wParam)
    {
        // The focus moves on only when it was here (or went nowhere with it).
        HWND parent = ::GetParent(m_hWnd);
        if (parent && (hadFocus || !::GetFocus()))
        {
            // With no other tab stop, or when the search comes back to this button, the focus goes
            // to the parent.
            HWND next = GetNextDlgTabItem(parent, m_hWnd, FALSE);
            ::SetFocus(next && next != m_hWnd ? next : parent);
        }
        ClearHover();
    }
    return r;
}

LRESULT CBlackButton::OnLoseHover(WPARAM, LPARAM)
{
    ClearHover();
    return 0;
}

LRESULT CBlackButton::OnKillFocusMessage(WPARAM wParam, LPARAM lParam)
{
    ClearHover();
    return DefWindowProc(WM_KILLFOCUS, wParam, lParam);
}

LRESULT CBlackButton::OnMove(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(m_hWnd, &pt);
    HWND under = ::WindowFromPoint(pt);
    // Dragging onto the button with the left button held neither lights it nor sets m_bMouseOver.
    if ((wParam & MK_LBUTTON) && !m_bHover)
        return r;
    m_bMouseOver = 1;
    // WindowFromPoint decides, so the hover ends once another window lies under the pointer; leave
    // tracking is requested at each hover start, and its WM_MOUSELEAVE reaches OnLeave.
    if (under == m_hWnd && !m_bHover)
    {
        m_bHover = 1;
        Invalidate(TRUE);
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
    }
    else if (under != m_hWnd && m_bHover)
    {
        m_bHover = 0;
        Invalidate(TRUE);
    }
    return r;
}

LRESULT CBlackButton::OnLeave(WPARAM, LPARAM)
{
    m_bMouseOver = 0;
    ClearHover();
    return 0;
}

LRESULT CBlackButton::OnButtonDown(WPARAM wParam, LPARAM lParam)
{
    // m_bSpecial and m_bExpander come from the last DrawPush.
    if (m_bSpecial)
        Invalidate(TRUE);
    if (m_bExpander)
    {
        // Keeps the expander box in its pressed colours after release, for as long as m_bLatched
        // stays set.
        m_bLatched = 1;
        Invalidate(TRUE);
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CBlackButton::OnTimerMessage(WPARAM, LPARAM)
{
    if (m_hWnd && IsWindowVisible())
    {
        // Any timer id flips the highlight, so a running timer makes the body blink; hidden
        // buttons are left as they are.
        m_bHighlight = !m_bHighlight;
        Invalidate(TRUE);
    }
    return 0;
}

LRESULT CBlackButton::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    // Only types 0 and 1 touch m_bDefault; wParam 1 sets it and passes 0x0B on as the style.
    const UINT type = static_cast<UINT>(wParam) & 0x1F;
    if (type == 0 || type == 1)
        m_bDefault = type == 1;
    // The control stays owner-drawn.
    const WPARAM style = (wParam & ~static_cast<WPARAM>(0x14)) | 0x0B;
    return DefWindowProc(BM_SETSTYLE, style, lParam);
}

LRESULT CBlackButton::OnSetCheck(WPARAM wParam, LPARAM)
{
    if (!m_bCheckBox && !m_bRadio)
        return 0;
    // Indeterminate is kept as checked, so it draws a mark and BM_GETCHECK returns 1; push buttons
    // ignore the message.
    m_nCheck = wParam == BST_CHECKED || wParam == BST_INDETERMINATE;
    Invalidate(TRUE);
    return 0;
}

BOOL CBlackButton::OnClicked()
{
    // FALSE on every path lets the parent still receive BN_CLICKED; an expander click changes no
    // check state and takes no focus.
    if (m_bExpander)
        return FALSE;
    if (m_bRadio)
    {
        SendMessage(BM_SETCHECK, BST_CHECKED);
        // The other radio buttons of the group, forwards and (unless this one
        // starts the group) backwards, up to a group start or another kind of control.
        HWND dlg = ::GetParent(m_hWnd);
        for (BOOL backwards : {FALSE, TRUE})
        {
            // A button with WS_GROUP starts its group, so nothing before it belongs to the group.
            if (backwards && (GetWindowLong(m_hWnd, GWL_STYLE) & WS_GROUP))
                break;
            // GetNextDlgGroupItem wraps within the group, so coming back to this button ends the
            // walk; a control that is not a radio button ends it too, untouched.
            for (HWND h = GetNextDlgGroupItem(dlg, m_hWnd, backwards); h && h != m_hWnd;
                 h = GetNextDlgGroupItem(dlg, h, backwards))
            {
                if (!IsRadio(h))
                    break;
                ::SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
                if (GetWindowLong(h, GWL_STYLE) & WS_GROUP)
                    break;
            }
        }
    }
    SetFocus();
    if (m_bCheckBox)
    {
        // A radio button was already set above; a check box toggles with each click.
        m_nCheck = !m_nCheck;
        Invalidate(TRUE);
    }
    ClearHover();
    return FALSE;
}

void CBlackButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Copied from the system on each paint for the drawing methods to read.
    m_bPressed = (dis->itemState & ODS_SELECTED) != 0;
    m_bFocused = (dis->itemState & ODS_FOCUS) != 0;
    m_bDisabled = (dis->itemState & ODS_DISABLED) != 0;
    CDC* target = CDC::FromHandle(dis->hDC);
    CMemDC2 dc(target);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ oldFont = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    if (m_bCheckBox || m_bRadio)
        DrawCheck(&dc, dis->rcItem);
    else
        DrawPush(&dc, dis->rcItem);
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CBlackButton::DrawArrow(CDC* dc, const RECT& r, COLORREF colour)
{
    const int yc = (r.top + r.bottom) / 2;
    const int shift = m_bPressed ? 1 : 0;
    CSmartPen pen(dc, PS_SOLID, 1, colour);
    // Four vertical lines, each one pixel further right and two shorter: with yc 10 the first
    // covers y 7 to 13 and the last only y 10, a triangle with its tip at right minus 2, moved one
    // pixel right and down when pressed.
    for (int i = 0; i < 4; ++i)
    {
        const int x = r.right - 5 + i + shift;
        dc->MoveTo(x, yc - 3 + i + shift);
        dc->LineTo(x, yc + 4 - i + shift);
    }
}

void CBlackButton::DrawBody(CDC* dc, RECT body)
{
    body.top += 3;
    body.bottom -= 3;
    // The focus lights the body only with m_bHighlightFocused on; the timer's m_bHighlight lights
    // it regardless.
    const bool highlighted = (m_bFocused && m_bHighlightFocused) || m_bHighlight;
    const BodyLook look = LookFor(m_bDisabled, m_bPressed, m_bHover, highlighted, m_nScheme);
    DrawGradient(dc, body, look.top, look.bottom, 0);
    OutlineRect(dc, body, look.outline);
    Inflate(body, -1, -1);
    OutlineRect(dc, body, look.inner);
}

void CBlackButton::DrawPush(CDC* dc, const RECT& r)
{
    CString caption = gf::ui::detail::TextOf(m_hWnd).c_str();
    const int savedScheme = m_nScheme;
    // Shift is read at paint time; scheme 1 applies only to this paint, because m_nScheme is put
    // back at the end.
    if (!m_strAltCaption.IsEmpty() && m_bMouseOver && GetKeyState(VK_SHIFT) < 0)
    {
        caption = m_strAltCaption;
        m_nScheme = 1;
    }
    const COLORREF panel = m_bBottomRow ? gf::theme::kFrame : gf::theme::kPanel;
    const bool plusMinus = caption == u"%+" || caption == u"%-";
    if (plusMinus)
    {
        dc->FillSolidRect(&r, m_bHover ? RGB(96, 162, 243) : RGB(76, 142, 223));
        dc->FillSolidRect(r.left, r.top, 1, r.bottom - r.top, RGB(61, 132, 213));
    }
    else
        dc->FillSolidRect(&r, panel);
    // Reset on each paint and set by the branch chosen below, for OnButtonDown and the focus test
    // at the end.
    m_bSpecial = 0;
    m_bExpander = 0;
    const int shift = m_bPressed ? 1 : 0;
    // Searched from the second character: "x>>>" gives 0 and the box text "x", while ">>>" alone
    // gives -1 and is drawn as an ordinary caption.
    const int expanderAt = caption.GetLength() > 1 ? caption.Mid(1).Find(u">>>") : -1;
    if (caption == u">")
    {
        m_bSpecial = 1;
        DrawArrow(dc, r, m_bDisabled ? kGrayText : m_bHover ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
    else if (expanderAt >= 0)
    {
        m_bExpander = 1;
        const CString text = caption.Left(expanderAt + 1);
        DrawArrow(dc, r, m_bDisabled ? kGrayText : m_bHover ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT box{r.left, r.top + 2, r.right - 10, r.bottom - 2};
        COLORREF outline;
        COLORREF ink;
        if (m_bDisabled)
            outline = ink = kGrayText;
        else if (!m_bPressed && !m_bLatched)
        {
            outline = RGB(83, 87, 96);
            ink = RGB(0, 0, 0);
            if (m_bHover)
            {
                dc->FillSolidRect(&box, RGB(124, 191, 255));
                outline = RGB(63, 67, 76);
            }
        }
        else
        {
            dc->FillSolidRect(&box, RGB(85, 152, 233));
            outline = RGB(63, 67, 76);
            ink = RGB(255, 255, 255);
        }
        OutlineRect(dc, box, outline);
        dc->SetTextColor(ink);
        dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    else if (caption == u"?")
    {
        m_bSpecial = 1;
        // Writes m_crText itself, so this colour stays in the field for later DrawCaption and
        // DrawCheck calls.
        m_crText = m_bHover ? RGB(255, 255, 255) : RGB(80, 85, 100);
        RECT t = r;
        Offset(t, shift, shift);
        dc->SetTextColor(m_crText);
        dc->DrawText(caption, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    else if (caption.Left(7) == u"http://")
    {
        m_bSpecial = 1;
        const CString link = caption.Mid(7);
        const COLORREF ink = m_bPressed ? RGB(0, 0, 65) : m_bHover ? RGB(0, 0, 180) : RGB(0, 0, 128);
        // Measured to place the underline: a link 60 wide in a rectangle from 0 to 100 is
        // underlined from x 20 to 80.
        RECT measure{0, 0, 0, 0};
        dc->DrawText(link, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        RECT t = r;
        dc->SetTextColor(ink);
        dc->DrawText(link, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        const int w = measure.right - measure.left;
        const int h = measure.bottom - measure.top;
        const int x = (r.left + r.right - w) / 2;
        const int y = (r.top + r.bottom + h) / 2 - 1;
        CSmartPen pen(dc, PS_SOLID, 1, ink);
        dc->MoveTo(x, y);
        dc->LineTo(x + w, y);
    }
    else if (plusMinus)
    {
        m_bSpecial = 1;
        m_crText = m_bHover ? RGB(255, 255, 255) : RGB(200, 200, 200);
        RECT t = r;
        // "%-" draws an underscore raised 5 pixels more than the plus.
        Offset(t, shift, shift - 1 - (caption == u"%-" ? 5 : 0));
        dc->SetTextColor(m_crText);
        dc->DrawText(caption == u"%+" ? CString(u"+") : CString(u"_"), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    else
    {
        // "&>" gets an ordinary body, unlike a bare ">", which draws only the arrow.
        const CString shown = caption == u"&>" ? CString(u">") : caption;
        DrawBody(dc, r);
        RECT body{r.left, r.top + 3, r.right, r.bottom - 3};
        const bool image = m_nImage >= 0 && m_pImages && m_pImages->GetSafeHandle();
        RECT area = body;
        if (image)
        {
            int cx = 0;
            int cy = 0;
            ImageList_GetIconSize(m_pImages->GetSafeHandle(), &cx, &cy);
            int x = body.left + 4;
            // Centred only when there is no text and the image fits; otherwise it sits 4 pixels
            // from the left, and the text starts 6 pixels after it.
            if (shown.IsEmpty() && cx < body.right - body.left)
                x = (body.left + body.right - cx) / 2;
            const int y = cy < body.bottom - body.top ? (body.top + body.bottom - cy) / 2 : body.top;
            m_pImages->Draw(dc, m_nImage, POINT{x, y}, ILD_TRANSPARENT);
            area.left = x + cx + 6;
        }
        if (!shown.IsEmpty())
            DrawCaption(dc, area, shown, image);
    }
    // A special caption has no body to light, and a body lit all the time or never by
    // the focus cannot show it: the focus gets a frame instead.
    const bool bodyShowsFocus = m_bHighlightFocused && !m_bHighlight && !m_bSpecial && !m_bExpander;
    if (m_bFocused && !bodyShowsFocus)
    {
        RECT focus = r;
        Inflate(focus, -1, -1);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkColor(RGB(0, 0, 0));
        dc->DrawFocusRect(&focus);
    }
    m_nScheme = savedScheme;
}

void CBlackButton::DrawCaption(CDC* dc, RECT area, const CString& caption, BOOL withImage)
{
    dc->SetTextColor(m_bDisabled ? kDisabledText : m_crText);
    if (withImage)
    {
        area.right -= 4;
        dc->DrawText(caption, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    RECT measure{0, 0, 0, 0};
    dc->DrawText(caption, &measure, DT_CALCRECT | DT_SINGLELINE);
    const int w = measure.right - measure.left;
    const int h = measure.bottom - measure.top;
    // A caption 40 by 14 in an area 100 by 30 starts 30 from the left and 8 from the top.
    RECT t{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0, 0};
    t.right = t.left + w;
    t.bottom = t.top + h;
    dc->DrawText(caption, &t, DT_CENTER | DT_SINGLELINE);
}

void CBlackButton::DrawCheck(CDC* dc, const RECT& r)
{
    const bool checked = m_nCheck != 0;
    const COLORREF panel = m_bBottomRow ? gf::theme::kFrame : gf::theme::kPanel;
    dc->FillSolidRect(&r, panel);
    RECT box{r.left, r.top + 2, r.left + 12, r.top + 14};
    // RestoreDC undoes the ExcludeCorners clips before the caption is drawn.
    const int saved = dc->SaveDC();
    RECT shape = box;
    if (m_bRadio)
    {
        // The radio shape is 10 by 10 inside the 12-pixel box, with its corners cut.
        Inflate(shape, -1, -1);
        ExcludeCorners(dc, shape);
    }
    COLORREF outline;
    COLORREF mark;
    if (m_bDisabled && m_bDarkDisabledBox)
        outline = mark = RGB(70, 71, 72);
    else if (m_bDisabled)
    {
        dc->FillSolidRect(&shape, RGB(132, 137, 150));
        outline = mark = RGB(108, 113, 132);
    }
    else if (checked)
    {
        DrawGradient(dc, shape, m_bHover ? RGB(209, 242, 255) : RGB(169, 202, 243),
                     m_bHover ? RGB(108, 160, 223) : RGB(68, 121, 183), 0);
        outline = mark = m_bHover ? RGB(70, 71, 72) : kOutline;
    }
    else
    {
        DrawGradient(dc, shape, m_bHover ? RGB(204, 207, 216) : RGB(179, 182, 191),
                     m_bHover ? RGB(157, 161, 173) : RGB(132, 136, 148), 0);
        outline = mark = m_bHover ? RGB(70, 71, 72) : kOutline;
    }
    OutlineRect(dc, shape, outline);
    if (checked)
    {
        if (m_bRadio)
        {
            RECT dot = shape;
            // Shrunk by 3 on each side: a 4 by 4 dot, with its corners cut.
            Inflate(dot, -3, -3);
            ExcludeCorners(dc, dot);
            dc->FillSolidRect(&dot, mark);
        }
        else
            for (POINT p : kCheckMark)
                dc->SetPixelV(box.left + 1 + p.x, box.top + 1 + p.y, mark);
    }
    dc->RestoreDC(saved);
    const CString caption = gf::ui::detail::TextOf(m_hWnd).c_str();
    RECT area{box.right, r.top, r.right, r.bottom};
    Offset(area, 6, 1);
    // Style bit 0x200 turns the caption into a filled bar with centred white text; the hover
    // colour wins over the checked one.
    if ((GetWindowLong(m_hWnd, GWL_STYLE) & 0x200) != 0)
    {
        dc->FillSolidRect(&area, m_bHover ? RGB(101, 167, 248) : checked ? RGB(86, 152, 233) : RGB(146, 148, 149));
        dc->SetTextColor(RGB(255, 255, 255));
        dc->DrawText(caption, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    else if (!caption.IsEmpty())
    {
        COLORREF ink = m_bDisabled ? kDisabledText : m_crText;
        // On the bottom row the text colour follows hover only, even when disabled.
        if (m_bBottomRow)
            ink = m_bHover ? RGB(255, 255, 255) : RGB(200, 202, 204);
        dc->SetTextColor(ink);
        dc->DrawText(caption, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (m_bFocused && m_bFocusRect)
    {
        // Kept inside the button, so that all four sides show.
        RECT focus = area;
        // One pixel outside the caption area, then cut back to the button's right and bottom
        // edges.
        Inflate(focus, 1, 1);
        focus.right = std::min(focus.right, r.right);
        focus.bottom = std::min(focus.bottom, r.bottom);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkColor(RGB(0, 0, 0));
        dc->DrawFocusRect(&focus);
    }
}
