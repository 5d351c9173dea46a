/*
 * Runs the HTML control's window. A window procedure attaches an HtmlView to each window at
 * WM_NCCREATE, deletes it at WM_NCDESTROY and hands every other message to WindowMessage. Page
 * text arrives as the window text, a load-file message or an append message; ShowHtml parses it
 * with litehtml against one shared context, then Layout renders it to the client width and sizes
 * the child scroll bar. Painting draws the document moved up by m_scrollY, and mouse messages give
 * litehtml document coordinates (client y plus m_scrollY), so a clicked link reaches the parent as
 * WM_NOTIFY and, unless the parent claims it, goes to xdg-open.
 */
#include "platform/html/HtmlView.h"

#include "platform/base/String.h"
#include "platform/files/Programs.h"
#include "platform/html/Html.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace gf::html
{
namespace
{
// One wheel notch of WHEEL_DELTA scrolls 3 × 16 = 48 pixels, and Page Up or Page Down keep one
// step of the old view in sight.
constexpr int kLineStep = 16;               // pixels per scroll-bar line and wheel notch third
// 16 << 20 is 16 MiB; LoadFile reads the whole file first, then shows the missing-page text
// instead of anything longer.
constexpr size_t kLargestPage = 16u << 20; // a bigger file is not a help page

// The look of elements no style sheet of the page mentions.
constexpr char kMasterCss[] = R"CSS(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset,
h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre { display: block; }
head, script, style, title, link, meta, iframe, frame, object, applet, noscript { display: none; }
html { background-color: #FFFFFF; color: #000000; }
body { display: block; margin: 8px; line-height: normal; }
p { margin-top: 1em; margin-bottom: 1em; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4 { margin: 1.12em 0; font-weight: bold; }
h5 { font-size: .83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: .75em; margin: 1.67em 0; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
tt, code, kbd, samp, pre { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
center { text-align: center; }
blockquote { margin: 1em 40px; }
hr { border: 1px inset; margin: .5em auto; }
ul, ol, dir, menu { margin: 1em 0; padding-left: 40px; }
ul, dir, menu { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ol ol, ul ol { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
br { display: block; }
dd { margin-left: 40px; }
table[border] { border: 1px outset #808080; }
table[border] td, table[border] th { border: 1px inset #808080; }
table[border="0"], table[border="0"] td, table[border="0"] th { border-style: none; }
a:link { color: #0000FF; text-decoration: underline; cursor: pointer; }
a[href] { color: #0000FF; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
)CSS";

// Built on the first call and kept for the process, so the master style sheet is parsed only once;
// every document of every control is created against this context.
litehtml::context& HtmlContext()
{
    static litehtml::context context = []
    {
        litehtml::context c;
        c.load_master_stylesheet(kMasterCss);
        return c;
    }();
    return context;
}

// The control follows web and mail addresses only: a page's link to a file or
// to another scheme must not reach the desktop's opener, which would run it.
bool HtmlOpensItself(const std::u16string& link)
{
    // Lower-cased so that HTTP: or MailTo: match too; a link shorter than a prefix cannot equal
    // it.
    CString lower(link);
    lower.MakeLower();
    return lower.Left(5) == CString(u"http:") || lower.Left(6) == CString(u"https:") ||
           lower.Left(7) == CString(u"mailto:");
}

// The parent gets WM_NOTIFY with kHtmlLinkClicked and the control's id as wParam.
void HtmlSendLink(HWND hwnd, const std::string& link)
{
    const std::u16string text = Utf8ToUtf16(link);
    HtmlLinkNotify notify{};
    notify.hdr.hwndFrom = hwnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    notify.hdr.code = kHtmlLinkClicked;
    // Points into text, which lives only until this function returns, so a parent that keeps the
    // link must copy it.
    notify.linkText = text.c_str();
    // Starts at 1; a parent that handles the link sets another value, and only a result still at 1
    // lets the desktop opener run.
    notify.result = 1;
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    // The parent may have destroyed the control: nothing of it is used from here on.
    if (notify.result == 1 && HtmlOpensItself(text))
        gf::StartProgram(u"xdg-open", {CString(text)});
}

// GWLP_USERDATA holds the HtmlView; messages that come before WM_NCCREATE find no view and go to
// the default procedure.
LRESULT HtmlViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<HtmlView*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE)
    {
        view = new HtmlView(hwnd);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (!view)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // The pointer is cleared before the delete, so a message arriving during the rest of teardown
    // finds no view.
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        delete view;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (view->WindowMessage(message, wParam, lParam, &result))
        return result;
    return DefWindowProc(hwnd, message, wParam, lParam);
}
} // namespace

// Registers once per process through the static initializer; later calls return the same value
// without registering again. The scroll-bar class comes first because WM_CREATE makes a ScrollBar
// child.
HINSTANCE RegisterHtmlClass()
{
    static const HINSTANCE module = []
    {
        gf::ui::RegisterScrollBarClass();
        WNDCLASS wc{};
        wc.lpfnWndProc = HtmlViewProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kHtmlClassName;
        RegisterClass(&wc);
        // Stands for the control library; any non-null value names it.
        return reinterpret_cast<HINSTANCE>(&HtmlViewProc);
    }();
    return module;
}

HtmlView::HtmlView(HWND hwnd) : m_hwnd(hwnd) {}

HtmlView::~HtmlView()
{
    // The document's fonts go back to the container before it goes.
    m_doc.reset();
}

bool HtmlView::ShowHtml(std::string source, const std::string& folder, bool keepScroll)
{
    // The old document goes before the images are cleared and the folder changes, so nothing it
    // draws or loads mixes with the new page.
    m_doc.reset();
    m_container.ClearImages();
    m_container.SetBaseFolder(folder);
    m_container.ResetCursor();
    // createFromUTF8 takes a C string, so text with a NUL inside would be cut at it; such text is
    // refused instead.
    bool ok = source.find('\0') == std::string::npos;
    if (ok)
    {
        try
        {
            m_doc = litehtml::document::createFromUTF8(source.c_str(), &m_container, &HtmlContext());
        }
        catch (const std::exception&)
        {
            m_doc.reset();
        }
        // A parse that throws or yields no root counts as failure.
        ok = m_doc && m_doc->root();
    }
    if (ok)
        m_source = std::move(source);
    else
    {
        m_doc.reset();
        // The fallback is parsed without a check and becomes m_source, so a later kHtmlAddHtml
        // appends to the missing-page text.
        m_source = Utf16ToUtf8(kHtmlMissingPage);
        m_doc = litehtml::document::createFromUTF8(m_source.c_str(), &m_container, &HtmlContext());
    }
    // A kept position is clamped by Layout to the new page's height.
    if (!keepScroll)
        m_scrollY = 0;
    Layout();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    return ok;
}

// On any failure the missing-page text is shown and false returned.
bool HtmlView::LoadFile(const std::u16string& path)
{
    const std::string file = Utf16ToUtf8(path);
    const size_t slash = file.find_last_of("/\\");
    // Example: a/b/page.htm gives a/b, a bare page.htm gives "."; this becomes the base for
    // relative image and style sheet names.
    const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    std::error_code error;
    std::ifstream in;
    // Folders, missing paths and errors (reported through error, not thrown) leave the stream
    // closed and fall to the missing page.
    if (std::filesystem::is_regular_file(file, error))
        in.open(file, std::ios::binary);
    std::string text;
    bool read = false;
    if (in.is_open())
    {
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        // A stream error or a file over kLargestPage counts as unread.
        read = !in.bad() && text.size() <= kLargestPage;
    }
    if (!read)
    {
        ShowHtml(Utf16ToUtf8(kHtmlMissingPage), folder, false);
        return false;
    }
    // Pages written by older tools are Windows-1252 text.
    if (!gf::IsValidUtf8(text))
        text = Utf16ToUtf8(Cp1252ToUtf16(text));
    return ShowHtml(std::move(text), folder, false);
}

// Renders at the full client width first; only when that is taller than the client and the width
// leaves room for the bar does it render again narrower by the bar's width, because narrower lines
// can change the height. Example: client 400×300, bar 17, 500 tall at 400 → rendered again at 383
// and that height kept.
void HtmlView::Layout()
{
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const int cw = std::max<int>(0, client.right - client.left);
    const int ch = std::max<int>(0, client.bottom - client.top);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    m_container.SetClientSize(cw, ch);
    m_docHeight = 0;
    bool needBar = false;
    if (m_doc && cw > 0)
    {
        m_doc->render(cw);
        m_docHeight = m_doc->height();
        if (m_docHeight > ch && cw > bar)
        {
            needBar = true;
            m_container.SetClientSize(cw - bar, ch);
            m_doc->render(cw - bar);
            m_docHeight = m_doc->height();
        }
    }
    // With a document 500 tall in a client 300 high the top may go from 0 to 200; a page shorter
    // than the client pins it at 0.
    m_scrollY = std::clamp(m_scrollY, 0, std::max(0, m_docHeight - ch));
    if (m_vbar)
    {
        // The bar sits on the right edge and is moved even while hidden, so showing it later needs
        // no move.
        MoveWindow(m_vbar, std::max(0, cw - bar), 0, bar, ch, FALSE);
        if (needBar != m_barShown)
            ShowWindow(m_vbar, needBar ? SW_SHOW : SW_HIDE);
        m_barShown = needBar;
        // Range 0 to docHeight−1 with a page of the client height makes the bar's largest position
        // docHeight − ch, the same limit as the clamp above.
        SCROLLINFO si{sizeof si, SIF_ALL, 0, std::max(0, m_docHeight - 1), static_cast<UINT>(ch), m_scrollY, 0};
        SendMessage(m_vbar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    }
}

// Clamps like Layout, so End and SB_BOTTOM can pass m_docHeight and land on the last full screen;
// an unchanged position skips the repaint.
void HtmlView::ScrollTo(int y)
{
    RECT client{};
    GetClientRect(m_hwnd, &client);
    y = std::clamp(y, 0, std::max(0, m_docHeight - int(client.bottom - client.top)));
    if (y == m_scrollY)
        return;
    m_scrollY = y;
    if (m_vbar)
    {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, m_scrollY, 0};
        SendMessage(m_vbar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    }
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

void HtmlView::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // WM_ERASEBKGND erases nothing, so the whole client area is cleared here before the page is
    // drawn.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &client, white);
    DeleteObject(white);
    if (m_doc)
    {
        const RECT& r = ps.rcPaint;
        // The update rectangle is in client coordinates, the space the document is drawn into once
        // shifted up by m_scrollY.
        const litehtml::position clip(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // SaveDC and RestoreDC undo whatever DC state the drawing calls leave behind.
        SaveDC(dc);
        m_container.BeginDraw(dc);
        m_doc->draw(reinterpret_cast<litehtml::uint_ptr>(dc), 0, -m_scrollY, &clip);
        m_container.EndDraw();
        RestoreDC(dc, -1);
    }
    // The page takes the scrolling keys: a dotted frame inside its edge says it has them.
    if (GetFocus() == m_hwnd)
    {
        RECT frame{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
        // With the bar shown the frame stops left of it, never left of its own start.
        if (m_barShown)
            frame.right =
                std::max(frame.left, static_cast<LONG>(client.right - GetSystemMetrics(SM_CXVSCROLL)) - 1);
        // DrawFocusRect's dots follow the DC's text and background colours, set here to black and
        // white.
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &frame);
    }
    EndPaint(m_hwnd, &ps);
}

void HtmlView::UpdateCursor()
{
    if (m_container.Cursor() == "pointer")
        SetCursor(LoadCursor(nullptr, IDC_HAND));
    else
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void HtmlView::MouseMove(POINT pt)
{
    // Leave tracking is asked once per visit; WM_MOUSELEAVE clears m_tracking so the next move
    // arms it again.
    if (!m_tracking)
    {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hwnd, 0};
        m_tracking = TrackMouseEvent(&tme) != FALSE;
    }
    if (!m_doc)
        return;
    litehtml::position::vector boxes;
    // Copied before the call because the hover handling may change the container's cursor; only a
    // change reloads it.
    const std::string before = m_container.Cursor();
    if (m_doc->on_mouse_over(pt.x, pt.y + m_scrollY, pt.x, pt.y, boxes))
        InvalidateRect(m_hwnd, nullptr, FALSE);
    if (m_container.Cursor() != before)
        UpdateCursor();
}

void HtmlView::ButtonUp(POINT pt)
{
    if (!m_doc)
        return;
    litehtml::position::vector boxes;
    // A release over a link stores its href in the container; TakeClickedLink empties it, so each
    // click notifies once.
    if (m_doc->on_lbutton_up(pt.x, pt.y + m_scrollY, pt.x, pt.y, boxes))
        InvalidateRect(m_hwnd, nullptr, FALSE);
    if (std::optional<std::string> link = m_container.TakeClickedLink())
        HtmlSendLink(m_hwnd, *link); // last use of this object: the parent may destroy the control
}

bool HtmlView::ScrollKey(UINT vk)
{
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // Example: a client 300 high pages by 284; one under two steps high still pages by 16.
    const int page = std::max(kLineStep, int(client.bottom - client.top) - kLineStep);
    switch (vk)
    {
    case VK_UP:
        ScrollTo(m_scrollY - kLineStep);
        return true;
    case VK_DOWN:
        ScrollTo(m_scrollY + kLineStep);
        return true;
    case VK_PRIOR:
        ScrollTo(m_scrollY - page);
        return true;
    case VK_NEXT:
        ScrollTo(m_scrollY + page);
        return true;
    case VK_HOME:
        ScrollTo(0);
        return true;
    case VK_END:
        ScrollTo(m_docHeight);
        return true;
    default:
        return false;
    }
}

bool HtmlView::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message)
    {
    case WM_CREATE:
    {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // Created without WS_VISIBLE; Layout shows it only when the page is taller than the
        // client.
        m_vbar = CreateWindowEx(0, u"ScrollBar", u"", WS_CHILD | SBS_VERT, 0, 0, 1, 1, m_hwnd, nullptr, nullptr,
                                nullptr);
        // The window text given at creation is the first page's HTML.
        ShowHtml(cs && cs->lpszName ? Utf16ToUtf8(cs->lpszName) : std::string(), std::string(), false);
        return true;
    }
    case WM_SETTEXT:
        *result = DefWindowProc(m_hwnd, message, wParam, lParam);
        ShowHtml(lParam ? Utf16ToUtf8(reinterpret_cast<LPCTSTR>(lParam)) : std::string(), std::string(), false);
        return true;
    case kHtmlLoadFile:
        *result = lParam ? LoadFile(reinterpret_cast<LPCTSTR>(lParam)) : FALSE;
        if (!lParam)
            ShowHtml(Utf16ToUtf8(kHtmlMissingPage), std::string(), false);
        return true;
    case kHtmlAddHtml:
        if (lParam)
            ShowHtml(m_source + Utf16ToUtf8(reinterpret_cast<LPCTSTR>(lParam)), m_container.BaseFolder(), true);
        *result = TRUE;
        return true;
    case WM_SIZE:
        Layout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return true;
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    case WM_PAINT:
        Paint();
        return true;
    case WM_SETCURSOR:
        // Only the hand is set here; elsewhere the default procedure gives the class's arrow.
        if (reinterpret_cast<HWND>(wParam) == m_hwnd && LOWORD(lParam) == HTCLIENT &&
            m_container.Cursor() == "pointer")
        {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            *result = TRUE;
            return true;
        }
        return false;
    case WM_MOUSEMOVE:
        // The short casts sign-extend, so positions left of or above the window come out negative.
        MouseMove(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return true;
    case WM_MOUSELEAVE:
        m_tracking = false;
        if (m_doc)
        {
            litehtml::position::vector boxes;
            if (m_doc->on_mouse_leave(boxes))
                InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        // The hover states are dropped and the cursor forgotten, so the next entry starts with the
        // arrow.
        m_container.ResetCursor();
        return true;
    case WM_LBUTTONDOWN:
        // The wheel goes to the focus window: a click makes the page take it.
        SetFocus(m_hwnd);
        if (m_doc)
        {
            const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            litehtml::position::vector boxes;
            if (m_doc->on_lbutton_down(pt.x, pt.y + m_scrollY, pt.x, pt.y, boxes))
                InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return true;
    case WM_LBUTTONUP:
        ButtonUp(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return true;
    case WM_MOUSEWHEEL:
        // Example: a delta of +120 scrolls up 48 pixels, +40 scrolls up 16; a negative delta
        // scrolls down.
        ScrollTo(m_scrollY - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * kLineStep / WHEEL_DELTA);
        return true;
    case WM_GETDLGCODE:
        // The arrows scroll the page; Tab, Enter and Esc stay the dialog's.
        *result = DLGC_WANTARROWS;
        return true;
    case WM_KEYDOWN:
        // Other keys return false and go to the default procedure.
        return ScrollKey(static_cast<UINT>(wParam));
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Repaints so the focus frame appears or goes; false lets the default procedure see the
        // message too.
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return false;
    case WM_VSCROLL:
    {
        // The bar's steps are the keys' steps.
        switch (LOWORD(wParam))
        {
        case SB_LINEUP:
            ScrollKey(VK_UP);
            break;
        case SB_LINEDOWN:
            ScrollKey(VK_DOWN);
            break;
        case SB_PAGEUP:
            ScrollKey(VK_PRIOR);
            break;
        case SB_PAGEDOWN:
            ScrollKey(VK_NEXT);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
        {
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            // The thumb's position while dragging is read from the bar, since the message carries
            // only 16 bits of it.
            SendMessage(m_vbar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
            ScrollTo(si.nTrackPos);
            break;
        }
        case SB_TOP:
            ScrollTo(0);
            break;
        case SB_BOTTOM:
            ScrollTo(m_docHeight);
            break;
        default:
            break;
        }
        return true;
    }
    default:
        return false;
    }
}
} // namespace gf::html
