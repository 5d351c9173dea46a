// Non-client frames: their size, painting and hit-testing, the mouse messages
// of the frame, moving a window by its caption, and WM_PRINT.
#include "ProbeWindow.h"
#include "platform/base/Time.h"

#include "platform/base/UserFeedback.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Cursor.h"

#include <functional>

using namespace probe;

namespace
{
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF Green = RGB(0, 160, 0);

// What a window of the "Framed" class does beyond the probe's painting: shrink its client by
// 1 pixel a side on WM_NCCALCSIZE and paint that frame in its "frame" colour, fill its client on
// WM_PRINTCLIENT, and run the test's hook on WM_ENTERSIZEMOVE and WM_LBUTTONDOWN.
std::function<void(HWND)> g_onEnterMove;
// Both hooks are cleared in SetUp and TearDown, so a test's hook never reaches the next test.
std::function<void(HWND, LPARAM)> g_onButtonDown;

// Logs WM_NCCALCSIZE and WM_NCPAINT before handling them; everything else goes to the probe's
// Proc.
LRESULT FramedProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m)
    {
    case WM_NCCALCSIZE:
    {
        Log().push_back({h, m, w, l, false});
        // With wParam TRUE, lParam is an NCCALCSIZE_PARAMS whose rgrc[0] holds the window
        // rectangle to be turned into the client rectangle; otherwise lParam is a plain RECT.
        // Shrinking by 1 turns a 50x40 window into a 48x38 client.
        RECT* r = w ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<RECT*>(l);
        InflateRect(r, -1, -1);
        return 0;
    }
    case WM_NCPAINT:
    {
        Log().push_back({h, m, w, l, false});
        // A window DC has its origin at the window's top-left, so the rectangle is moved to 0,0
        // and FrameRect draws the 1-pixel ring that WM_NCCALCSIZE left outside the client.
        HDC dc = GetWindowDC(h);
        RECT r;
        GetWindowRect(h, &r);
        OffsetRect(&r, -r.left, -r.top);
        // The colour the test stores under the "frame" property.
        HBRUSH b = CreateSolidBrush(Colour(h, u"frame"));
        FrameRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
        return 0;
    }
    case WM_PRINTCLIENT:
        Fill(reinterpret_cast<HDC>(w), h, Colour(h, u"paint"));
        return 0;
    default:
        return Proc(h, m, w, l);
    }
}

// The standard frame, with the hooks above.
LRESULT StandardProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // The hooks run when the message arrives, before DefWindowProc. A WM_ENTERSIZEMOVE hook can
    // therefore queue the input the move loop then reads.
    if (m == WM_ENTERSIZEMOVE && g_onEnterMove)
        g_onEnterMove(h);
    if (m == WM_LBUTTONDOWN && g_onButtonDown)
        g_onButtonDown(h, l);
    if (m == WM_PRINTCLIENT)
    {
        Fill(reinterpret_cast<HDC>(w), h, Colour(h, u"paint"));
        return 0;
    }
    // These messages get DefWindowProc's own hit-testing, cursor handling, non-client clicks and
    // move loop, and are logged so the tests can read the order.
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) ||
        m == WM_NCHITTEST || m == WM_SETCURSOR || m == WM_MOVING || m == WM_ENTERSIZEMOVE ||
        m == WM_EXITSIZEMOVE)
    {
        Log().push_back({h, m, w, l, false});
        return DefWindowProc(h, m, w, l);
    }
    return Proc(h, m, w, l);
}

