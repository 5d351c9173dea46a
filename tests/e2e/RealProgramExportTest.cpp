// The export's full-size run on the real program under the openbox window manager: a large
// photo opened from the command line, Dramatic Tone added from the Objects pane's search,
// File > Export Output Image... through its dialogs by mouse; while the "Save Final Image"
// dialog runs, its Abort button is drawn on the screen, and a click on it ends the run
// aborted with nothing written.
#include "imaging/ISImageEx.h"
#include "platform/base/String.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramLooks.h"
#include "tests/e2e/ProgramDialogs.h"
#include "tests/e2e/ProgramFixture.h"

#include <cstdlib>
#include <filesystem>

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

// Large enough that its run through Dramatic Tone lasts a good while on any machine.
constexpr int kBigW = 9000, kBigH = 6000;
// The face of the program's dialogs, where no control is drawn.
constexpr Rgb kDialogFace{80, 85, 100};

// Orange at the top to navy at the bottom, as a JPEG (written much faster than a PNG).
bool WriteBigPhoto(const std::string& path)
{
    CISImageEx image;
    if (image.Create(kBigW, kBigH, 24) != 0)
        return false;
    for (int y = 0; y < kBigH; ++y)
    {
        BYTE* row = image.GetBits() + static_cast<size_t>(y) * image.GetRowBytes();
        const double t = static_cast<double>(y) / (kBigH - 1);
        const BYTE r = static_cast<BYTE>(255 * (1 - t)), g = static_cast<BYTE>(165 * (1 - t)),
                   b = static_cast<BYTE>(128 * t);
        for (int x = 0; x < kBigW; ++x, row += 3)
            row[0] = r, row[1] = g, row[2] = b;
    }
    return image.Save(CString::FromUtf8(path), IMAGEFILE_JPG) == 0;
}

// The light upper half of an enabled button's face, a grey with a touch of blue (a disabled
// button's face is darker, the file dialog's lighter and without the blue).
bool EnabledButtonFace(Rgb c)
{
    return c.r >= 172 && c.r <= 215 && std::abs(c.g - c.r) <= 6 && c.b - c.r >= 4 && c.b - c.r <= 12;
}

// The upper half of a disabled (greyed) button's face.
bool DisabledButtonFace(Rgb c)
{
    return c.r >= 132 && c.r <= 152 && c.g - c.r >= 2 && c.g - c.r <= 6 && c.b - c.r >= 12 && c.b - c.r <= 18;
}

class RealProgramExport : public desk::ProgramFixture
{
protected:
    // The pixels of `r` that show an enabled (a disabled) button's face.
    int EnabledFace(Rect r)
    {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels(r))
            n += EnabledButtonFace(p);
        return n;
    }
    int DisabledFace(Rect r)
    {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels(r))
            n += DisabledButtonFace(p);
        return n;
    }
    // The pixels of `r` that show the dialog's bare face.
    int BareFace(Rect r)
    {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels(r))
            n += p == kDialogFace;
        return n;
    }
};

