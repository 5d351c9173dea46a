// The standard non-client frame: its size, painting and hit-testing, moving a
// window by its caption, and WM_PRINT.

#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/UiState.h"
#include "platform/ui/Window.h"
#include "platform/gdi/Win32Gdi.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace gf::ui;

namespace
{
constexpr COLORREF FrameFace = RGB(212, 208, 200);
constexpr COLORREF FrameShadow = RGB(128, 128, 128);
constexpr COLORREF FrameDark = RGB(64, 64, 64);
constexpr COLORREF FrameLight = RGB(255, 255, 255);
constexpr COLORREF CaptionFill = RGB(10, 36, 106);
constexpr COLORREF CaptionText = RGB(255, 255, 255);

// Both bits of WS_CAPTION must be set; WS_BORDER or WS_DLGFRAME on its own gives no caption.
bool HasCaption(DWORD style)
{
    return (style & WS_CAPTION) == WS_CAPTION;
}

// Width of the outer frame: sizing, dialog or thin border.
int OuterFrame(DWORD style, DWORD exStyle)
{
    // The first match wins: a sizing frame outranks a dialog frame, which outranks a thin border.
    // The horizontal metric is used for every side.
    if (style & WS_THICKFRAME)
        return GetSystemMetrics(SM_CXFRAME);
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER)
        return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// A client edge outranks a static edge when both are set. The result is added to the outer frame
// on all four sides.
int InnerEdge(DWORD exStyle)
{
    return (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE)
         : (exStyle & WS_EX_STATICEDGE) ? GetSystemMetrics(SM_CXBORDER)
                                        : 0;
}

// Empty or inverted rectangles draw nothing. A brush is created and deleted on every call.
void Fill(HDC dc, const RECT& r, COLORREF c)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A band `width` pixels wide inside r, in two colours: top and left, bottom and right.
void Band(HDC dc, const RECT& r, int width, COLORREF topLeft, COLORREF bottomRight)
{
    // Top and left are filled first, so bottom and right overwrite the two corners they share.
    // With r {0,0,10,10} and width 1, pixel (9,0) ends up in bottomRight.
    Fill(dc, RECT{r.left, r.top, r.right, r.top + width}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + width, r.bottom}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - width, r.top, r.right, r.bottom}, bottomRight);
}

RECT Inset(RECT r, int d)
{
    return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d};
}

struct FrameInfo
{
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT window{}; // screen coordinates
    RECT client{}; // window coordinates
};

// Moves the client rectangle into window coordinates through the screen position of the client
// origin. A window at (100,50) whose client origin is at (104,73) and whose client is 200 by 100
// gets client {4,23,204,123}.
bool ReadFrame(HWND hwnd, FrameInfo& f)
{
    RECT c;
    if (!GetWindowRect(hwnd, &f.window) || !GetClientRect(hwnd, &c))
        return false;
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    f.client = RECT{o.x - f.window.left, o.y - f.window.top, o.x - f.window.left + c.right,
                    o.y - f.window.top + c.bottom};
    f.style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    f.exStyle = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
    return true;
}

bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom;
}
} // namespace

namespace gf::ui
{
// These same insets drive DefNcCalcSize, AdjustWindowRectEx and the drawing in DrawDefaultFrame.
// With an outer frame of 4, a client edge of 2 and a caption of 18, the result is {6,24,6,6}.
RECT DefaultFrameInsets(DWORD style, DWORD exStyle)
{
    const int outer = OuterFrame(style, exStyle) + InnerEdge(exStyle);
    RECT in{outer, outer, outer, outer};
    if (HasCaption(style))
        in.top += GetSystemMetrics(SM_CYCAPTION);
    return in;
}

LRESULT DefNcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // When wParam is set, the proposed rectangle is the first one in NCCALCSIZE_PARAMS; otherwise
    // lParam is a bare RECT. Either way it is shrunk in place to the client area.
    RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    if (!r)
        return 0;
    const RECT in = DefaultFrameInsets(static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)),
                                       static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE)));
    r->left += in.left;
    r->top += in.top;
    // Clamped so that a window smaller than its frame gets an empty client rather than an inverted
    // one.
    r->right = std::max(r->left, r->right - in.right);
    r->bottom = std::max(r->top, r->bottom - in.bottom);
    return 0;
}

