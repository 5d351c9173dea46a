// The standard controls "Button" and "Static".

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Cursor.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/UpDown.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <string>

namespace
{
using gf::ui::detail::NotifyParent;
using gf::ui::detail::StyleOf;
// kFont holds the HFONT from WM_SETFONT. kState holds the button's check, push and focus bits
// packed into the handle value. CommonMessage removes both at WM_NCDESTROY.
const char16_t kFont[] = u"GfCtlFont";
const char16_t kState[] = u"GfCtlState";

UINT ButtonState(HWND h)
{
    // With no property set, the state reads as 0: unchecked, not pushed, no focus.
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(GetProp(h, kState)));
}

void SetButtonState(HWND h, UINT state)
{
    // Repaints only on a real change, so repeated mouse moves inside a pushed button cost nothing.
    if (state != ButtonState(h))
    {
        SetProp(h, kState, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(state)));
        InvalidateRect(h, nullptr, TRUE);
    }
}

// The icon a static of the SS_ICON style names ("#<id>"), at its natural size in
// the top left corner; its clear pixels leave the ground as it is.
void DrawIconOfText(HWND h, HDC dc)
{
    const std::u16string text = gf::ui::detail::TextOf(h);
    if (text.size() < 2 || text[0] != u'#')
        return;
    UINT id = 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        // Any non-digit abandons the icon. A digit is refused once id already exceeds 0xFFFF,
        // which bounds the number. "#128" reads as 1, then 12, then 128.
        if (text[i] < u'0' || text[i] > u'9' || id > 0xFFFF)
            return;
        id = id * 10 + (text[i] - u'0');
    }
    gf::ui::CursorImage picture;
    // The pixel count must equal width × height, or the loop below could read past the pixels.
    if (!gf::ui::LoadIconPicture(id, &picture) ||
        picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
        return;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint32_t p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            // Pixels are 0xAARRGGBB. Only fully opaque ones are drawn, so partly transparent edges
            // also leave the ground.
            if ((p >> 24) == 0xFF)
                SetPixelV(dc, x, y, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
}

void DrawLabel(HWND h, HDC dc, RECT r, UINT format)
{
    const std::u16string text = gf::ui::detail::TextOf(h);
    HGDIOBJ font = GetProp(h, kFont);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h))
        SetTextColor(dc, RGB(109, 109, 109));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    if (old)
        SelectObject(dc, old);
}