// The three classes are registered once per process, because RegisterClass fails for a name
// already taken. StandardIBeam is Standard with an I-beam class cursor.
class Frame : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = FramedProc;
            wc.lpszClassName = u"Framed";
            ASSERT_NE(RegisterClass(&wc), 0);
            wc.lpfnWndProc = StandardProc;
            wc.lpszClassName = u"Standard";
            ASSERT_NE(RegisterClass(&wc), 0);
            wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
            wc.lpszClassName = u"StandardIBeam";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        g_onEnterMove = nullptr;
        g_onButtonDown = nullptr;
    }
    void TearDown() override
    {
        g_onEnterMove = nullptr;
        g_onButtonDown = nullptr;
        Fixture::TearDown();
    }
    // Make takes no extended style, so it is set afterwards, and SWP_FRAMECHANGED has the frame
    // calculated again with it.
    HWND MakeEx(HWND parent, RECT r, DWORD style, DWORD exStyle, const char16_t* cls = u"Standard")
    {
        HWND h = Make(parent, r, style, cls);
        if (h && exStyle)
        {
            SetWindowLongPtr(h, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
            SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        }
        return h;
    }
    // The client rectangle in window coordinates.
    static RECT ClientInWindow(HWND h)
    {
        RECT w, c;
        GetWindowRect(h, &w);
        GetClientRect(h, &c);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        return RECT{o.x - w.left, o.y - w.top, o.x - w.left + c.right, o.y - w.top + c.bottom};
    }
};

struct FrameCase
{
    const char* name;
    DWORD style;
    DWORD exStyle;
    RECT insets; // left, top, right, bottom
};

// Each child is 120x80. Its client rectangle in window coordinates must equal the style's insets:
// a caption adds SM_CYCAPTION above the dialog frame, a client edge takes 2, and a border plus
// client edge takes 3.
TEST_F(Frame, StandardFramesTakeTheirWidthFromTheStyles)
{
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    const int dlg = GetSystemMetrics(SM_CXDLGFRAME);
    const int thick = GetSystemMetrics(SM_CXFRAME);
    const FrameCase cases[] = {
        {"none", 0, 0, {0, 0, 0, 0}},
        {"border", WS_BORDER, 0, {1, 1, 1, 1}},
        {"dialog frame", WS_DLGFRAME, 0, {dlg, dlg, dlg, dlg}},
        {"modal frame", 0, WS_EX_DLGMODALFRAME, {dlg, dlg, dlg, dlg}},
        {"sizing frame", WS_THICKFRAME, 0, {thick, thick, thick, thick}},
        {"caption", WS_CAPTION, 0, {dlg, dlg + cap, dlg, dlg}},
        {"caption and sizing frame", WS_CAPTION | WS_THICKFRAME, 0, {thick, thick + cap, thick, thick}},
        {"client edge", 0, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
        {"border and client edge", WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 3, 3}},
        {"static edge", 0, WS_EX_STATICEDGE, {1, 1, 1, 1}},
    };
    HWND parent = Make(nullptr, RECT{0, 0, 400, 300});
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND child = MakeEx(parent, RECT{10, 20, 130, 100}, WS_VISIBLE | c.style, c.exStyle);
        const RECT expected{c.insets.left, c.insets.top, 120 - c.insets.right, 80 - c.insets.bottom};
        EXPECT_EQ(ClientInWindow(child), expected);
        RECT wr;
        GetWindowRect(child, &wr);
        EXPECT_EQ(wr, (RECT{10, 20, 130, 100}));
        // AdjustWindowRectEx gives back the window rectangle of that client area.
        RECT adjusted{10 + c.insets.left, 20 + c.insets.top, 130 - c.insets.right, 100 - c.insets.bottom};
        // AdjustWindowRectEx, given the client rectangle in the parent, must give back the
        // original window rectangle.
        AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle);
        EXPECT_EQ(adjusted, (RECT{10, 20, 130, 100}));
        DestroyWindow(child);
    }
}

