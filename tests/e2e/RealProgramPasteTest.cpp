// A large picture from another program on the real program under the openbox window
// manager: a PNG of more than 1 MB, which xclip hands over in INCR steps, put on the
// desktop's clipboard by xclip, pasted by Edit > Paste Special > "Main Image (Bitmap)" and
// shown in the preview; xclip is not left waiting (it still answers TARGETS afterwards).
// Objects copied and pasted in the flow after a save are a change: Ctrl+N asks whether to
// save it, and Cancel keeps them. So is a flow wrapped into a virtual effect after a save,
// which takes no undo step.
#include "tests/support/TempDir.h"
#include "tests/support/Xclip.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramDialogs.h"
#include "tests/e2e/ProgramFixture.h"
#include "tests/e2e/ProgramLooks.h"

#include <cairo.h>

#include <cstdint>
#include <filesystem>

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

constexpr Rgb kGreen{40, 180, 60};

// A picture 1200 x 800: green above, noise in its lowest 380 rows, so that its PNG stays
// larger than xclip sends in one piece.
bool WriteLargePicture(const std::string& path)
{
    const int w = 1200, h = 800;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    uint32_t state = 99;
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x)
        {
            state = state * 1664525u + 1013904223u;
            row[x] = y < 420 ? uint32_t(kGreen.r << 16 | kGreen.g << 8 | kGreen.b) : (state >> 8);
        }
    }
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

class RealProgramPaste : public desk::ProgramFixture
{
protected:
    // Starts the program on the photo, adds "Brightness & Contrast" by a double-click in the
    // Images pane and saves the project by Ctrl+S under a name typed into the dialog. The
    // main window in m_main, its client origin in m_c; false after a failure.
    bool StartAndSaveAProject()
    {
        desk::X11Window& main = m_main;
        const std::optional<Point> at = desk::WaitForThePhoto(m_desk, StartAtItsPlace({GF_PROGRAM, m_photo}, &main));
        EXPECT_TRUE(at);
        if (!at)
            return false;
        const Point c = m_c = *at;
        const Point added = c + Point{442, 413};
        const Rgb empty = m_desk.Pixel(added);
        m_desk.DoubleClick(c + Point{142, 232});
        if (!m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) > 30; }))
        {
            ADD_FAILURE() << "no object was added";
            return false;
        }
        m_desk.Click(c + Point{700, 600});
        m_desk.KeyWith(XK_Control_L, XK_s);
        const desk::X11Window save = m_desk.WaitForWindow("Save Project");
        if (save == 0 || !m_desk.WaitForFocus(save))
        {
            ADD_FAILURE() << "Ctrl+S asked for no name, or its dialog has no focus";
            return false;
        }
        const std::optional<Rect> saveRect = desk::WaitFileDialogDrawn(m_desk, save);
        if (!saveRect)
        {
            ADD_FAILURE() << "the file dialog was not drawn";
            return false;
        }
        const std::string project = m_home + "/saved.flow";
        m_desk.Type(project);
        m_desk.Click(saveRect->At(368, 227));
        if (!m_desk.WaitForWindowGone(save) ||
            !m_desk.WaitFor([&] { return m_desk.Title(main) == "saved.flow - GlowFurnace"; }) ||
            !std::filesystem::exists(project))
        {
            ADD_FAILURE() << "the project was not saved: " << m_desk.Title(main);
            return false;
        }
        return true;
    }

    // Ctrl+N asks whether to save the changes; Escape answers Cancel and the project keeps
    // its name. The question's screenshot is named `shot`.
    void CtrlNAsksAndEscapeKeeps(desk::X11Window main, const char* shot)
    {
        m_desk.KeyWith(XK_Control_L, XK_n);
        desk::X11Window box = 0;
        ASSERT_TRUE(m_desk.WaitFor([&] { return (box = m_desk.ActiveWindow()) != main && box != 0; }))
            << "Ctrl+N asked nothing";
        ASSERT_TRUE(desk::WaitDrawnWhereItStays(m_desk, box, 40, 20)) << "the question was not drawn";
        Shot(shot);
        m_desk.Key(XK_Escape);
        ASSERT_TRUE(m_desk.WaitForWindowGone(box)) << "Escape did not answer the question";
        ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; }));
        EXPECT_EQ(m_desk.Title(main), "saved.flow - GlowFurnace");
    }

    desk::X11Window m_main = 0;
    Point m_c;
};