void DrawDefaultFrame(HWND hwnd, HDC dc)
{
    FrameInfo f;
    if (!dc || !ReadFrame(hwnd, f))
        return;
    RECT r{0, 0, f.window.right - f.window.left, f.window.bottom - f.window.top};
    const int outer = OuterFrame(f.style, f.exStyle);
    // For sizing and dialog frames, the whole window is first filled with the face colour, then a
    // raised two-pixel edge is drawn at its rim. The rest of the frame width stays face-coloured.
    if (f.style & (WS_THICKFRAME | WS_DLGFRAME) || (f.exStyle & WS_EX_DLGMODALFRAME))
    {
        Fill(dc, r, FrameFace);
        Band(dc, r, 1, FrameFace, FrameDark);
        Band(dc, Inset(r, 1), 1, FrameLight, FrameShadow);
    }
    else if (outer)
    {
        // A plain border is a solid dark band of the full outer width.
        Band(dc, r, outer, FrameDark, FrameDark);
    }
    r = Inset(r, outer);
    if (HasCaption(f.style))
    {
        RECT cap{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION)};
        Fill(dc, cap, CaptionFill);
        const int n = GetWindowTextLength(hwnd);
        // The buffer has room for the terminator. The string is then cut to the count that
        // GetWindowText actually copied, which may be shorter than the reported length.
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), n + 1)));
        // The stock font is selected only for the caption text, and the old font is put back so
        // the caller's DC keeps its own font.
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, CaptionText);
        RECT tr{cap.left + 4, cap.top, cap.right - 4, cap.bottom};
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, oldFont);
        r.top = cap.bottom;
    }
    if (f.exStyle & WS_EX_CLIENTEDGE)
    {
        Band(dc, r, 1, FrameShadow, FrameLight);
        Band(dc, Inset(r, 1), 1, FrameDark, FrameFace);
    }
    else if (f.exStyle & WS_EX_STATICEDGE)
    {
        Band(dc, r, 1, FrameShadow, FrameLight);
    }
}