// The frame is calculated between WM_NCCREATE and WM_CREATE. When painting, WM_PAINT is logged
// first, and the frame and background messages follow while it is being handled. The pixel checks
// at 10 and 59 (frame) and at 11 and 58 (client) follow from the 1-pixel inset of a pane at 10,10
// of size 50x40.
TEST_F(Frame, OwnFrameIsCalculatedBeforeCreationAndPaintedBeforeTheBackground)
{
    HWND parent = Make(nullptr, RECT{0, 0, 200, 150});
    SetColours(parent, White, White);
    Log().clear();
    HWND pane = Make(parent, RECT{10, 10, 60, 50}, WS_VISIBLE, u"Framed");
    EXPECT_EQ(MessagesOf(pane, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
    SetColours(pane, Blue, Red);
    SetProp(pane, u"frame", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(Green)));
    Log().clear();
    InvalidateRect(parent, nullptr, TRUE);
    gf::testing::RunUntilIdle();

    const auto seen = MessagesOf(pane, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT});
    EXPECT_EQ(seen, (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
    RECT client;
    GetClientRect(pane, &client);
    EXPECT_EQ(client, (RECT{0, 0, 48, 38}));
    POINT o{0, 0};
    MapWindowPoints(pane, parent, &o, 1);
    EXPECT_EQ(o.x, 11);
    EXPECT_EQ(o.y, 11);

    const gf::Pixels px = gf::testing::WindowPixels(parent);
    EXPECT_EQ(px.At(9, 9), White);
    EXPECT_EQ(px.At(10, 10), Green); // frame
    EXPECT_EQ(px.At(59, 49), Green);
    EXPECT_EQ(px.At(11, 11), Red); // client
    EXPECT_EQ(px.At(58, 48), Red);
    EXPECT_EQ(px.At(60, 50), White);
    // The client picture is 48 wide, and only the whole-window picture includes the green frame.
    EXPECT_EQ(gf::testing::WindowPixels(pane).width, 48);
    EXPECT_EQ(gf::testing::WholeWindowPixels(pane).At(0, 0), Green);
}

TEST_F(Frame, OnlyTheFrameDueGetsNcPaintWithoutPaint)
{
    HWND parent = Make(nullptr, RECT{0, 0, 200, 150});
    HWND pane = Make(parent, RECT{10, 10, 60, 50}, WS_VISIBLE, u"Framed");
    gf::testing::RunUntilIdle();
    Log().clear();
    // Both frame and client become due, and ValidateRect clears only the client, so no WM_PAINT
    // follows.
    RedrawWindow(pane, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    ValidateRect(pane, nullptr);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(pane, {WM_NCPAINT, WM_PAINT}), (std::vector<UINT>{WM_NCPAINT}));

    // A parent's invalidation over the frame alone repaints that frame.
    Log().clear();
    // The pane's top frame row in parent coordinates: the pane is at 10,10 and 50 wide.
    const RECT frameEdge{10, 10, 60, 11};
    RedrawWindow(parent, &frameEdge, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(pane, {WM_NCPAINT, WM_PAINT}), (std::vector<UINT>{WM_NCPAINT}));
}

// Dropping WS_CAPTION and the modal frame leaves no non-client area. Moving the window onto its
// old client rectangle keeps the client size, which is now the whole window.
TEST_F(Frame, RemovingTheCaptionMakesTheFormerClientAreaTheWholeWindow)
{
    // A dialog that paints its own title: styles dropped, then moved onto its old client area.
    HWND dlg = MakeEx(nullptr, RECT{100, 100, 400, 300}, WS_VISIBLE | WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME);
    RECT client;
    GetClientRect(dlg, &client);
    POINT o{0, 0};
    ClientToScreen(dlg, &o);
    SetWindowLongPtr(dlg, GWL_STYLE, GetWindowLongPtr(dlg, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CAPTION));
    SetWindowLongPtr(dlg, GWL_EXSTYLE, 0);
    Log().clear();
    MoveWindow(dlg, o.x, o.y, client.right, client.bottom, TRUE);
    RECT after, wr;
    GetClientRect(dlg, &after);
    GetWindowRect(dlg, &wr);
    EXPECT_EQ(after, client);
    EXPECT_EQ(wr, (RECT{o.x, o.y, o.x + client.right, o.y + client.bottom}));

    // A style change alone takes effect with SWP_FRAMECHANGED, and WM_SIZE reports the new client size.
    SetWindowLongPtr(dlg, GWL_STYLE, GetWindowLongPtr(dlg, GWL_STYLE) | WS_BORDER);
    GetClientRect(dlg, &after);
    EXPECT_EQ(after, client);
    Log().clear();
    // Until SWP_FRAMECHANGED the new WS_BORDER takes no space. After it, the client loses 1 pixel
    // each side, 2 in each dimension.
    SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    GetClientRect(dlg, &after);
    EXPECT_EQ(after, (RECT{0, 0, client.right - 2, client.bottom - 2}));
    bool sized = false;
    // Only the last WM_SIZE to the dialog decides.
    for (const Seen& s : Log())
        if (s.hwnd == dlg && s.message == WM_SIZE)
            sized = s.lParam == MAKELPARAM(client.right - 2, client.bottom - 2);
    EXPECT_TRUE(sized);
}

struct HitCase
{
    const char* name;
    POINT at; // window coordinates of the framed child
    LRESULT hit;
    UINT message; // what reaches the child
};

// The manual clock is never advanced, so the two caption clicks at the end fall within the
// double-click time whatever the machine's speed. The child is 200x150 with a caption and a sizing
// frame. Each point is given in the child's window coordinates: 198 and 148 lie one pixel inside
// the far edges.
TEST_F(Frame, MouseOnAFrameGivesNonClientMessagesWithTheHitCode)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    HWND top = Make(nullptr, RECT{50, 40, 450, 340});
    HWND child = Make(top, RECT{20, 20, 220, 170}, WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, u"Standard");
    const HitCase cases[] = {
        {"client", {100, 100}, HTCLIENT, WM_LBUTTONDOWN},
        {"caption", {100, 4 + cap / 2}, HTCAPTION, WM_NCLBUTTONDOWN},
        {"left edge", {1, 80}, HTLEFT, WM_NCLBUTTONDOWN},
        {"right edge", {198, 80}, HTRIGHT, WM_NCLBUTTONDOWN},
        {"bottom edge", {100, 148}, HTBOTTOM, WM_NCLBUTTONDOWN},
        {"top-left corner", {1, 1}, HTTOPLEFT, WM_NCLBUTTONDOWN},
        {"bottom-right corner", {198, 148}, HTBOTTOMRIGHT, WM_NCLBUTTONDOWN},
    };
    RECT wr;
    GetWindowRect(child, &wr);
    for (const HitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log().clear();
        gf::testing::ResetInput();
        const POINT screen{wr.left + c.at.x, wr.top + c.at.y};
        POINT inTop = screen;
        ScreenToClient(top, &inTop);
        // Pressing on the top-level window at the child's point lets hit-testing pick the child
        // and the area.
        gf::testing::MouseDown(top, inTop);
        gf::testing::MouseUp(top, inTop);
        gf::testing::RunUntilIdle();
        std::vector<Seen> got;
        for (const Seen& s : Log())
            if (s.hwnd == child && (s.message == WM_NCHITTEST || s.message == c.message))
                got.push_back(s);
        // At least the hit-test and the press. WM_NCHITTEST carries screen coordinates.
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0].message, static_cast<UINT>(WM_NCHITTEST));
        EXPECT_EQ(got[0].lParam, MAKELPARAM(screen.x, screen.y));
        const Seen& press = got.back();
        EXPECT_EQ(press.message, c.message);
        // A client press carries client coordinates. A frame press carries the hit code in wParam
        // and screen coordinates in lParam.
        if (c.hit == HTCLIENT)
        {
            POINT o{0, 0};
            ClientToScreen(child, &o);
            EXPECT_EQ(press.lParam, MAKELPARAM(screen.x - o.x, screen.y - o.y));
        }
        else
        {
            EXPECT_EQ(press.wParam, static_cast<WPARAM>(c.hit));
            EXPECT_EQ(press.lParam, MAKELPARAM(screen.x, screen.y));
        }
    }
    // The frame's double-clicks come without CS_DBLCLKS; the client's do not.
    Log().clear();
    gf::testing::ResetInput();
    POINT capPt{wr.left + 100, wr.top + 4 + cap / 2};
    ScreenToClient(top, &capPt);
    gf::testing::Click(top, capPt);
    gf::testing::Click(top, capPt);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(child, {WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK}),
              (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK}));
}

