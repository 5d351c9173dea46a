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

bool WriteOrangePhoto(const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 200);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1.0, 0.65, 0.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// The brown the curve editor fills under its curve.
bool CurveFill(const Rgb& p)
{
    return p.r > 130 && p.r < 200 && p.g > 95 && p.g < 145 && p.b > 50 && p.b < 105 && p.r - p.b > 40;
}

class RealProgramPanes : public desk::ProgramFixture
{
protected:
    bool WritePhoto(const std::string& path) override { return WriteOrangePhoto(path); }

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
        const Rgb background = m_desk.Pixel(c + Point{903, 120});
        for (const Rgb& p : m_desk.Pixels({c.x + 890, c.y + 60, 200, 125}))
        {
            place.curve += CurveFill(p);
            place.black += p == Rgb{0, 0, 0};
        }
        const std::vector<Rgb> inner = m_desk.Pixels({c.x + 915, c.y + 85, 140, 70});
        place.inside = static_cast<int>(inner.size());
        for (const Rgb& p : inner)
            place.drawn += p != background;
        return place;
    }

    // Waits until the rectangle shows the same pixels for quietMs (at most 15 s).
    bool WaitStill(Rect r, int quietMs)
    {
        std::vector<Rgb> last = m_desk.Pixels(r);
        for (int round = 0; round < 15000 / quietMs; ++round)
        {
            bool changed = false;
            m_desk.WaitFor([&] {
                std::vector<Rgb> now = m_desk.Pixels(r);
                changed = now != last;
                last = std::move(now);
                return changed;
            }, quietMs);
            if (!changed)
                return true;
        }
        return false;
    }
};
} // namespace

TEST_F(RealProgramPanes, TheHistogramIsDrawnWhenMainImageFollowsCurves)
{
    // Without a picture: no run follows a click, whose histogram would be drawn once more.
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({GF_PROGRAM}));
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace");
    ASSERT_NE(main, 0u) << "the main window did not appear";
    m_desk.WaitForPopupToPass();
    const std::optional<Rect> placed = WaitForMainWindowAtItsPlace(main);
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
