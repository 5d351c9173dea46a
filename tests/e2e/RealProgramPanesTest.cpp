// The Adjustment pane on the real program under the openbox window manager: the histogram
// window comes back drawn when a plain object is selected after a Curves object, whose curve
// editor stood in its place.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"

#include <cairo.h>

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

// The brown the curve editor fills under its curve.
bool CurveFill(const Rgb& p)
{
    return p.r > 130 && p.r < 200 && p.g > 95 && p.g < 145 && p.b > 50 && p.b < 105 && p.r - p.b > 40;
}

class RealProgramPanes : public desk::ProgramFixture
{
protected:

    // What the place of the histogram and the curve editor shows: pixels of the curve
    // editor's fill, pure black ones (the histogram's frame) and, inside the frame, ones
    // that differ from the pane's own background.
    struct Place
    {
        int curve = 0, black = 0, drawn = 0, inside = 0;
    };
    Place Read(Point c)
    {
        Place place;
        const Rgb background = m_desk.Pixel(c + Point{891, 120});
        for (const Rgb& p : m_desk.Pixels({c.x + 878, c.y + 60, 200, 125}))
        {
            place.curve += CurveFill(p);
            place.black += p == Rgb{0, 0, 0};
        }
        const std::vector<Rgb> inner = m_desk.Pixels({c.x + 903, c.y + 85, 140, 70});
        place.inside = static_cast<int>(inner.size());
        for (const Rgb& p : inner)
            place.drawn += p != background;
        return place;
    }
};
} // namespace

TEST_F(RealProgramPanes, TheHistogramIsDrawnWhenMainImageFollowsCurves)
{
    // Without a picture: no run follows a click, whose histogram would be drawn once more.
    desk::X11Window main = 0;
    const std::optional<Rect> placed = StartAtItsPlace({GF_PROGRAM}, &main);
    ASSERT_TRUE(placed);
    const Point c{placed->x, placed->y};
    // With nothing selected the pane shows an empty histogram, framed.
    Place place;
    ASSERT_TRUE(m_desk.WaitFor([&] {
        place = Read(c);
        return place.black > 400 && place.drawn > place.inside / 2;
    })) << "the empty histogram was not drawn at the start";

    // A double-click on "Curves" in the Images pane adds it, selected: its curve editor takes
    // the place of the histogram.
    ASSERT_TRUE(m_desk.WaitUncovered(main, c + Point{142, 292}));
    m_desk.DoubleClick(c + Point{142, 292});
    ASSERT_TRUE(m_desk.WaitFor([&] {
        place = Read(c);
        return place.curve > 500;
    })) << "no curve editor in the Adjustment pane (" << place.curve << " pixels of its fill)";
    Shot("panes-curves");

    // A click on the Main Image object's title: once the pane's caption reads another name
    // and the pane has stopped changing, its histogram window shows, its frame and its
    // inside, not the pane's background.
    const Rect caption{c.x + 900, c.y + 52, 120, 14};
    const std::vector<Rgb> curvesCaption = m_desk.Pixels(caption);
    m_desk.Click(c + Point{292, 390});
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(caption) != curvesCaption; }))
        << "the Adjustment pane's caption still names the Curves";
    ASSERT_TRUE(WaitStill({c.x + 890, c.y + 40, 200, 150}, 500)) << "the Adjustment pane never stopped changing";
    place = Read(c);
    const bool drawn = place.curve == 0 && place.black > 400 && place.drawn > place.inside / 2;
    EXPECT_TRUE(drawn) << "the histogram's place shows " << place.curve << " pixels of the curve's fill, "
                       << place.black << " of a frame and " << place.drawn << " of " << place.inside
                       << " unlike the pane";
    Shot("panes-main-image-after-curves");
}