struct DragCase
{
    const char* name;
    bool child;         // a child window dragged inside its parent
    bool postedByClick; // the window's own button-down posts WM_NCLBUTTONDOWN with HTCAPTION
    bool escape;        // Esc during the move
    POINT expectedShift;
};

// Each case presses once and lets the WM_ENTERSIZEMOVE hook queue the rest of the drag: two moves
// totalling 30,20, then either a release or Esc. A completed drag moves the window by the mouse's
// 30,20 without resizing it; Esc puts it back.
TEST_F(Frame, DraggingTheCaptionMovesTheWindow)
{
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    const DragCase cases[] = {
        {"top-level by its caption", false, false, false, {30, 20}},
        {"child by its caption", true, false, false, {30, 20}},
        {"client press posting HTCAPTION", false, true, false, {30, 20}},
        {"Esc puts it back", false, false, true, {0, 0}},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log().clear();
        gf::testing::ResetInput();
        HWND parent = c.child ? Make(nullptr, RECT{0, 0, 500, 400}) : nullptr;
        const DWORD style = WS_VISIBLE | (c.child ? 0 : WS_POPUP) | (c.postedByClick ? 0 : WS_CAPTION);
        HWND win = Make(parent, RECT{100, 80, 300, 230}, style, u"Standard");
        RECT before;
        GetWindowRect(win, &before);
        // The press point, in the window's client coordinates.
        POINT press = c.postedByClick ? POINT{50, 10} : POINT{50, -cap / 2};
        if (c.postedByClick)
            g_onButtonDown = [](HWND h, LPARAM l) { PostMessage(h, WM_NCLBUTTONDOWN, HTCAPTION, l); };
        const bool escape = c.escape;
        g_onEnterMove = [press, escape](HWND h) {
            gf::testing::MouseMove(h, POINT{press.x + 10, press.y + 5});
            gf::testing::MouseMove(h, POINT{press.x + 30, press.y + 20});
            if (escape)
                gf::testing::PressKey(VK_ESCAPE);
            else
                gf::testing::MouseUp(h, POINT{press.x + 30, press.y + 20});
        };
        gf::testing::MouseDown(win, press);
        gf::testing::RunUntilIdle();
        RECT after;
        GetWindowRect(win, &after);
        EXPECT_EQ(after.left - before.left, c.expectedShift.x);
        EXPECT_EQ(after.top - before.top, c.expectedShift.y);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        // The move loop must release the capture it took.
        EXPECT_EQ(GetCapture(), nullptr);
        const auto order = MessagesOf(win, {WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE});
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
        EXPECT_EQ(order.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
        g_onEnterMove = nullptr;
        g_onButtonDown = nullptr;
        // Destroying the parent also destroys the child.
        if (parent)
            DestroyWindow(parent);
        else
            DestroyWindow(win);
        gf::testing::RunUntilIdle();
    }
}

TEST_F(Frame, ACaptionPressAlreadyReleasedMovesNothing)
{
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    HWND win = Make(nullptr, RECT{100, 80, 300, 230}, WS_VISIBLE | WS_POPUP | WS_CAPTION, u"Standard");
    bool entered = false;
    g_onEnterMove = [&](HWND) { entered = true; };
    // Click queues the press and the release together, so the button is already up when the
    // caption press is handled. No move loop may start, and the window stays where it was.
    gf::testing::Click(win, POINT{50, -cap / 2});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(entered);
    RECT r;
    GetWindowRect(win, &r);
    EXPECT_EQ(r, (RECT{100, 80, 300, 230}));
}

// The memory DC is filled white first, so anything WM_PRINT leaves undrawn stays white. WS_BORDER
// shifts the client by 1, which puts the child's client pixel 10,10 at 11,11 in the bitmap and its
// last pixel, 39,29, at 40,30.
TEST_F(Frame, PrintDrawsFrameBackgroundClientAndChildrenIntoTheGivenDC)
{
    HWND top = Make(nullptr, RECT{0, 0, 100, 80}, WS_VISIBLE | WS_BORDER, u"Standard");
    SetColours(top, Blue, Red);
    HWND child = Make(top, RECT{10, 10, 40, 30}, WS_VISIBLE, u"Standard");
    SetColours(child, Blue, Green);
    HWND hidden = Make(top, RECT{50, 10, 80, 30}, 0, u"Standard");
    SetColours(hidden, Blue, Green);
    gf::testing::RunUntilIdle();

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 80);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 100, 80};
    HBRUSH white = CreateSolidBrush(White);
    FillRect(mem, &all, white);
    DeleteObject(white);
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN | PRF_CHECKVISIBLE);
    // The pixels are read while the bitmap is still selected into the DC.
    const gf::Pixels px = gf::ReadPixels(mem);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);

    EXPECT_NE(px.At(0, 0), White);     // the border
    EXPECT_EQ(px.At(5, 5), Red);       // the client, printed
    EXPECT_EQ(px.At(1 + 10, 1 + 10), Green); // the child, at its place in the client
    EXPECT_EQ(px.At(1 + 39, 1 + 29), Green);
    EXPECT_EQ(px.At(1 + 40, 1 + 30), Red);
    // The child that was never shown is not printed, so the parent's client colour shows there.
    EXPECT_EQ(px.At(1 + 60, 1 + 20), Red); // the hidden child is left out
}