LRESULT DefNcHitTest(HWND hwnd, POINT screen)
{
    FrameInfo f;
    // Returns HTNOWHERE both when the window cannot be read and when the point lies outside the
    // window rectangle.
    if (!ReadFrame(hwnd, f) || !Inside(f.window, screen))
        return HTNOWHERE;
    const POINT p{screen.x - f.window.left, screen.y - f.window.top};
    if (Inside(f.client, p))
        return HTCLIENT;
    const int w = f.window.right - f.window.left, h = f.window.bottom - f.window.top;
    const int outer = OuterFrame(f.style, f.exStyle);
    // Sizing codes are given only for a sizing frame and only within its outer band. Every other
    // non-client spot outside the caption is HTBORDER.
    if ((f.style & WS_THICKFRAME) && !Inside(RECT{outer, outer, w - outer, h - outer}, p))
    {
        // Corners reach along each edge as far as a caption button is wide.
        const int corner = GetSystemMetrics(SM_CXSIZE);
        // A worked case with w 400, h 300, outer 4 and corner 18: (2,10) is on the left band and
        // within 18 of the top, giving HTTOPLEFT; (2,150) gives HTLEFT; (200,1) gives HTTOP.
        const bool left = p.x < corner, right = p.x >= w - corner;
        const bool top = p.y < corner, bottom = p.y >= h - corner;
        if (p.y < outer)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (p.y >= h - outer)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (p.x < outer)
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // The caption runs between the outer bands and extends one caption height down from the outer
    // frame.
    if (HasCaption(f.style) && p.y >= outer && p.y < outer + GetSystemMetrics(SM_CYCAPTION) && p.x >= outer &&
        p.x < w - outer)
        return HTCAPTION;
    return HTBORDER;
}

LRESULT DefSetCursor(HWND hwnd, HWND cursorWnd, UINT hit, UINT mouseMessage)
{
    // The parent may decide for its children first.
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
    {
        // A nonzero answer from the parent means it has set the cursor, so nothing more is done
        // here.
        if (HWND parent = GetParent(hwnd);
            parent && SendMessage(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(cursorWnd),
                                  MAKELPARAM(hit, mouseMessage)))
            return TRUE;
    }
    // The cursor is over another window, so this one sets nothing and answers FALSE.
    if (cursorWnd != hwnd)
        return FALSE;
    LPCTSTR shape = IDC_ARROW;
    // The hit code is read as a signed 16-bit value so that negative codes such as HTERROR match
    // their constants. Codes without a case get the arrow.
    switch (static_cast<int>(static_cast<short>(hit)))
    {
    case HTCLIENT:
    {
        // The class cursor is used in the client area; when there is none, FALSE leaves the cursor
        // unset.
        HCURSOR own = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
        if (!own)
            return FALSE;
        SetCursor(own);
        return TRUE;
    }
    case HTLEFT:
    case HTRIGHT:
        shape = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        shape = IDC_SIZENS;
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        shape = IDC_SIZENWSE;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        shape = IDC_SIZENESW;
        break;
    default:
        break;
    }
    SetCursor(LoadCursor(nullptr, shape));
    return TRUE;
}

void MoveWithMouse(HWND hwnd)
{
    // A press that has already ended moves nothing.
    if (GetAsyncKeyState(VK_LBUTTON) >= 0 || !IsWindow(hwnd))
        return;
    // Each later cursor position's offset from start is applied to startRect, so the window keeps
    // the grabbed point under the cursor.
    POINT start;
    RECT startRect;
    GetCursorPos(&start);
    GetWindowRect(hwnd, &startRect);
    // A child is placed in its parent's client coordinates, so moveTo converts the screen position
    // first.
    const bool child = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    auto moveTo = [&](RECT r) {
        POINT at{r.left, r.top};
        if (child)
            ScreenToClient(GetParent(hwnd), &at);
        SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Capture keeps mouse input coming to this loop. Losing capture, or the window being
    // destroyed, ends the move.
    SetCapture(hwnd);
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    MSG msg;
    while (IsWindow(hwnd) && GetCapture() == hwnd)
    {
        // On WM_QUIT or a GetMessage failure, the quit message is posted again so that the
        // caller's own loop still sees it and ends.
        if (GetMessage(&msg, nullptr, 0, 0) <= 0)
        {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)
        {
            // The window follows the cursor as it was when the input came.
            RECT r = startRect;
            OffsetRect(&r, msg.pt.x - start.x, msg.pt.y - start.y);
            // WM_MOVING lets the window change r in place before the position is applied.
            SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
            moveTo(r);
            if (msg.message == WM_LBUTTONUP)
                break;
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
        {
            moveTo(startRect);
            break;
        }
        // Other mouse input waits until the move is over.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            continue;
        // Everything else, including painting and keys, is handled as usual during the move.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Capture is released only if it is still held. WM_EXITSIZEMOVE pairs with the
    // WM_ENTERSIZEMOVE sent above.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (IsWindow(hwnd))
        SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void PrintWindowParts(HWND hwnd, HDC dc, UINT flags)
{
    if (!dc || ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)))
        return;
    FrameInfo f;
    if (!ReadFrame(hwnd, f))
        return;
    const int saved = SaveDC(dc);
    // The frame is drawn only when a non-client area exists, that is, when the client does not
    // cover the whole window.
    if ((flags & PRF_NONCLIENT) && (f.client.left || f.client.top ||
                                    f.client.right != f.window.right - f.window.left ||
                                    f.client.bottom != f.window.bottom - f.window.top))
        DrawDefaultFrame(hwnd, dc);
    // From here on, the DC's origin is the client's top-left and drawing is clipped to the client,
    // so WM_ERASEBKGND and WM_PRINTCLIENT handlers draw in client coordinates.
    OffsetViewportOrgEx(dc, f.client.left, f.client.top, nullptr);
    IntersectClipRect(dc, 0, 0, f.client.right - f.client.left, f.client.bottom - f.client.top);
    if (flags & PRF_ERASEBKGND)
        SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (flags & PRF_CLIENT)
        SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), static_cast<LPARAM>(flags));
    if (flags & PRF_CHILDREN)
    {
        // Bottom first, so that the windows on top are drawn last.
        std::vector<HWND> children;
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            if (!(GetWindowLongPtr(*it, GWL_STYLE) & WS_VISIBLE))
                continue;
            RECT r;
            GetWindowRect(*it, &r);
            // Mapping to hwnd gives client coordinates, and the viewport offset adds to the client
            // offset already set, so each child draws at its own origin. The same flags pass down,
            // so grandchildren are printed too.
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
            const int inner = SaveDC(dc);
            OffsetViewportOrgEx(dc, r.left, r.top, nullptr);
            IntersectClipRect(dc, 0, 0, r.right - r.left, r.bottom - r.top);
            SendMessage(*it, WM_PRINT, reinterpret_cast<WPARAM>(dc), static_cast<LPARAM>(flags));
            RestoreDC(dc, inner);
        }
    }
    RestoreDC(dc, saved);
}
} // namespace gf::ui

// The inverse of DefNcCalcSize: client {0,0,200,100} with insets {6,24,6,6} becomes window
// {-6,-24,206,106}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    const RECT in = DefaultFrameInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}