TEST_F(RealProgramExport, AbortIsDrawnWhileTheExportRunsAndAClickOnItEndsTheRun)
{
    const std::string big = m_home + "/Pictures/big.jpg";
    ASSERT_TRUE(WriteBigPhoto(big));
    desk::X11Window main = 0;
    const std::optional<Rect> placed = StartAtItsPlace({GF_PROGRAM, big}, &main);
    ASSERT_TRUE(placed);
    const Point c{placed->x, placed->y};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(c + Point{388, 100})); }, desk::kStartWaitMs))
        << "the photo did not open";

    // Dramatic Tone, found by the Objects pane's search and added by a double-click.
    const Point added = c + Point{442, 413};
    const Rgb empty = m_desk.Pixel(added);
    m_desk.Click(c + Point{129, 209});
    m_desk.Type("dramatic");
    const Point firstRow = c + Point{142, 232};
    ASSERT_TRUE(WaitStill(Rect{firstRow.x - 60, firstRow.y - 12, 160, 24}, 300)) << "the list kept changing";
    m_desk.DoubleClick(firstRow);
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) > 30; })) << "no object was added";
    Shot("export-01-added");

    // File > Export Output Image...: OK in the settings, a name typed, Save.
    std::string why;
    const std::optional<Rect> menu = m_desk.OpenMenu(main, c + Point{16, 11}, &why);
    ASSERT_TRUE(menu) << why;
    EXPECT_TRUE(m_desk.PickMenuItem(menu->At(menu->w - 40, 60)));
    const desk::X11Window settings = m_desk.WaitForWindow("Export Settings");
    ASSERT_NE(settings, 0u);
    const std::optional<Rect> settingsRect = desk::WaitDrawnWhereItStays(m_desk, settings, 57, 20);
    ASSERT_TRUE(settingsRect) << "the settings were not drawn";
    m_desk.Click(settingsRect->FromEnd(57, 20));
    const desk::X11Window save = m_desk.WaitForWindow("Save Final Image");
    ASSERT_NE(save, 0u);
    ASSERT_TRUE(m_desk.WaitForFocus(save)) << "the file dialog has no focus";
    const std::optional<Rect> saveRect = desk::WaitFileDialogDrawn(m_desk, save);
    ASSERT_TRUE(saveRect) << "the file dialog was not drawn";
    const std::string exported = m_home + "/exported";
    m_desk.Type(exported);
    m_desk.Click(saveRect->At(368, 227));
    ASSERT_TRUE(m_desk.WaitForWindowGone(save));

    // The run: Abort drawn enabled left of the greyed Close and Start, before anything is
    // written. The buttons' places on the dialog: Abort, Close, Start from left to right.
    const desk::X11Window progress = m_desk.WaitForWindow("Save Final Image");
    ASSERT_NE(progress, 0u);
    const Rect dialog = m_desk.ClientRect(progress);
    auto button = [&](int fromRight) {
        const Point centre = dialog.FromEnd(fromRight, 20);
        return Rect{centre.x - 30, centre.y - 8, 60, 16};
    };
    const Rect abort = button(227), close = button(138), start = button(51);
    // The dialog's face left of the buttons says that it is drawn there, greyed Close and Start
    // that its run has started.
    ASSERT_TRUE(m_desk.WaitFor([&] {
        return BareFace(Rect{dialog.x + 12, abort.y, 60, abort.h}) > 900 && DisabledFace(close) > 150 &&
               DisabledFace(start) > 150;
    })) << "the run never started";
    // Once the run has reported its first object, which the dialog paints after its own face,
    // Abort stands drawn (not only for the moment before the dialog's face is painted again).
    const Rect objectPanel{dialog.x + 40, dialog.y + 120, 180, 70};
    ASSERT_TRUE(m_desk.WaitFor([&] { return desk::Desktop::Colours(m_desk.Pixels(objectPanel)) >= 8; }))
        << "the object being processed was never shown";
    EXPECT_TRUE(m_desk.WaitFor([&] { return EnabledFace(abort) > 150 && DisabledFace(close) > 150; }))
        << "Abort is not drawn while the run goes (" << EnabledFace(abort) << " pixels)";
    ASSERT_FALSE(std::filesystem::exists(exported + ".jpg")) << "the run had ended: a larger picture is needed";
    Shot("export-02-abort-drawn");

    m_desk.Click(Point{abort.x + abort.w / 2, abort.y + abort.h / 2});
    // The run ends aborted: Abort leaves the dialog's face bare, Close is enabled again,
    // "Aborted" stands where Start was, and nothing is written.
    ASSERT_TRUE(m_desk.WaitFor([&] {
        return BareFace(abort) > abort.w * abort.h * 9 / 10 && EnabledFace(close) > 150 && EnabledFace(start) > 150;
    })) << "the run did not end aborted";
    Shot("export-03-aborted");
    m_desk.Click(Point{close.x + close.w / 2, close.y + close.h / 2});
    EXPECT_TRUE(m_desk.WaitForWindowGone(progress));
    EXPECT_FALSE(std::filesystem::exists(exported + ".jpg"));
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}
} // namespace