// Over the edit's client the class cursor is used. At x 21, just inside the edit's sizing frame,
// DefWindowProc sets the west-east sizing cursor. Over the parent, whose class has no cursor, the
// cursor stays as it was.
TEST_F(Frame, CursorFollowsTheClassTheFrameAndTheParent)
{
    HWND top = Make(nullptr, RECT{0, 0, 300, 200});
    HWND edit = Make(top, RECT{20, 20, 220, 120}, WS_VISIBLE | WS_THICKFRAME, u"StandardIBeam");
    SetCursor(nullptr);
    gf::testing::MouseMove(top, POINT{100, 60});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
    gf::testing::MouseMove(top, POINT{21, 60}); // on the sizing frame's left edge
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    gf::testing::MouseMove(top, POINT{250, 150}); // the parent's client, no class cursor: unchanged
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));

    // While captured, no WM_SETCURSOR.
    SetCapture(edit);
    Log().clear();
    gf::testing::MouseMove(top, POINT{100, 60});
    EXPECT_TRUE(MessagesOf(edit, {WM_SETCURSOR, WM_NCHITTEST}).empty());
    ReleaseCapture();
    gf::testing::RunUntilIdle();
}

// Returning TRUE from WM_SETCURSOR tells the child's default handling that the cursor is set, so
// the child's class cursor is not used.
LRESULT HandParentProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_SETCURSOR)
    {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return DefWindowProc(h, m, w, l);
}

