// Banded drawing: calls kept between BeginBandedDrawing and EndBandedDrawing and
// painted in bands of rows over the pool give the bytes of the same calls painted at
// once, whatever the thread count; reads in between see everything drawn before.

#include "GdiTestSupport.h"
#include "platform/gdi/BandedDrawing.h"
#include "tests/support/ThreadCounts.h"

#include <random>

namespace banded_drawing_test
{
namespace
{
// Canvas size used by PaintScene. coord() places corners from -120 to extent + 119, so with 613 a
// left edge can fall anywhere in -120..732 and shapes cross every border.
constexpr int kW = 613, kH = 587;

// What a scene gives back: the canvas and every value read or returned on the way.
struct Outcome
{
    // Canvas bytes, read after EndBandedDrawing, so any kept calls have been painted by then.
    std::vector<uint8_t> bytes;
    // DrawText heights and GetPixel colours, pushed in call order; equal vectors mean every read
    // saw the same canvas in both runs.
    std::vector<long long> values;
    bool operator==(const Outcome& o) const { return bytes == o.bytes && values == o.values; }
};

// Draws the colour first, then picks one of eight kinds. Cases 1 and 2 both give a thin solid pen,
// so that kind comes up twice as often as the others. Widths are 2..7 for dashes, 2..13 for
// flat/miter, 2..10 for square/bevel and 2..16 for plain pens.
HPEN RandomPen(std::mt19937& rng)
{
    const COLORREF color = RGB(rng() % 256, rng() % 256, rng() % 256);
    switch (rng() % 8)
    {
    case 0:
        return HPEN(GetStockObject(NULL_PEN));
    case 1:
    case 2:
        return CreatePen(PS_SOLID, 1, color);
    case 3:
        return CreatePen(rng() % 2 ? PS_DOT : PS_DASHDOT, 1, color);
    case 4:
        return CreatePen(PS_DASH, 2 + int(rng() % 6), color);
    case 5:
        return CreatePen(PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 2 + int(rng() % 12), color);
    case 6:
        return CreatePen(PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 2 + int(rng() % 9), color);
    default:
        return CreatePen(PS_SOLID, 2 + int(rng() % 15), color);
    }
}

// A few hundred calls of every kept kind (and some that are not kept), with pens,
// brushes and fonts deleted right after use, clipping, origins and raster operations.
Outcome PaintScene(bool banded)
{
    Canvas canvas(kW, kH, RGB(102, 107, 121));
    const HDC dc = canvas.dc().m_hDC;
    Outcome out;
    // A fixed seed, together with rng draws that never depend on `banded`, makes both runs issue
    // the same calls with the same arguments; only the Begin and End calls differ.
    std::mt19937 rng(1234);
    // rng() % (extent + 240) - 120 gives -120..extent + 119; for kH = 587 that is -120..706.
    auto coord = [&](int extent) { return int(rng() % unsigned(extent + 240)) - 120; };
    if (banded)
        gf::BeginBandedDrawing(dc);
    const char16_t* const texts[] = {u"Gaussian Blur", u"Err", u"A rather long caption that wraps and ends",
                                     u"&Ok", u"1A"};
    for (int i = 0; i < 420; ++i)
    {
        // RestoreDC at the end undoes this iteration's clip, origin, modes and selections, so the
        // pen and brush are no longer selected when they are deleted.
        const int saved = SaveDC(dc);
        // The corners are drawn separately, so the rectangle may be inverted or lie off the
        // canvas.
        if (rng() % 9 == 0)
            IntersectClipRect(dc, coord(kW), coord(kH), coord(kW), coord(kH));
        if (rng() % 13 == 0)
        {
            HRGN rgn = CreateEllipticRgn(coord(kW), coord(kH), coord(kW), coord(kH));
            SelectClipRgn(dc, rgn);
            // SelectClipRgn keeps its own copy, so the region can be deleted at once.
            DeleteObject(rgn);
        }
        if (rng() % 7 == 0)
            SetWindowOrgEx(dc, coord(60), coord(60), nullptr);
        // R2_COPYPEN fills three of the six slots, so half the shapes are plain copies.
        const int rops[] = {R2_COPYPEN, R2_COPYPEN, R2_COPYPEN, R2_XORPEN, R2_NOTXORPEN, R2_NOT};
        SetROP2(dc, rops[rng() % 6]);
        SetBkMode(dc, rng() % 2 ? OPAQUE : TRANSPARENT);
        SetBkColor(dc, RGB(rng() % 256, 200, 40));
        HPEN pen = RandomPen(rng);
        HBRUSH brush = rng() % 4 == 0 ? HBRUSH(GetStockObject(NULL_BRUSH))
                                      : CreateSolidBrush(RGB(rng() % 256, rng() % 256, rng() % 256));
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        const int l = coord(kW), t = coord(kH);
        const int big = rng() % 10 == 0 ? 4 : 1;
        // Sizes start at -20: e.g. l = 100 with a draw of 50 gives r = 130, while a draw of 5
        // gives r = 85, an inverted shape. big = 4 stretches spans up to 616.
        const int r = l + int(rng() % 160) * big - 20, b = t + int(rng() % 120) * big - 20;
        // Eleven cases: rectangle, round rectangle twice, ellipse, poly twice, lines, fill or
        // frame, text twice, and a read or a self-blit.
        switch (rng() % 11)
        {
        case 0:
            Rectangle(dc, l, t, r, b);
            break;
        case 1:
        case 2:
            RoundRect(dc, l, t, r, b, int(rng() % 60), int(rng() % 60));
            break;
        case 3:
            Ellipse(dc, l, t, r, b);
            break;
        case 4:
        case 5:
        {
            POINT pts[24];
            const int n = 2 + int(rng() % 22);
            for (int k = 0; k < n; ++k)
                pts[k] = POINT{l + int(rng() % 300) - 150, t + int(rng() % 300) - 150};
            // Set for both calls, but it only affects how Polygon fills.
            SetPolyFillMode(dc, rng() % 2 ? ALTERNATE : WINDING);
            if (rng() % 2)
                Polyline(dc, pts, n);
            else
                Polygon(dc, pts, n);
            break;
        }
        case 6:
            MoveToEx(dc, l, t, nullptr);
            LineTo(dc, r, b);
            LineTo(dc, r + 40, t);
            break;
        case 7:
        {
            const RECT rc{l, t, r, b};
            if (rng() % 2)
                FillRect(dc, &rc, brush);
            else
                FrameRect(dc, &rc, brush);
            break;
        }
        case 8:
        case 9:
        {
            // Height is either a negative character height of 11..40 or a cell height of 20;
            // italic comes up one time in three, underline one time in four.
            HFONT font = CreateFont(rng() % 2 ? -11 - int(rng() % 30) : 20, 0, 0, 0,
                                    rng() % 2 ? FW_BOLD : FW_NORMAL, rng() % 3 == 0, rng() % 4 == 0, 0,
                                    DEFAULT_CHARSET, 0, 0, 0, 0, u"Liberation Sans");
            HGDIOBJ oldFont = SelectObject(dc, font);
            SetTextColor(dc, RGB(rng() % 256, rng() % 256, rng() % 256));
            const char16_t* text = texts[rng() % 5];
            if (rng() % 2)
            {
                const UINT formats[] = {DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                                        DT_WORDBREAK, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP,
                                        DT_LEFT | DT_HIDEPREFIX};
                RECT rc{l, t, r, b};
                // DrawText returns the text height; keeping it checks that the banded run measures
                // the same.
                out.values.push_back(DrawText(dc, text, -1, &rc, formats[rng() % 4]));
            }
            else
            {
                SetTextAlign(dc, rng() % 2 ? TA_CENTER | TA_BASELINE : TA_LEFT | TA_TOP);
                TextOut(dc, l, t, text, int(std::char_traits<char16_t>::length(text)));
            }
            SelectObject(dc, oldFont);
            DeleteObject(font);
            break;
        }
        default:
        {
            // Calls that are painted at once read or move what came before.
            if (rng() % 2)
                out.values.push_back(GetPixel(dc, coord(kW), coord(kH)));
            else
                BitBlt(dc, l, t, 90, 70, dc, r, b, rng() % 2 ? SRCCOPY : SRCINVERT);
            break;
        }
        }
        RestoreDC(dc, saved);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    if (banded)
        gf::EndBandedDrawing(dc);
    out.bytes = canvas.Pixels().bgra;
    return out;
}

TEST(BandedDrawing, ManyCallsGiveTheBytesOfPaintingAtOnce)
{
    // One thread paints every call at once; more keep them and paint in bands.
    const Outcome atOnce = PaintScene(false);
    // A non-empty list means the value comparison below actually tests something.
    EXPECT_FALSE(atOnce.values.empty());
    ExpectSameBytesForEveryThreadCount("scene", [] { return PaintScene(true); });
    // The thread limit is put back at the end; EXPECT failures do not leave the test, so the reset
    // is reached.
    const int policy = gf::MaxThreads();
    gf::SetMaxThreadsForTesting(8);
    // Compares both bytes and values against the single-threaded run, not just between banded
    // runs.
    EXPECT_TRUE(PaintScene(true) == atOnce);
    gf::SetMaxThreadsForTesting(policy);
}

TEST(BandedDrawing, ReadsAndOtherDeviceContextsSeeKeptCalls)
{
    const int policy = gf::MaxThreads();
    gf::SetMaxThreadsForTesting(4);
    Canvas canvas(200, 300);
    const HDC dc = canvas.dc().m_hDC;
    gf::BeginBandedDrawing(dc);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(dc, red);
    Ellipse(dc, 20, 20, 180, 280);
    SelectObject(dc, old);
    DeleteObject(red);
    // The ellipse spans 20..180 by 20..280, so its centre (100, 150) is red; it is read while
    // drawing is still banded.
    EXPECT_EQ(GetPixel(dc, 100, 150), kRed);
    // Another DC over the same bitmap, and the bitmap's bits, after more kept calls.
    const RECT top{0, 0, 200, 10};
    // A black stripe over rows 0..9, kept but not read through dc before the copy.
    FillRect(dc, &top, HBRUSH(GetStockObject(BLACK_BRUSH)));
    CDC other;
    other.CreateCompatibleDC(nullptr);
    CBitmap copy;
    copy.CreateCompatibleBitmap(&other, 200, 300);
    CBitmap* was = other.SelectObject(&copy);
    // Copying through another DC must see both the ellipse and the stripe; (5, 5) lies in the
    // stripe.
    other.BitBlt(0, 0, 200, 300, &canvas.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(other.GetPixel(5, 5), kBlack);
    EXPECT_EQ(other.GetPixel(100, 150), kRed);
    other.SelectObject(was);
    // The rectangle's top edge at row 290 is drawn with the DC's default black pen, and is read
    // straight from the bitmap handle while drawing is still banded.
    Rectangle(dc, 0, 290, 200, 300);
    EXPECT_EQ(gf::ReadPixels(HBITMAP(canvas.bitmap().m_hObject)).At(100, 290), kBlack);
    gf::EndBandedDrawing(dc);
    // Calls after the end are painted at once.
    SetPixel(dc, 3, 200, kBlue);
    // Read back through the Canvas, which takes a fresh snapshot of the bitmap.
    EXPECT_EQ(canvas.At(3, 200), kBlue);
    gf::SetMaxThreadsForTesting(policy);
}
} // namespace
} // namespace banded_drawing_test
