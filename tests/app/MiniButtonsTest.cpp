// The Adjustment pane's two small button windows as windows: each takes its placeholder's
// place, and answers WM_PAINT with what its Paint draws.
#include "app/MiniButton.h"
#include "app/MiniButtons.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// What `paint` draws over a client area of the given size, on a surface of its own.
gf::Pixels Drawn(int width, int height, const std::function<void(CDC*, const RECT&)>& paint)
{
    // Draws on an offscreen memory surface rather than the window, so the result can be compared
    // with what the window itself shows.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap surface;
    surface.CreateCompatibleBitmap(&dc, width, height);
    CBitmap* old = dc.SelectObject(&surface);
    paint(&dc, RECT{0, 0, width, height});
    // Pixels are read while the surface is still selected into the DC; the old bitmap is selected
    // back afterwards.
    const gf::Pixels px = gf::ReadPixels(dc.m_hDC);
    dc.SelectObject(old);
    return px;
}

// Counts pixels that differ at the same position; -1 for a size mismatch keeps the EXPECT_EQ
// against 0 failing.
int DifferingPixels(const gf::Pixels& a, const gf::Pixels& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            differing += a.At(x, y) != b.At(x, y);
    return differing;
}
} // namespace

TEST(MiniButtonWindows, TakeThePlaceholdersPlaceAndPaintWhatTheirPaintDraws)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    // The placeholder's rectangle in host client coordinates, 120 by 22 pixels, which every
    // created button must take exactly.
    const RECT place{10, 20, 130, 42};
    CMiniButtons row;
    CMiniButton button;
    // wnd and notify are references, so after creation the checks read the live window and its
    // m_pNotify member.
    struct Case
    {
        const char* name;
        CWnd& wnd;
        std::function<BOOL(CWnd*, CWnd*)> create;
        CWnd*& notify;
        std::function<void()> dress;
        std::function<void(CDC*, const RECT&)> paint;
        POINT spot; // a pixel the dressing sets
        COLORREF spotColour;
    } cases[] = {
        {"the toggle row", row, [&](CWnd* p, CWnd* h) { return row.CreateAtPlaceholder(p, h); },
         row.m_pNotify,
         [&]
         {
             row.AddButton(u"on", 1002, TRUE);
             row.AddButton(u"off", 1003, TRUE);
             row.SetButtonState(0, 1);
             row.EnableButton(1, FALSE);
         },
         [&](CDC* dc, const RECT& r) { row.Paint(dc, r); }, POINT{8, 8}, RGB(85, 152, 233)},
        {"the group button", button, [&](CWnd* p, CWnd* h) { return button.CreateAtPlaceholder(p, h); },
         button.m_pNotify,
         [&]
         {
             button.SetSecondZone(TRUE);
             button.m_strCaption = u"My Effect";
         },
         [&](CDC* dc, const RECT& r) { button.Paint(dc, r); }, POINT{2, 10}, RGB(59, 62, 68)},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CWnd placeholder;
        ASSERT_TRUE(placeholder.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, place, &host, 1123));
        // A missing placeholder or a missing parent must fail and leave no window, no notify
        // target and the placeholder still shown.
        EXPECT_FALSE(c.create(&host, nullptr)) << "no placeholder";
        EXPECT_FALSE(c.create(nullptr, &placeholder)) << "no parent";
        EXPECT_EQ(c.wnd.m_hWnd, nullptr);
        EXPECT_EQ(c.notify, nullptr);
        EXPECT_TRUE(placeholder.IsWindowVisible());

        ASSERT_TRUE(c.create(&host, &placeholder));
        // On success the window gets control id 123456, the host as parent and notify target, and
        // the placeholder is hidden.
        EXPECT_EQ(c.wnd.GetDlgCtrlID(), 123456);
        EXPECT_EQ(::GetParent(c.wnd.m_hWnd), host.m_hWnd);
        EXPECT_EQ(c.notify, &host);
        EXPECT_TRUE(c.wnd.IsWindowVisible());
        EXPECT_FALSE(placeholder.IsWindowVisible()) << "the placeholder is hidden";
        RECT r;
        c.wnd.GetWindowRect(&r);
        ::MapWindowPoints(nullptr, host.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // Comparing vectors shows all four edges in a single failure message.
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{place.left, place.top, place.right, place.bottom}));

        // Dressing changes the content, then the window is invalidated without erasing and
        // repainted, and RunUntilIdle lets WM_PAINT run.
        c.dress();
        c.wnd.Invalidate(FALSE);
        c.wnd.UpdateWindow();
        gf::testing::RunUntilIdle();
        const gf::Pixels shown = gf::testing::WindowPixels(c.wnd.m_hWnd);
        const gf::Pixels drawn = Drawn(place.right - place.left, place.bottom - place.top, c.paint);
        // The spot check makes sure the dressing is drawn, so the comparison below cannot pass on
        // two blank images.
        EXPECT_EQ(drawn.At(c.spot.x, c.spot.y), c.spotColour) << "the dressing shows";
        EXPECT_EQ(DifferingPixels(shown, drawn), 0);
        c.wnd.DestroyWindow();
    }
    host.DestroyWindow();
    gf::testing::RunUntilIdle();
}