void Frame(HDC dc, RECT r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

void Fill(HDC dc, RECT r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// The dotted frame of the control that has the focus.
void DrawFocus(HDC dc, RECT r)
{
    // An empty or inverted rectangle, such as a label squeezed to nothing, draws no frame.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Fixed colours keep the dots black and white, whatever text colour the label left in the DC.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &r);
}

// A disc of the given radius centred in the square r, row by row: pixel (x, y)
// belongs to it when its centre lies within the radius. No edge is blended.
void FillDisc(HDC dc, RECT r, double radius, COLORREF c)
{
    // Example with a 13-pixel box at 0 and radius 6.5: cx is 6.5. Row 0 has dy -6 and half 2.5, so
    // left = ceil(3.5) = 4 and right = floor(8.5) + 1 = 9. The row covers pixels 4 to 8.
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    for (int y = r.top; y < r.bottom; ++y)
    {
        const double dy = y + 0.5 - cy;
        if (dy * dy > radius * radius)
            continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        const int left = static_cast<int>(std::ceil(cx - half - 0.5));
        const int right = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
        if (right > left)
            Fill(dc, RECT{left, y, right, y + 1}, c);
    }
}

// Font, text and painting shared by both classes.
bool CommonMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_SETFONT:
        SetProp(h, kFont, reinterpret_cast<HANDLE>(wParam));
        // The low word of lParam is the redraw flag. Without it the new font shows at the next
        // paint.
        if (LOWORD(lParam))
            InvalidateRect(h, nullptr, TRUE);
        *result = 0;
        return true;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(GetProp(h, kFont));
        return true;
    case WM_SETTEXT:
    case WM_ENABLE:
        *result = DefWindowProc(h, message, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return true;
    case WM_NCDESTROY:
        RemoveProp(h, kFont);
        RemoveProp(h, kState);
        *result = 0;
        return true;
    default:
        return false;
    }
}

UINT ButtonType(HWND h)
{
    return static_cast<UINT>(StyleOf(h) & BS_TYPEMASK);
}

bool IsCheckType(UINT type)
{
    // Push buttons, group boxes and owner-drawn buttons hold no check. BM_SETCHECK ignores them.
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Clears the other auto radio buttons of the group.
void UncheckGroup(HWND h)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    // The walk wraps around the group and stops on returning to h or on null. Plain radio buttons
    // in the group keep their check; only auto ones are cleared.
    for (HWND other = GetNextDlgGroupItem(parent, h, FALSE); other && other != h;
         other = GetNextDlgGroupItem(parent, other, FALSE))
    {
        if ((StyleOf(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a click does: the automatic styles change their check, then BN_CLICKED.
void Clicked(HWND h)
{
    const UINT type = ButtonType(h);
    // The low two bits are the check state: 0 unchecked, 1 checked, 2 indeterminate.
    const UINT check = ButtonState(h) & 3;
    if (type == BS_AUTOCHECKBOX)
        SendMessage(h, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (type == BS_AUTO3STATE)
        SendMessage(h, BM_SETCHECK, (check + 1) % 3, 0);
    else if (type == BS_AUTORADIOBUTTON)
    {
        // The group is cleared before this button is checked, so it ends as the only checked auto
        // radio button.
        UncheckGroup(h);
        SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
    }
    // BN_CLICKED goes to the parent for every type that reaches here, automatic or not.
    NotifyParent(h, BN_CLICKED);
}

void PaintButton(HWND h, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    const UINT type = ButtonType(h);
    const UINT state = ButtonState(h);
    if (type == BS_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((state & BST_PUSHED) ? ODS_SELECTED : 0) | ((state & BST_FOCUS) ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = r;
        // An owner-drawn button paints nothing itself. The parent draws the whole client
        // rectangle.
        SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // Check boxes, radio buttons and group boxes sit on their parent's background.
    const bool onParent = type == BS_GROUPBOX || IsCheckType(type);
    gf::ui::detail::ParentColours colours(h, dc, onParent ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN, RGB(0, 0, 0),
                                          RGB(240, 240, 240));
    if (onParent)
        colours.Fill(dc, r);
    if (type == BS_GROUPBOX)
    {
        RECT frame = r;
        // The frame starts 6 pixels down. The label is drawn transparently in the top 13 pixels, 8
        // in from each side, so it sits on the frame's top line.
        frame.top += 6;
        Frame(dc, frame, RGB(160, 160, 160));
        RECT label{r.left + 8, r.top, r.right - 8, r.top + 13};
        DrawLabel(h, dc, label, DT_LEFT | DT_SINGLELINE | DT_TOP);
        return;
    }
    if (IsCheckType(type))
    {
        const int box = 13;
        // The box is centred vertically: a client height of 20 gives top (20 - 13) / 2 = 3.
        const int top = (r.top + r.bottom - box) / 2;
        RECT b{r.left, top, r.left + box, top + box};
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
        {
            // A round box: a ring, its white inside and, when chosen, a dot.
            FillDisc(dc, b, box / 2.0, RGB(51, 51, 51));
            // A white disc of radius 5.5 over the dark one of 6.5 leaves a one-pixel ring.
            FillDisc(dc, b, box / 2.0 - 1, RGB(255, 255, 255));
            if (state & 3)
                FillDisc(dc, b, 2.5, RGB(0, 0, 0));
        }
        else
        {
            Fill(dc, b, RGB(255, 255, 255));
            Frame(dc, b, RGB(51, 51, 51));
            // An indeterminate check is a grey square inset 3 pixels in the box.
            if ((state & 3) == BST_INDETERMINATE)
            {
                RECT mark{b.left + 3, b.top + 3, b.right - 3, b.bottom - 3};
                Fill(dc, mark, RGB(160, 160, 160));
            }
            else if (state & 3)
            {
                // The tick: seven columns three pixels high, down to the third and up from there.
                static constexpr int kTickTop[] = {2, 3, 4, 3, 2, 1, 0};
                for (int x = 0; x < 7; ++x)
                {
                    // For column x = 2, the offset is 4, so that column fills rows b.top + 7 to
                    // b.top + 9: the lowest point of the tick.
                    const int top = b.top + 3 + kTickTop[x];
                    Fill(dc, RECT{b.left + 3 + x, top, b.left + 4 + x, top + 3}, RGB(0, 0, 0));
                }
            }
        }
        RECT label{r.left + box + 4, r.top, r.right, r.bottom};
        DrawLabel(h, dc, label, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        if (state & BST_FOCUS)
            DrawFocus(dc, label);
        return;
    }
    // Pushed buttons fill light blue. A default push button is framed in blue, others in grey.
    Fill(dc, r, (state & BST_PUSHED) ? RGB(204, 228, 247) : RGB(225, 225, 225));
    Frame(dc, r, type == BS_DEFPUSHBUTTON ? RGB(0, 120, 215) : RGB(173, 173, 173));
    DrawLabel(h, dc, r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    if (state & BST_FOCUS)
        DrawFocus(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
}

LRESULT ButtonProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Font, text, enabling and destruction go to CommonMessage before the type-specific handling.
    if (CommonMessage(h, message, wParam, lParam, &result))
        return result;
    const UINT type = ButtonType(h);
    switch (message)
    {
    case WM_GETDLGCODE:
        switch (type)
        {
        case BS_DEFPUSHBUTTON:
            // These codes let the dialog find its default button and move between radio buttons
            // with the arrows.
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    case BM_GETCHECK:
        return ButtonState(h) & 3;
    case BM_SETCHECK:
        if (IsCheckType(type))
        {
            // BST_INDETERMINATE is kept only by three-state types. BM_SETCHECK 2 on a
            // BS_AUTOCHECKBOX stores 1.
            UINT check = static_cast<UINT>(wParam) & 3;
            if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
                check = BST_CHECKED;
            // Replaces only the check bits; the push and focus bits stay.
            SetButtonState(h, (ButtonState(h) & ~3u) | check);
        }
        return 0;
    case BM_GETSTATE:
        return ButtonState(h);
    case BM_SETSTATE:
        SetButtonState(h, wParam ? (ButtonState(h) | BST_PUSHED) : (ButtonState(h) & ~static_cast<UINT>(BST_PUSHED)));
        return 0;
    case BM_SETSTYLE:
        SetWindowLong(h, GWL_STYLE, static_cast<LONG>((StyleOf(h) & ~0xFFFFL) | (wParam & 0xFFFF)));
        if (lParam)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        // A programmatic click acts as a mouse click, except on a disabled button or a group box.
        if (IsWindowEnabled(h) && type != BS_GROUPBOX)
            Clicked(h);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(h);
        // The capture sends moves and the release here even when the pointer leaves the button.
        SetCapture(h);
        SetButtonState(h, ButtonState(h) | BST_PUSHED);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == h)
        {
            RECT r;
            GetClientRect(h, &r);
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const bool inside = pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
            // While captured, the pushed look follows the pointer. Releasing outside then clicks
            // nothing.
            SetButtonState(h, inside ? (ButtonState(h) | BST_PUSHED) : (ButtonState(h) & ~static_cast<UINT>(BST_PUSHED)));
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h)
        {
            // PUSHED is read first because ReleaseCapture sends WM_CAPTURECHANGED, which clears
            // it.
            const bool pushed = ButtonState(h) & BST_PUSHED;
            SetButtonState(h, ButtonState(h) & ~static_cast<UINT>(BST_PUSHED));
            ReleaseCapture();
            if (pushed)
                Clicked(h);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Any loss of capture cancels the press, so no click follows.
        SetButtonState(h, ButtonState(h) & ~static_cast<UINT>(BST_PUSHED));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX)
            SetButtonState(h, ButtonState(h) | BST_PUSHED);
        return 0;
    case WM_KEYUP:
        // A click needs the earlier Space press. A key-up alone, or after the focus left, does
        // nothing.
        if (wParam == VK_SPACE && (ButtonState(h) & BST_PUSHED))
        {
            SetButtonState(h, ButtonState(h) & ~static_cast<UINT>(BST_PUSHED));
            Clicked(h);
        }
        return 0;
    case WM_SETFOCUS:
        SetButtonState(h, ButtonState(h) | BST_FOCUS);
        if (StyleOf(h) & BS_NOTIFY)
            NotifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus also cancels a press in progress, from Space or the mouse.
        SetButtonState(h, ButtonState(h) & ~static_cast<UINT>(BST_FOCUS | BST_PUSHED));
        if (StyleOf(h) & BS_NOTIFY)
            NotifyParent(h, BN_KILLFOCUS);
        return 0;
    default:
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam,
                                              [&](HDC dc) { PaintButton(h, dc); });
    }
}

void PaintStatic(HWND h, UINT type, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    gf::ui::detail::ParentColours colours(h, dc, WM_CTLCOLORSTATIC, RGB(0, 0, 0), RGB(240, 240, 240));
    // An owner-drawn static gets no fill, since its parent paints the whole area.
    if (type != SS_OWNERDRAW)
        colours.Fill(dc, r);
    if (type == SS_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = IsWindowEnabled(h) ? 0 : ODS_DISABLED;
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = r;
        SendMessage(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    else if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME)
        Frame(dc, r,
              type == SS_BLACKFRAME   ? RGB(0, 0, 0)
              : type == SS_WHITEFRAME ? RGB(255, 255, 255)
                                      : RGB(160, 160, 160));
    else if (type == SS_ICON)
        DrawIconOfText(h, dc);
    else if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
             type == SS_LEFTNOWORDWRAP)
    {
        // Example: SS_CENTER without an ellipsis gives DT_CENTER | DT_WORDBREAK. SS_LEFTNOWORDWRAP
        // and SS_SIMPLE stay on unwrapped lines.
        UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        // A text that is shortened to its one line is not wrapped.
        const LONG ellipsis = StyleOf(h) & SS_ELLIPSISMASK;
        if (ellipsis)
            format |= DT_SINGLELINE | (ellipsis == SS_PATHELLIPSIS ? DT_PATH_ELLIPSIS
                                       : ellipsis == SS_ENDELLIPSIS ? DT_END_ELLIPSIS
                                                                    : DT_WORD_ELLIPSIS);
        else if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT)
            format |= DT_WORDBREAK;
        // Without SS_NOPREFIX an ampersand marks the next character instead of being drawn.
        if (StyleOf(h) & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        DrawLabel(h, dc, r, format);
    }
}

LRESULT StaticProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CommonMessage(h, message, wParam, lParam, &result))
        return result;
    const UINT type = static_cast<UINT>(StyleOf(h) & SS_TYPEMASK);
    switch (message)
    {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        // Clicks reach the parent only with SS_NOTIFY; otherwise they are swallowed.
        if (StyleOf(h) & SS_NOTIFY)
            NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(h) & SS_NOTIFY)
            NotifyParent(h, STN_DBLCLK);
        return 0;
    default:
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam,
                                              [&](HDC dc) { PaintStatic(h, type, dc); });
    }
}
} // namespace

namespace gf::ui
{
// Registers every class the framework draws itself. Button and Static are implemented in this
// file; the others are registered by their own functions.
void RegisterControlClasses()
{
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterScrollBarClass();
    RegisterComboBoxClass();
    RegisterTrackbarClass();
    RegisterToolTipClass();
    RegisterProgressClass();
    RegisterUpDownClass();
    detail::RegisterControlClass(u"Button", ButtonProc);
    detail::RegisterControlClass(u"Static", StaticProc);
}
} // namespace gf::ui