TEST_F(RealProgramPaste, ALargePictureFromAnotherProgramBecomesTheMainImage)
{
    if (!xclip::Installed())
        GTEST_SKIP() << "xclip is not installed (tools/debian-packages.txt)";
    const std::string copied = m_home + "/copied.png";
    ASSERT_TRUE(WriteLargePicture(copied));
    ASSERT_GT(std::filesystem::file_size(copied), 1024u * 1024u);

    desk::X11Window main = 0;
    const std::optional<Rect> placed = StartAtItsPlace({GF_PROGRAM}, &main);
    ASSERT_TRUE(placed);
    const Point c{placed->x, placed->y};
    const Rect preview{c.x + 220, c.y + 20, 420, 250};
    auto green = [&] {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels(preview))
            n += Distance(p, kGreen) < 30;
        return n;
    };
    ASSERT_EQ(green(), 0);

    const Atom clipboard = XInternAtom(m_desk.X(), "CLIPBOARD", False);
    xclip::Offer offer("image/png", copied, m_desk.DisplayName());
    ASSERT_TRUE(m_desk.WaitFor([&] { return XGetSelectionOwner(m_desk.X(), clipboard) != 0; }))
        << "xclip did not take the clipboard";

    // Edit > Paste Special > "Main Image (Bitmap)".
    constexpr int kPasteSpecial = 104, kMainImageBitmap = 33;
    std::string why;
    const std::optional<Rect> menu = m_desk.OpenMenu(main, c + Point{48, 11}, &why);
    ASSERT_TRUE(menu) << why;
    const Point row = menu->At(menu->w - 40, kPasteSpecial);
    m_desk.MoveTo(row);
    const std::optional<Rect> special = m_desk.WaitForPopupNear(Point{menu->x + menu->w, row.y - 12});
    ASSERT_TRUE(special) << "Paste Special did not open";
    Shot("paste-01-paste-special");
    EXPECT_TRUE(m_desk.PickMenuItem(special->At(special->w / 2, kMainImageBitmap))) << "the item did not light up";
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    EXPECT_TRUE(m_desk.WaitFor([&] { return green() > 5000; })) << "the copied picture did not become the main image";
    Shot("paste-02-pasted");

    // xclip was not left in a transfer: it answers another program at once.
    const std::string targets =
        xclip::Run({"xclip", "-display", m_desk.DisplayName(), "-o", "-selection", "clipboard", "-t", "TARGETS"}, {});
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_FALSE(offer.Ended()) << "xclip no longer holds the clipboard";
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}

TEST_F(RealProgramPaste, ObjectsPastedAfterASaveMakeCtrlNAsk)
{
    ASSERT_TRUE(StartAndSaveAProject());
    const desk::X11Window main = m_main;
    const Point c = m_c;
    const Point workspace = c + Point{700, 600};
    Shot("paste-03-saved");

    // Ctrl+C, then Ctrl+V twice with the pointer on empty workspace: the copies come up and
    // left of it.
    m_desk.Click(workspace);
    const Point pasted = workspace + Point{-30, -35};
    const Rgb bare = m_desk.Pixel(pasted);
    m_desk.KeyWith(XK_Control_L, XK_c);
    m_desk.KeyWith(XK_Control_L, XK_v);
    m_desk.KeyWith(XK_Control_L, XK_v);
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(pasted), bare) > 30; })) << "nothing was pasted";
    // The flow is read once the program has taken the second Ctrl+V too and drawn it.
    ASSERT_TRUE(desk::AnswersProbe(m_desk, c)) << "the program did not answer the probe after the keys";
    EXPECT_TRUE(WaitStill(Rect{workspace.x - 120, workspace.y - 120, 240, 160}, 300));
    const std::vector<Rgb> flow = m_desk.Pixels(Rect{workspace.x - 120, workspace.y - 120, 240, 160});
    Shot("paste-04-pasted");

    // Ctrl+N asks; Cancel (Escape) keeps the pasted objects and the project's name.
    CtrlNAsksAndEscapeKeeps(main, "paste-05-save-changes");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitStill(Rect{workspace.x - 120, workspace.y - 120, 240, 160}, 300));
    EXPECT_EQ(m_desk.Pixels(Rect{workspace.x - 120, workspace.y - 120, 240, 160}), flow)
        << "Cancel did not keep the flow";
    Shot("paste-06-kept");
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}

TEST_F(RealProgramPaste, AFlowWrappedAfterASaveMakesCtrlNAsk)
{
    ASSERT_TRUE(StartAndSaveAProject());
    const desk::X11Window main = m_main;
    const Point c = m_c;
    const Point added = c + Point{442, 413};
    const Rgb object = m_desk.Pixel(added);

    // Virtual Effect > Create Virtual Effect, then "Create" in the editor: the flow becomes
    // Main Image -> the effect -> Output, and the object added leaves its place.
    std::string why;
    const std::optional<Rect> menu = m_desk.OpenMenu(main, c + Point{288, 11}, &why);
    ASSERT_TRUE(menu) << why;
    EXPECT_TRUE(m_desk.PickMenuItem(menu->At(menu->w - 40, 12))) << "the item did not light up";
    const desk::X11Window editor = m_desk.WaitForWindow("Create Virtual Effect");
    ASSERT_NE(editor, 0u) << "the editor did not open";
    const std::optional<Rect> editorRect = desk::WaitDrawnWhereItStays(m_desk, editor, 140, 19);
    ASSERT_TRUE(editorRect) << "the editor was not drawn";
    Shot("wrap-01-editor");
    m_desk.Click(editorRect->FromEnd(140, 19));
    ASSERT_TRUE(m_desk.WaitForWindowGone(editor)) << "Create did not close the editor";
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), object) > 30; }))
        << "the flow was not wrapped";
    // The workspace is read once the program has handled the click and stopped drawing.
    const Rect flowArea{c.x + 250, c.y + 380, 360, 200};
    ASSERT_TRUE(desk::AnswersProbe(m_desk, c)) << "the program did not answer the probe after the wrap";
    EXPECT_TRUE(WaitStill(flowArea, 300));
    const std::vector<Rgb> wrapped = m_desk.Pixels(flowArea);
    Shot("wrap-02-wrapped");

    CtrlNAsksAndEscapeKeeps(main, "wrap-03-save-changes");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(desk::AnswersProbe(m_desk, c)) << "the program did not answer the probe after the question";
    EXPECT_TRUE(WaitStill(flowArea, 300));
    EXPECT_EQ(m_desk.Pixels(flowArea), wrapped) << "Cancel did not keep the wrapped flow";
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}
} // namespace
