// The Quick Help pane of the real program, under the openbox window manager: its first page
// is longer than the pane, and the mouse wheel over it scrolls it while the keyboard stays
// where it was. Read back from the screen: a notch down moves the page's pixels, a notch up
// brings back the page's top.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"

#include <algorithm>

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

// X's wheel: button 4 turns it up, button 5 down.
constexpr unsigned int kWheelUp = 4, kWheelDown = 5;

bool IsWhite(const Rgb& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

class RealProgramHelp : public desk::ProgramFixture
{
protected:
    bool WritePhoto(const std::string& path) override { return desk::WritePlainPhoto(path, 0.2, 0.5, 0.9); }

    // The page of the Quick Help pane: the white area of the window's lower right quarter,
    // where the frame docks the pane. Empty while no page shows there.
    Rect FindPage(const Rect& client)
    {
        const Rect area{client.x + client.w / 2, client.y + client.h / 2, client.w / 2, client.h / 2};
        const std::vector<Rgb> px = m_desk.Pixels(area);
        int left = area.w, top = area.h, right = -1, bottom = -1, white = 0;
        for (int y = 0; y < area.h; ++y)
            for (int x = 0; x < area.w; ++x)
                if (IsWhite(px[static_cast<size_t>(y) * area.w + x]))
                {
                    ++white;
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        if (white < 4000)
            return {};
        return {area.x + left, area.y + top, right - left + 1, bottom - top + 1};
    }
    // The page's pixels once they have settled: read twice alike.
    std::vector<Rgb> Settled(const Rect& page)
    {
        std::vector<Rgb> now = m_desk.Pixels(page), last;
        m_desk.WaitFor([&] {
            last = now;
            now = m_desk.Pixels(page);
            return now == last;
        });
        return now;
    }
    void Notch(unsigned int button)
    {
        m_desk.Press(button, true);
        m_desk.Press(button, false);
    }
};

TEST_F(RealProgramHelp, TheWheelOverALongQuickHelpPageScrollsIt)
{
    desk::X11Window main = 0;
    const std::optional<Rect> placed = StartAtItsPlace({GF_PROGRAM}, &main);
    ASSERT_TRUE(placed);
    const Rect client = *placed;

    Rect page;
    ASSERT_TRUE(m_desk.WaitFor([&] {
        page = FindPage(client);
        return page.w > 100 && page.h > 100;
    })) << "no Quick Help page in sight";
    // The text column, clear of the pane's scroll bar at the right.
    const Rect text{page.x, page.y, page.w - 24, page.h};
    // The pointer rests over the page without a click: the keyboard stays where it was.
    m_desk.MoveTo(text.At(text.w / 2, text.h / 2));
    const std::vector<Rgb> top = Settled(text);
    Shot("help-top");

    Notch(kWheelDown);
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(text) != top; }))
        << "a notch down left the page where it was";
    const std::vector<Rgb> down = Settled(text);
    Shot("help-wheeled");
    // The page moved up as a whole: what stood dy rows lower now stands at the top.
    const auto movedUpBy = [&](int dy)
    {
        const size_t w = static_cast<size_t>(text.w);
        return std::equal(down.begin(), down.end() - static_cast<long>(dy * w), top.begin() + static_cast<long>(dy * w));
    };
    int dy = 1;
    while (dy < text.h / 2 && !movedUpBy(dy))
        ++dy;
    EXPECT_LT(dy, text.h / 2) << "the notch changed the page but did not scroll it";

    Notch(kWheelUp);
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(text) == top; }))
        << "a notch up did not bring back the page's top";
}
} // namespace