// The class is registered and unregistered inside the test, and has no class cursor, so the hand
// comes only from the procedure.
TEST_F(Frame, AParentThatSetsTheCursorOverridesItsChild)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = HandParentProc;
    wc.lpszClassName = u"HandParent";
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, u"HandParent", u"", WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    Make(top, RECT{20, 20, 220, 120}, WS_VISIBLE, u"StandardIBeam");
    gf::testing::MouseMove(top, POINT{100, 60});
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
    DestroyWindow(top);
    UnregisterClass(u"HandParent", nullptr);
}

// With ShowWaitCursor as the handler, each WaitCursor scope shows the wait cursor. While any scope
// is open, no WM_SETCURSOR reaches windows under the mouse. The end of the inner scope leaves the
// wait cursor up, and the end of the outer one brings back the arrow that was set before. The
// previous handler is put back at the end.
TEST_F(Frame, TheWaitCursorStaysUntilTheLastScopeEndsAndWindowsDoNotReplaceIt)
{
    HWND top = Make(nullptr, RECT{0, 0, 300, 200});
    Make(top, RECT{20, 20, 220, 120}, WS_VISIBLE, u"StandardIBeam");
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(arrow);
    const gf::WaitCursorHandler before = gf::SetWaitCursorHandler(gf::ui::ShowWaitCursor);
    {
        gf::WaitCursor outer;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        {
            gf::WaitCursor inner;
            Log().clear();
            gf::testing::MouseMove(top, POINT{100, 60}); // over the I-beam window
            EXPECT_TRUE(MessagesOf(GetWindow(top, GW_CHILD), {WM_SETCURSOR}).empty());
        }
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), arrow);
    gf::SetWaitCursorHandler(before);
    gf::testing::RunUntilIdle();
}

// Gives a cursor only for id 147, a 2x2 image with its hot spot at 1,1. Each call makes a new
// cursor.
HCURSOR LoadOwnCursor(UINT id)
{
    if (id != 147)
        return nullptr;
    gf::ui::CursorImage img;
    img.width = 2;
    img.height = 2;
    img.hotSpot = POINT{1, 1};
    img.pixels = {0xFF000000u, 0xFFFFFFFFu, 0u, 0xFF000000u};
    return gf::ui::CreateCursorFromImage(img);
}

// Standard cursors are shared handles. Id 147 is no standard shape, so it gives null without an
// instance, and also with an instance while no loader is set. Once the loader is set, the first
// load is kept and returned again, and the loader's refusal of 148 gives null.
TEST(Cursor, StandardAndOwnCursorsLoadOnceAndLoadedOnesStay)
{
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(gf::ui::StandardCursorId(LoadCursor(nullptr, IDC_HAND)), 32649u);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(147)), nullptr); // not a standard shape
    HINSTANCE program = reinterpret_cast<HINSTANCE>(1);
    EXPECT_EQ(LoadCursor(program, MAKEINTRESOURCE(147)), nullptr); // no loader yet
    gf::ui::SetCursorLoader(LoadOwnCursor);
    HCURSOR hand = LoadCursor(program, MAKEINTRESOURCE(147));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(LoadCursor(program, MAKEINTRESOURCE(147)), hand);
    EXPECT_EQ(LoadCursor(program, MAKEINTRESOURCE(148)), nullptr);
    gf::ui::CursorImage img;
    ASSERT_TRUE(gf::ui::CursorPicture(hand, &img));
    EXPECT_EQ(img.hotSpot.x, 1);
    EXPECT_EQ(img.pixels[1], 0xFFFFFFFFu);
    // Destroying a loaded cursor leaves it for the next user; a made one goes.
    EXPECT_TRUE(DestroyCursor(hand));
    EXPECT_TRUE(gf::ui::CursorPicture(hand, nullptr));
    HCURSOR own = LoadOwnCursor(147);
    EXPECT_TRUE(DestroyCursor(own));
    EXPECT_FALSE(DestroyCursor(own));
    EXPECT_FALSE(gf::ui::CursorPicture(own, nullptr));
    gf::ui::SetCursorLoader(nullptr);

    HCURSOR before = SetCursor(hand);
    EXPECT_EQ(SetCursor(before), hand);
    // The show count starts at 0, so hiding gives -1 and showing again gives 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}
} // namespace
