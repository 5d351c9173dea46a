// The built program as a user meets it: its own process on a private X server under the
// openbox window manager, a fresh home folder, driven only by real mouse and keyboard events
// at positions the screen shows. The main window starts restored at a saved place (where a
// window manager's frame once put every click a title bar's height off); the walk answers the
// question about a new plug-in (centred over the main window, with the focus), opens the
// File menu by a click, opens a photo through the folder browser, watches the program rest
// while nothing is touched, adds an object by double-click, deletes it from its context
// menu, exports through the dialogs by clicking OK and Save, pastes a picture another
// program (xclip) put on the desktop's clipboard as the main image from Edit > Paste Special,
// clicks the main window's close box under Save Project As (which does nothing), checks that
// a message box and the batch dialog's folder chooser open framed above their owner with the
// focus, and quits by clicking through the save question. The exported file must be the photo
// (the flow is back to Main Image -> Output) and the saved placement must not have moved.
// Where a tool a step needs (strace, xclip) is missing, that step is left out, the rest of the
// walk still runs, and the test ends skipped, naming what it left out.
#include "imaging/ISImageEx.h"
#include "platform/base/String.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xclip.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramLooks.h"
#include "tests/e2e/ProgramDialogs.h"
#include "tests/e2e/ProgramFixture.h"
#include "tests/e2e/SyscallTrace.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace
{
using desk::Point;
using desk::Rect;
using desk::ReadFile;
using desk::Rgb;

constexpr int kPhotoW = 640, kPhotoH = 400;

// Orange at the top to navy at the bottom: a colour no empty view shows.
Rgb PhotoColour(int y)
{
    const double t = static_cast<double>(y) / (kPhotoH - 1);
    return {static_cast<int>(255 + (0 - 255) * t), static_cast<int>(165 + (0 - 165) * t),
            static_cast<int>(0 + (128 - 0) * t)};
}

// The photo `scale` times as wide and as high (a camera's size takes a while to open).
bool WritePhotoFile(const std::string& path, int scale = 1)
{
    const int w = kPhotoW * scale, h = kPhotoH * scale;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
    {
        const Rgb c = PhotoColour(y / scale);
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] =
                static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
    }
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// A picture of one colour, as another program copies it.
bool WriteColourFile(const std::string& path, Rgb c)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 160, 100);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// A camera's size: 6000 x 4000, the photo's colours stretched over it.
bool WriteCameraPhoto(const std::string& path)
{
    const int w = 6000, h = 4000;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
    {
        const Rgb c = PhotoColour(y * kPhotoH / h);
        const uint32_t v = static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
        std::fill_n(reinterpret_cast<uint32_t*>(data + size_t(y) * stride), w, v);
    }
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// Draw Text's colour at its defaults.
bool Yellow(Rgb c)
{
    return c.r > 220 && c.g > 220 && c.b < 60;
}

// The part of `r` whose pixels are not the black around a picture: the picture shown in it.
Rect PictureIn(desk::Desktop& desk, Rect r)
{
    const std::vector<Rgb> px = desk.Pixels(r);
    int left = r.w, right = -1, top = r.h, bottom = -1;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
        {
            const Rgb& c = px[size_t(y) * r.w + x];
            if (std::max({c.r, c.g, c.b}) > 30)
            {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? Rect{} : Rect{r.x + left, r.y + top, right - left + 1, bottom - top + 1};
}

// The main window's frame placement as the settings file keeps it.
std::string FramePlacement(const std::string& settings)
{
    const std::string text = ReadFile(settings);
    const size_t at = text.find("[Frame]");
    if (at == std::string::npos)
        return {};
    const size_t end = text.find("\n[", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class RealProgram : public desk::ProgramFixture
{
protected:
    bool WritePhoto(const std::string& path) override { return ::WritePhotoFile(path); }
    void SetUp() override
    {
        desk::ProgramFixture::SetUp();
        m_saved = FramePlacement(m_config + "/settings.ini");
    }
    // Clicks an item of the menu bar and waits for its menu.
    Rect OpenMenu(desk::X11Window window, Point item)
    {
        std::string why;
        const std::optional<Rect> menu = m_desk.OpenMenu(window, item, &why);
        EXPECT_TRUE(menu) << why;
        return menu.value_or(Rect{});
    }
    // Points at `target` and clicks once `probe` lights up under the pointer.
    bool ClickWhenLit(Point target, Point probe) { return m_desk.ClickWhenLit(target, probe); }
    // Points at a menu item, waits for it to light up, and clicks it, as a hand does.
    void PickMenuItem(Point item) { EXPECT_TRUE(m_desk.PickMenuItem(item)) << "the item did not light up"; }
    // Waits until the window has drawn something other than black at `p`.
    bool WaitDrawn(Point p)
    {
        return m_desk.WaitFor([&] { return Distance(m_desk.Pixel(p), Rgb{0, 0, 0}) > 60; });
    }

    // The file dialog's rectangle once it is drawn where the manager placed it.
    Rect WaitFileDialogDrawn(desk::X11Window dialog)
    {
        const std::optional<Rect> r = desk::WaitFileDialogDrawn(m_desk, dialog);
        EXPECT_TRUE(r) << "the file dialog was not drawn";
        return r.value_or(Rect{});
    }

    // Watches every thread's system calls for `ms` with no input: at most one thread may make
    // any (the strip's loader), and each of its calls is the timed wait between two passes. A
    // thread that does otherwise is named, with what it was blocked in and its first calls.
    void ExpectOnlyTheStripLoaderWakes(int ms)
    {
        desk::SyscallTrace trace;
        std::string why;
        if (!trace.Start(m_app->Pid(), m_dir.Path() + "/syscalls.txt", &why))
        {
            m_leftOut.push_back("the program's rest (" + why + ")");
            return;
        }
        m_desk.Idle(ms);
        const std::map<int, std::vector<std::string>> calls = trace.Stop();
        auto waitsOnly = [](const std::vector<std::string>& list) {
            return std::all_of(list.begin(), list.end(), [](const std::string& call) {
                return call.find("futex(") != std::string::npos && call.find("FUTEX_WAIT") != std::string::npos;
            });
        };
        auto told = [&](int tid, const std::vector<std::string>& list) {
            std::ostringstream out;
            out << "\n  " << trace.Describe(tid) << ": " << list.size() << " calls";
            for (size_t i = 0; i < std::min<size_t>(list.size(), 3); ++i)
                out << "\n    " << list[i];
            return out.str();
        };
        // The loader: the one thread whose calls are all timed waits.
        std::string waiters, others;
        int loader = 0;
        for (const auto& [tid, list] : calls)
        {
            if (waitsOnly(list) && !loader)
                loader = tid;
            else
                (waitsOnly(list) ? waiters : others) += told(tid, list);
        }
        EXPECT_TRUE(others.empty()) << "threads woke for more than a timed wait:" << others;
        EXPECT_TRUE(waiters.empty()) << "more threads than the loader woke:" << told(loader, calls.at(loader))
                                     << waiters;
        // A pass every 200 ms at the most, each one wait.
        if (loader)
        {
            EXPECT_LE(calls.at(loader).size(), static_cast<size_t>(ms / 200 + 2)) << told(loader, calls.at(loader));
        }
    }
    // Ends a walk that left steps out (a tool they need is missing) as skipped, saying which; the
    // rest of it ran and was checked.
    void SkipIfStepsWereLeftOut()
    {
        if (m_leftOut.empty() || HasFailure())
            return;
        std::string list;
        for (const std::string& step : m_leftOut)
            list += (list.empty() ? "" : "; ") + step;
        GTEST_SKIP() << "steps left out: " << list;
    }

    std::string m_saved;
    std::vector<std::string> m_leftOut; // steps a missing tool kept from running
};

TEST_F(RealProgram, AWalkByMouseFromARestoredWindow)
{
    // A plug-in library the user was never asked about (it is never loaded: the answer is No).
    const std::string plugins = m_home + "/.local/share/GlowFurnace/Plugins";
    std::filesystem::create_directories(plugins);
    std::ofstream(plugins + "/effects.so") << "not loaded";
    // Only a library no one else may change is asked about.
    std::filesystem::permissions(plugins + "/effects.so", std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write |
                                                              std::filesystem::perms::group_read |
                                                              std::filesystem::perms::others_read);
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({GF_PROGRAM}));
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace", desk::kStartWaitMs);
    ASSERT_NE(main, 0u) << "the main window did not appear";
    EXPECT_FALSE(m_desk.HasState(main, "_NET_WM_STATE_MAXIMIZED_VERT"));
    // The window manager's frame goes around the saved place, not over it.
    const std::vector<unsigned long> frame = m_desk.FrameExtents(main);
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_GT(frame[2], 0u) << "openbox gives a title bar";
    // Where the saved placement puts it (its own thin frame aside), once the manager framed it.
    Rect client;
    EXPECT_TRUE(m_desk.WaitFor([&] {
        client = m_desk.ClientRect(main);
        return std::abs(client.x - 0x50) <= 8 && std::abs(client.y - 0x3c) <= 8;
    })) << "the window is at " << client.x << ", " << client.y;
    const Point c{client.x, client.y};
    // The question about the plug-in comes as the program starts: centred over the main
    // window, above it, with the focus (Esc answers No).
    const desk::X11Window consent = m_desk.WaitForWindow("GlowFurnace");
    ASSERT_NE(consent, 0u) << "no question about the plug-in";
    EXPECT_EQ(m_desk.TransientFor(consent).value_or(0), main);
    EXPECT_TRUE(m_desk.WaitForFocus(consent)) << "the question has no focus";
    Rect consentRect;
    EXPECT_TRUE(m_desk.WaitFor([&] {
        consentRect = m_desk.ClientRect(consent);
        return std::abs((consentRect.x + consentRect.w / 2) - (client.x + client.w / 2)) < 30 &&
               std::abs((consentRect.y + consentRect.h / 2) - (client.y + client.h / 2)) < 40;
    })) << "the question is at " << consentRect.x << ", " << consentRect.y;
    // Drawn, and above everything at its centre: the dark grey of its button row shows, and its
    // "Yes" button, lighter, on it.
    const Rgb row{80, 85, 100};
    ASSERT_TRUE(m_desk.WaitFor([&] {
        return m_desk.Pixel(consentRect.At(10, consentRect.h - 8)) == row &&
               Distance(m_desk.Pixel(consentRect.FromEnd(57, 20)), row) > 60 &&
               m_desk.TopLevelAt(consentRect.At(consentRect.w / 2, consentRect.h / 2)) ==
                   m_desk.TopLevelOf(consent);
    })) << "the question was not drawn on top";
    Shot("00-plugin-question");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(consent));
    ASSERT_TRUE(WaitDrawn(c + Point{300, 10})) << "the menu bar was never drawn";
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; })) << "the window manager gave no focus";
    Shot("01-restored");

    // File > Open Main Image: the browser over the preview, its "Load Manually" button, the
    // file dialog with its name box ready for typing, and the "Open" button.
    Rect menu = OpenMenu(main, c + Point{16, 11});
    Shot("02-file-menu");
    PickMenuItem(menu.At(menu.w - 40, 10));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    const Point loadManually = c + Point{375, 58};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(loadManually), Rgb{0x10, 0x10, 0x10}) > 100; }))
        << "the browser did not open";
    Shot("03-browser");
    m_desk.Click(loadManually);
    const desk::X11Window open = m_desk.WaitForWindow("Load image file");
    ASSERT_NE(open, 0u);
    ASSERT_TRUE(m_desk.WaitForFocus(open)) << "the file dialog has no focus";
    const Rect openRect = WaitFileDialogDrawn(open);
    m_desk.Type(m_photo);
    Shot("04-open-dialog");
    m_desk.Click(openRect.At(368, 227));
    ASSERT_TRUE(m_desk.WaitForWindowGone(open));
    // The photo shows in the preview.
    const Point preview = c + Point{388, 100};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(preview)); })) << "the photo did not open";
    Shot("05-photo");

    // Left alone, the program rests. The browser, opened and closed, started the Quick Access
    // strip's loader, whose passes go on 200 ms apart; nothing else may wake, and a pass with
    // nothing to load makes no system call but its timed wait.
    const Point output = c + Point{700, 100};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(output)); })) << "the final output was not drawn";
    ASSERT_TRUE(WaitStill(m_desk.ClientRect(main), 1000)) << "the window never stopped changing";
    ExpectOnlyTheStripLoaderWakes(5000);

    // A double-click in the Objects pane adds "Brightness & Contrast" between Main Image and
    // Output.
    const Point added = c + Point{442, 413};
    const Rgb empty = m_desk.Pixel(added);
    m_desk.DoubleClick(c + Point{142, 232});
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) > 30; }))
        << "no object was added";
    Shot("06-added");

    // Objects > Object Crumbs...: the new object's crumbs, selected in the upper box, go to
    // the desktop's clipboard with Ctrl+C, where another program reads them, lines ending
    // as the desktop's do.
    menu = OpenMenu(main, c + Point{127, 11});
    PickMenuItem(menu.At(menu.w - 40, menu.h - 12));
    const desk::X11Window crumbs = m_desk.WaitForWindow("Object Crumbs");
    ASSERT_NE(crumbs, 0u);
    ASSERT_TRUE(m_desk.WaitForFocus(crumbs)) << "the crumbs have no focus";
    const Rect crumbsRect = m_desk.ClientRect(crumbs);
    // Drawn once the panel stands out from the frame around it.
    ASSERT_TRUE(m_desk.WaitFor(
        [&] { return m_desk.Pixel(crumbsRect.At(30, 60)) != m_desk.Pixel(crumbsRect.At(4, 4)); }))
        << "the crumbs were not drawn";
    EXPECT_EQ(m_desk.ClipboardOwner(), 0u) << "nothing copied yet";
    m_desk.KeyWith(XK_Control_L, XK_c);
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ClipboardOwner() != 0; })) << "Ctrl+C copied nothing";
    const std::string copied = m_desk.ClipboardText();
    EXPECT_EQ(copied.rfind("ID", 0), 0u) << copied;
    EXPECT_NE(copied.find(", P, "), std::string::npos) << copied;
    EXPECT_EQ(copied.find('\r'), std::string::npos) << copied;
    Shot("06a-crumbs-copied");
    // And back: crumbs another program copied paste into the lower box, and copied from
    // there they are what that program gave.
    const std::string given = "ID5, 41, 0, 0, 10, 10, 0, P";
    const desk::X11Window program = m_desk.ClipboardOwner();
    ASSERT_TRUE(m_desk.PutClipboardText(given)) << "xclip could not run";
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ClipboardOwner() != program; }));
    m_desk.Click(crumbsRect.At(200, 260));
    m_desk.KeyWith(XK_Control_L, XK_v);
    m_desk.KeyWith(XK_Control_L, XK_a);
    m_desk.KeyWith(XK_Control_L, XK_c);
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ClipboardOwner() == program; })) << "the copy back failed";
    EXPECT_EQ(m_desk.ClipboardText(), given);
    Shot("06b-crumbs-pasted");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(crumbs));

    // A drag along the Adjustment pane's Brightness slider leaves the keyboard with the
    // slider; Ctrl+S still reaches the main window and asks where to save.
    const Point outputMiddle = c + Point{725, 205};
    const Rgb dark = m_desk.Pixel(outputMiddle);
    const Point slider = c + Point{960, 206};
    ASSERT_TRUE(m_desk.WaitUncovered(main, slider));
    m_desk.MoveTo(slider);
    m_desk.Press(1, true);
    m_desk.MoveTo(slider + Point{20, 0});
    m_desk.MoveTo(slider + Point{40, 0});
    m_desk.Press(1, false);
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(outputMiddle), dark) > 30; }))
        << "the drag did not brighten the output";
    m_desk.KeyWith(XK_Control_L, XK_s);
    const desk::X11Window saveProject = m_desk.WaitForWindow("Save Project");
    ASSERT_NE(saveProject, 0u) << "Ctrl+S after the drag did nothing";
    WaitFileDialogDrawn(saveProject);
    ASSERT_TRUE(m_desk.WaitForFocus(saveProject)) << "the file dialog has no focus";
    Shot("06c-save-after-slider-drag");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(saveProject));

    // Its context menu, opened at the pointer by the right button, deletes it.
    m_desk.Click(added, 3);
    const std::optional<Rect> context = m_desk.WaitForPopupNear(added);
    ASSERT_TRUE(context) << "no context menu opened";
    Shot("07-context-menu");
    PickMenuItem(context->At(context->w - 40, 33));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) <= 30; }))
        << "the object is still there";
    Shot("08-deleted");

    // File > Export Output Image...: OK in the settings, a name typed, Save in the file dialog.
    menu = OpenMenu(main, c + Point{16, 11});
    PickMenuItem(menu.At(menu.w - 40, 60));
    const desk::X11Window settings = m_desk.WaitForWindow("Export Settings");
    ASSERT_NE(settings, 0u);
    // Its OK button drawn where the manager placed it.
    const std::optional<Rect> settingsRect = desk::WaitDrawnWhereItStays(m_desk, settings, 57, 20);
    ASSERT_TRUE(settingsRect) << "the settings were not drawn where the manager placed them";
    Shot("09-export-settings");
    // Clicked as soon as it is drawn, which is often before the manager has given it the focus:
    // the click that activates a window acts as well.
    m_desk.Click(settingsRect->FromEnd(57, 20));
    const desk::X11Window save = m_desk.WaitForWindow("Save Final Image");
    ASSERT_NE(save, 0u);
    ASSERT_TRUE(m_desk.WaitForFocus(save)) << "the file dialog has no focus";
    const Rect saveRect = WaitFileDialogDrawn(save);
    const std::string exported = m_home + "/exported";
    m_desk.Type(exported);
    Shot("10-save-dialog");
    m_desk.Click(saveRect.At(368, 227));
    ASSERT_TRUE(m_desk.WaitForWindowGone(save));
    // The export runs in its own window, which says when it is done.
    const desk::X11Window progress = m_desk.WaitForWindow("Save Final Image");
    ASSERT_NE(progress, 0u);
    ASSERT_TRUE(m_desk.WaitFor([&] { return std::filesystem::exists(exported + ".jpg"); })) << m_app->Output();
    const Rect progressRect = m_desk.ClientRect(progress);
    ASSERT_TRUE(WaitDrawn(progressRect.FromEnd(138, 20)));
    Shot("11-exported");
    m_desk.Click(progressRect.FromEnd(138, 20));
    ASSERT_TRUE(m_desk.WaitForWindowGone(progress));

    // A picture another program copied: Edit > Paste Special > "Main Image (Bitmap)" shows it.
    if (xclip::Installed())
    {
        const Rgb copiedColour{40, 180, 60};
        const std::string copied = m_home + "/copied.png";
        ASSERT_TRUE(WriteColourFile(copied, copiedColour));
        // The program may hold the clipboard itself (the crumbs copied above): the picture is
        // there once the owner is another.
        const Atom clipboard = XInternAtom(m_desk.X(), "CLIPBOARD", False);
        const ::Window before = XGetSelectionOwner(m_desk.X(), clipboard);
        xclip::Offer offer("image/png", copied, m_desk.DisplayName());
        ASSERT_TRUE(m_desk.WaitFor([&] {
            const ::Window owner = XGetSelectionOwner(m_desk.X(), clipboard);
            return owner != 0 && owner != before;
        })) << "xclip did not take the clipboard";
        constexpr int kPasteSpecial = 104, kMainImageBitmap = 33;
        menu = OpenMenu(main, c + Point{48, 11});
        const Point row = menu.At(menu.w - 40, kPasteSpecial);
        m_desk.MoveTo(row);
        const std::optional<Rect> special = m_desk.WaitForPopupNear(Point{menu.x + menu.w, row.y - 12});
        ASSERT_TRUE(special) << "Paste Special did not open";
        Shot("11a-paste-special");
        PickMenuItem(special->At(special->w / 2, kMainImageBitmap));
        ASSERT_TRUE(m_desk.WaitForNoPopup());
        ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(preview), copiedColour) < 30; }))
            << "the copied picture did not become the main image";
        Shot("11b-pasted");
    }
    else
        m_leftOut.push_back("the paste from another program (xclip is not installed)");

    // File > Save Project As...: the main window's close box does nothing while the dialog is
    // up (no save question, no end); the dialog keeps the focus, and its own close box closes
    // it alone. (Both close boxes are the manager's, which passes the two requests on in the
    // order of the clicks.)
    menu = OpenMenu(main, c + Point{16, 11});
    PickMenuItem(menu.At(menu.w - 40, 172));
    const desk::X11Window saveAs = m_desk.WaitForWindow("Save Project");
    ASSERT_NE(saveAs, 0u);
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == saveAs; })) << "the dialog has no focus";
    WaitFileDialogDrawn(saveAs);
    EXPECT_TRUE(m_desk.HasState(saveAs, "_NET_WM_STATE_MODAL"));
    const Rect mainNow = m_desk.ClientRect(main);
    m_desk.Click(mainNow.At(mainNow.w - 10, -11));
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == saveAs; })) << "the dialog lost the focus";
    // Still drawn whole (the manager may have it drawn again as it keeps it above its owner).
    EXPECT_TRUE(m_desk.WaitFor([&] { return desk::Desktop::Colours(m_desk.Pixels(m_desk.ClientRect(saveAs))) >= 3; }));
    Shot("11c-close-box-under-save-as");
    const Rect saveAsRect = m_desk.ClientRect(saveAs);
    m_desk.Click(saveAsRect.At(saveAsRect.w - 10, -11));
    ASSERT_TRUE(m_desk.WaitForWindowGone(saveAs)) << "a question over the dialog stopped it from closing";
    EXPECT_TRUE(m_desk.Viewable(main));
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.TopWindow() == main; })) << "a window came over the main window";

    // File > Batch Process...: with "One Output Folder" chosen, its "..." button opens the folder
    // chooser framed above the batch dialog, centred over it, with the focus.
    menu = OpenMenu(main, c + Point{16, 11});
    PickMenuItem(menu.At(menu.w - 40, 82));
    const desk::X11Window batch = m_desk.WaitForWindow("Batch Process");
    ASSERT_NE(batch, 0u);
    Rect batchRect;
    ASSERT_TRUE(m_desk.WaitFor([&] {
        batchRect = m_desk.ClientRect(batch);
        const Rgb header = m_desk.Pixel(batchRect.At(380, 48)); // the blue "Output files" band
        return header.b > 200 && header.r < 150;
    })) << "the batch dialog was not drawn";
    // The folder button "...", whose dots show black once it is enabled (inside its dark edge):
    // told by what it shows, not by a change, which its first drawing would make as well.
    const Point browse = batchRect.At(466, 148);
    auto browseEnabled = [&] {
        int black = 0;
        for (const Rgb& p : m_desk.Pixels({browse.x - 10, browse.y - 4, 21, 9}))
            black += std::max({p.r, p.g, p.b}) < 20;
        return black >= 2;
    };
    ASSERT_FALSE(browseEnabled()) << "the folder button is enabled before \"One Output Folder\" is chosen";
    m_desk.Click(batchRect.At(284, 88));
    ASSERT_TRUE(m_desk.WaitFor(browseEnabled)) << "the folder button was not enabled";
    Shot("12-batch");
    m_desk.Click(browse);
    const desk::X11Window chooser = m_desk.WaitForWindow("Select Directory");
    ASSERT_NE(chooser, 0u);
    EXPECT_TRUE(m_desk.WaitForFocus(chooser)) << "the chooser has no focus";
    EXPECT_TRUE(m_desk.WaitForTop(chooser)) << "the chooser is not above the other windows";
    EXPECT_EQ(m_desk.TransientFor(chooser).value_or(0), batch);
    EXPECT_TRUE(m_desk.HasType(chooser, "_NET_WM_WINDOW_TYPE_DIALOG"));
    const std::vector<unsigned long> chooserFrame = m_desk.FrameExtents(chooser);
    ASSERT_EQ(chooserFrame.size(), 4u);
    EXPECT_GT(chooserFrame[2], 0u) << "the chooser has no title bar";
    Rect chooserRect;
    EXPECT_TRUE(m_desk.WaitFor([&] {
        chooserRect = m_desk.ClientRect(chooser);
        return std::abs((chooserRect.x + chooserRect.w / 2) - (batchRect.x + batchRect.w / 2)) < 30 &&
               std::abs((chooserRect.y + chooserRect.h / 2) - (batchRect.y + batchRect.h / 2)) < 40;
    })) << "the chooser is not over the batch dialog";
    Shot("13-folder-chooser");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(chooser));
    // The batch dialog's own close box, top right.
    batchRect = m_desk.ClientRect(batch);
    EXPECT_TRUE(ClickWhenLit(batchRect.At(batchRect.w - 13, 10), batchRect.At(batchRect.w - 13, 10)))
        << "the close box does not light up";
    ASSERT_TRUE(m_desk.WaitForWindowGone(batch));

    // The window's close button on the manager's frame, and "No" to the save question, which
    // opens framed above the main window with the focus.
    const Rect closing = m_desk.ClientRect(main);
    m_desk.Click(closing.At(closing.w - 10, -11));
    desk::X11Window question = 0;
    ASSERT_TRUE(m_desk.WaitFor([&] {
        question = m_desk.TopWindow();
        return question != main && question != 0 && m_desk.Viewable(question) && !m_desk.Title(question).empty();
    })) << "no save question";
    EXPECT_EQ(m_desk.TransientFor(question).value_or(0), main);
    EXPECT_TRUE(m_desk.HasType(question, "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(m_desk.WaitForFocus(question)) << "the question has no focus";
    EXPECT_TRUE(m_desk.WaitForTop(question)) << "the question is not above the other windows";
    const Rect questionRect = m_desk.ClientRect(question);
    const Point no = questionRect.FromEnd(questionRect.w / 2, 20);
    ASSERT_TRUE(WaitDrawn(no)) << "the save question was not drawn";
    Shot("14-save-question");
    m_desk.Click(no);
    EXPECT_EQ(m_app->WaitForExit(), 0) << m_app->Output();
    Shot("15-closed");

    // The export is the photo itself: the flow went back to Main Image -> Output.
    CISImageEx image;
    ASSERT_EQ(image.Load(CString::FromUtf8(exported + ".jpg"), IMAGEFILE_AUTO, 0), 0);
    ASSERT_EQ(image.ConvertTo24(), 0);
    ASSERT_EQ(image.m_nWidth, kPhotoW);
    ASSERT_EQ(image.m_nHeight, kPhotoH);
    for (int y : {5, kPhotoH / 2, kPhotoH - 5})
    {
        // Rows top-down without gaps, R, G, B.
        const BYTE* row = image.GetBits() + static_cast<size_t>(y) * kPhotoW * 3;
        const Rgb got{row[3 * 320], row[3 * 320 + 1], row[3 * 320 + 2]};
        EXPECT_LE(Distance(got, PhotoColour(y)), 12) << "row " << y;
    }
    // The placement was kept as the user left it.
    EXPECT_EQ(FramePlacement(m_config + "/settings.ini"), m_saved);
    SkipIfStepsWereLeftOut();
}

// The context menus of the preview's two halves and of the workspace inside a group, with a
// camera-sized photo named on the command line, so that the clicks come while the program is
// still busy with its first look at it: opened by the right button at the pointer and by
// Shift+F10 and the menu key at the view's corner; a command picked from each runs. Every
// click waits until the screen shows the main window at its point: the splash screen, and
// for a moment the manager's frame it leaves behind, lie over the preview at the start and
// take what lands on them.
TEST_F(RealProgram, AWindowStartedMaximisedIsRestoredToItsSavedPlace)
{
    // Kept maximised at its last close: the manager's restore returns it to the saved place
    // and size, not to the size of the screen.
    std::string settings = ReadFile(m_config + "/settings.ini");
    const std::string restored = "\"Status\"=dword:00000001", maximised = "\"Status\"=dword:00000003";
    ASSERT_NE(settings.find(restored), std::string::npos);
    settings.replace(settings.find(restored), restored.size(), maximised);
    std::ofstream(m_config + "/settings.ini") << settings;
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({GF_PROGRAM}));
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace", desk::kStartWaitMs);
    ASSERT_NE(main, 0u) << "the main window did not appear";
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.HasState(main, "_NET_WM_STATE_MAXIMIZED_VERT"); }))
        << "the window did not come up maximised";
    // Settled as a user finds it: the splash screen gone, the window active.
    m_desk.WaitForPopupToPass();
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; }));
    m_desk.SetMaximized(main, false);
    Rect client;
    EXPECT_TRUE(m_desk.WaitFor([&] {
        client = m_desk.ClientRect(main);
        return !m_desk.HasState(main, "_NET_WM_STATE_MAXIMIZED_VERT") && std::abs(client.x - 0x50) <= 8 &&
               std::abs(client.y - 0x3c) <= 8 && std::abs(client.w - (0x49c - 0x50)) <= 16 &&
               std::abs(client.h - (0x2f8 - 0x3c)) <= 16;
    })) << "restored to " << client.x << ", " << client.y << ", " << client.w << " x " << client.h;
    Shot("restored-from-maximised");
}

TEST_F(RealProgram, ContextMenusOfThePreviewHalvesAndOfAnOpenGroup)
{
    const std::string photo = m_home + "/Pictures/camera.png";
    ASSERT_TRUE(WritePhotoFile(photo, 4));
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({GF_PROGRAM, photo}));
    // The splash screen is on the screen before the main window is.
    bool splashFirst = false;
    const desk::X11Window main = [&] {
        desk::X11Window found = 0;
        m_desk.WaitFor([&] {
            for (const auto& [w, r] : m_desk.Popups())
                splashFirst = splashFirst || (r.w >= 300 && r.h >= 200);
            found = m_desk.FindWindow("Untitled - GlowFurnace");
            return found != 0 && m_desk.Viewable(found);
        }, desk::kStartWaitMs);
        return found;
    }();
    ASSERT_NE(main, 0u) << "the main window did not appear";
    EXPECT_TRUE(splashFirst) << "the splash screen came after the main window";
    m_desk.WaitForPopupToPass();
    const std::optional<Rect> placed = WaitForMainWindowAtItsPlace(main);
    ASSERT_TRUE(placed);
    const Rect client = *placed;
    const Point c{client.x, client.y};
    // Clicks where the main window shows, once nothing lies over it there.
    auto click = [&](Point p, unsigned int button) {
        EXPECT_TRUE(m_desk.WaitUncovered(main, p)) << "something stays over the main window";
        m_desk.Click(p, button);
    };
    const Point left = c + Point{320, 190}, right = c + Point{720, 190};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(c + Point{388, 120})); })) << "the photo did not open";
    // The flow of Main Image and Output as it shows once run: its count, "Objects: 2, Groups:
    // 0", in the status bar's second pane, and its output, the photo, in the preview's right
    // half (below the caption, whose run time changes).
    const Rect counts{c.x + client.w - 318, c.y + client.h - 19, 190, 16};
    const Rect output{c.x + 700, c.y + 80, 3, 240};
    auto counted = [&] { return desk::Desktop::Colours(m_desk.Pixels(counts)) > 2; };
    ASSERT_TRUE(m_desk.WaitFor(counted)) << "no count in the status bar";
    const std::vector<Rgb> twoObjects = m_desk.Pixels(counts);
    const std::vector<Rgb> photoOutput = m_desk.Pixels(output);
    // The preview's caption bar, where a locked monitor shows its red "Unlock" button, and a
    // column across the preview, where the yellow "PAUSED" band shows.
    const Rect caption{c.x + 232, c.y + 52, 410, 12};
    const Rect column{c.x + 700, c.y + 60, 1, 280};
    auto countNear = [&](const Rect& r, Rgb want) {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels(r))
            n += Distance(p, want) < 40;
        return n;
    };
    auto locked = [&] { return countNear(caption, Rgb{217, 99, 86}) > 100; };
    auto paused = [&] { return countNear(column, Rgb{219, 189, 38}) >= 10; };
    ASSERT_FALSE(locked());
    ASSERT_FALSE(paused());
    // Menu rows from the top of a menu.
    constexpr int kLockMonitor = 83, kPause = 93;

    // The right button in the left half: menu 319 at the pointer, "Lock Monitor".
    click(left, 3);
    std::optional<Rect> menu = m_desk.WaitForPopupNear(left);
    ASSERT_TRUE(menu) << "no menu in the preview's left half";
    Shot("20-preview-left-menu");
    const int leftHeight = menu->h;
    PickMenuItem(menu->At(menu->w - 40, kLockMonitor));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    EXPECT_TRUE(m_desk.WaitFor(locked)) << "Lock Monitor did not lock the monitor";
    // In the right half: menu 320, shorter than 319; "Pause" shows the band, and again takes it away.
    for (bool pause : {true, false})
    {
        click(right, 3);
        menu = m_desk.WaitForPopupNear(right);
        ASSERT_TRUE(menu) << "no menu in the preview's right half";
        EXPECT_LT(menu->h, leftHeight) << "not the right half's menu";
        if (pause)
            Shot("21-preview-right-menu");
        PickMenuItem(menu->At(menu->w - 40, kPause));
        ASSERT_TRUE(m_desk.WaitForNoPopup());
        EXPECT_TRUE(m_desk.WaitFor([&] { return paused() == pause; })) << "Pause did not " << (pause ? "pause" : "go on");
    }

    // From the keyboard, at the preview's top-left corner: a click gives the preview the
    // focus, Shift+F10 opens menu 319 there and its "Lock Monitor" unlocks again; the menu key
    // opens it too, and Esc closes it.
    click(right, 1);
    const Point previewCorner = c + Point{236, 56};
    m_desk.Key(XK_F10, true);
    menu = m_desk.WaitForPopupNear(previewCorner);
    ASSERT_TRUE(menu) << "Shift+F10 opened no menu at the preview's corner";
    EXPECT_EQ(menu->h, leftHeight) << "not the left half's menu";
    Shot("22-preview-shift-f10");
    PickMenuItem(menu->At(menu->w - 40, kLockMonitor));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    EXPECT_TRUE(m_desk.WaitFor([&] { return !locked(); })) << "Lock Monitor from the keyboard's menu did not unlock";
    m_desk.Key(XK_Menu);
    menu = m_desk.WaitForPopupNear(previewCorner);
    ASSERT_TRUE(menu) << "the menu key opened no menu at the preview's corner";
    EXPECT_EQ(menu->h, leftHeight) << "not the left half's menu";
    Shot("23-preview-menu-key");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForNoPopup());

    // Two objects added by double-click, taken together in a rubber band, grouped from the
    // right button's menu; the group's menu goes inside it, where the workspace's menu is
    // 293, whose "Go to Main Flow" comes back.
    // The Main Image object's picture of the photo shows in the main flow only.
    const Point mainImage = c + Point{295, 425}, groupBand = c + Point{420, 377};
    const Rgb emptyBand = m_desk.Pixel(groupBand);
    const Rgb mainColour = m_desk.Pixel(mainImage);
    ASSERT_GT(Distance(mainColour, emptyBand), 60) << "the Main Image object is not where expected";
    const Point brightness = c + Point{445, 410}, boost = c + Point{570, 410};
    ASSERT_TRUE(m_desk.WaitUncovered(main, c + Point{142, 232}));
    m_desk.DoubleClick(c + Point{142, 232});
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(brightness), emptyBand) > 30; }))
        << "the double-click added no object";
    const Rgb boostBefore = m_desk.Pixel(boost);
    m_desk.DoubleClick(c + Point{142, 262});
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(boost), boostBefore) > 30; }))
        << "the second double-click added no object";
    // The band is drawn from where the press was: the drag goes on once it shows.
    const Point bandStart = c + Point{360, 465};
    const Rect bandCorner{bandStart.x - 3, bandStart.y - 24, 48, 28};
    const std::vector<Rgb> bandBefore = m_desk.Pixels(bandCorner);
    m_desk.MoveTo(bandStart);
    m_desk.Press(1, true);
    m_desk.MoveTo(c + Point{420, 440});
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(bandCorner) != bandBefore; })) << "no rubber band";
    m_desk.MoveTo(c + Point{520, 400});
    m_desk.MoveTo(c + Point{620, 380});
    m_desk.Press(1, false);
    // Both selected: the selection's yellow label over them.
    EXPECT_TRUE(m_desk.WaitFor([&] {
        const Rgb label = m_desk.Pixel(groupBand);
        return label.r > 200 && label.g > 150 && label.b < 100;
    })) << "the rubber band did not select the two objects";
    constexpr int kGroup = 104, kGoInside = 195, kGoToMainFlow = 13;
    click(brightness, 3);
    menu = m_desk.WaitForPopupNear(brightness);
    ASSERT_TRUE(menu) << "no menu on the object";
    PickMenuItem(menu->At(menu->w - 40, kGroup));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    // The group's light blue band over its objects (not the yellow label of a selection).
    ASSERT_TRUE(m_desk.WaitFor([&] {
        const Rgb band = m_desk.Pixel(groupBand);
        return band.b > 200 && band.b > band.r + 40;
    })) << "no group was made";
    click(groupBand, 3);
    menu = m_desk.WaitForPopupNear(groupBand);
    ASSERT_TRUE(menu) << "no menu on the group";
    PickMenuItem(menu->At(menu->w - 40, kGoInside));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    auto inside = [&] { return Distance(m_desk.Pixel(mainImage), mainColour) > 60; };
    ASSERT_TRUE(m_desk.WaitFor(inside)) << "the group did not open";
    Shot("24-inside-group");
    const Point empty = c + Point{400, 560};
    click(empty, 3);
    menu = m_desk.WaitForPopupNear(empty);
    ASSERT_TRUE(menu) << "no menu inside the group";
    Shot("25-group-menu");
    const int groupMenuHeight = menu->h;
    PickMenuItem(menu->At(menu->w - 40, kGoToMainFlow));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    ASSERT_TRUE(m_desk.WaitFor([&] { return !inside(); })) << "Go to Main Flow did not leave the group";

    // The keyboard in the workspace, which took the focus: Shift+F10 opens menu 290 at its
    // corner and goes inside again, the menu key opens 293 there and comes back.
    const Point workspaceCorner = c + Point{236, 376};
    m_desk.Key(XK_F10, true);
    menu = m_desk.WaitForPopupNear(workspaceCorner);
    ASSERT_TRUE(menu) << "Shift+F10 opened no menu at the workspace's corner";
    EXPECT_GT(menu->h, groupMenuHeight);
    Shot("26-workspace-shift-f10");
    PickMenuItem(menu->At(menu->w - 40, kGoInside));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    ASSERT_TRUE(m_desk.WaitFor(inside)) << "the group did not open from the keyboard's menu";
    m_desk.Key(XK_Menu);
    menu = m_desk.WaitForPopupNear(workspaceCorner);
    ASSERT_TRUE(menu) << "the menu key opened no menu at the workspace's corner";
    EXPECT_EQ(menu->h, groupMenuHeight) << "not the menu inside a group";
    Shot("27-workspace-menu-key");
    PickMenuItem(menu->At(menu->w - 40, kGoToMainFlow));
    ASSERT_TRUE(m_desk.WaitForNoPopup());
    EXPECT_TRUE(m_desk.WaitFor([&] { return !inside(); })) << "Go to Main Flow did not leave the group";

    // File > New Project after the flow of four objects in a group, "No" to the save
    // question: the status bar counts the new flow's two objects, and the preview shows the
    // new flow's output, the photo as it came.
    EXPECT_NE(m_desk.Pixels(counts), twoObjects) << "the count did not follow the objects added";
    const Rect fileMenu = OpenMenu(main, c + Point{16, 11});
    PickMenuItem(fileMenu.At(fileMenu.w - 40, 110));
    desk::X11Window question = 0;
    ASSERT_TRUE(m_desk.WaitFor([&] {
        question = m_desk.TopWindow();
        return question != main && question != 0 && m_desk.Viewable(question) && !m_desk.Title(question).empty();
    })) << "no save question";
    const Rect questionRect = m_desk.ClientRect(question);
    const Point no = questionRect.FromEnd(questionRect.w / 2, 20);
    ASSERT_TRUE(WaitDrawn(no)) << "the save question was not drawn";
    m_desk.Click(no);
    ASSERT_TRUE(m_desk.WaitForWindowGone(question));
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(counts) == twoObjects; }))
        << "the status bar does not read \"Objects: 2, Groups: 0\"";
    EXPECT_TRUE(m_desk.WaitFor([&] {
        const std::vector<Rgb> now = m_desk.Pixels(output);
        for (size_t i = 0; i < now.size(); ++i)
            if (Distance(now[i], photoOutput[i]) > 12)
                return false;
        return true;
    })) << "the preview does not show the new flow's output";
    Shot("28-new-project");
}

// Draw Text with twenty "W" at "Font Size" 30 on a camera's photo, seen at 506 % ("Actual
// Pixels" and four "Zoom In"), where the whole line would be a plane of gigabytes, and its
// "Font Size" slider dragged there: the program stays, and the preview shows the text.
TEST_F(RealProgram, DrawTextZoomedFarInTakesAFontSizeDrag)
{
    const std::string photo = m_home + "/Pictures/camera.png";
    ASSERT_TRUE(WriteCameraPhoto(photo));
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({GF_PROGRAM, photo}));
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace", desk::kStartWaitMs);
    ASSERT_NE(main, 0u) << "the main window did not appear";
    m_desk.WaitForPopupToPass();
    const std::optional<Rect> placed = WaitForMainWindowAtItsPlace(main);
    ASSERT_TRUE(placed);
    const Rect client = *placed;
    const Point c{client.x, client.y};
    // The preview's left half (the selected object's output), and the navigator above the
    // objects panel, which shows the whole picture.
    const Rect half{c.x + 227, c.y + 61, 320, 286}, navigator{c.x + 43, c.y + 61, 164, 85};
    const Point centre{half.x + half.w / 2, half.y + half.h / 2};
    auto yellow = [&] {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels(half))
            n += Yellow(p);
        return n;
    };
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(half.At(160, 40))); })) << "the photo did not open";
    ASSERT_TRUE(m_desk.WaitUncovered(main, c + Point{125, 363}));

    // "Draw Text" found by typing in the Building Blocks' search box, added by double-click:
    // "The Text" in yellow.
    const Rect firstItem{c.x + 40, c.y + 380, 150, 20}, searchBox{c.x + 40, c.y + 354, 150, 18};
    const std::vector<Rgb> unfiltered = m_desk.Pixels(firstItem), unfocused = m_desk.Pixels(searchBox);
    m_desk.Click(c + Point{125, 363});
    // Typed once the box shows that it has the focus.
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(searchBox) != unfocused; })) << "the search box took no focus";
    m_desk.Type("draw");
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(firstItem) != unfiltered; })) << "the list was not filtered";
    m_desk.DoubleClick(c + Point{114, 390});
    ASSERT_TRUE(m_desk.WaitFor([&] { return yellow() > 100; })) << "no Draw Text was added";
    // Twenty W typed over its text, and "Font Size" taken to its end, 30.
    const int fewer = yellow();
    m_desk.Click(c + Point{990, 198});
    m_desk.Key(XK_End);
    for (int i = 0; i < 8; ++i) // "The Text"
        m_desk.Key(XK_BackSpace);
    m_desk.Type(std::string(20, 'W'));
    m_desk.Key(XK_Tab);
    const Point sizeSlider = c + Point{960, 441}, sizeEnd = c + Point{1071, 441};
    m_desk.MoveTo(sizeSlider);
    m_desk.Press(1, true);
    for (int x = sizeSlider.x; x <= sizeEnd.x + 10; x += 20)
        m_desk.MoveTo({x, sizeSlider.y});
    m_desk.Press(1, false);
    ASSERT_TRUE(m_desk.WaitFor([&] { return yellow() > 4 * fewer; })) << "the text did not grow";
    // Measured once the preview shows the last size the drag set, not one it passed on the way
    // (a run of the whole photo can take more than a second on a loaded machine).
    ASSERT_TRUE(WaitStill(half, 2500)) << "the preview never stopped changing";
    Shot("30-twenty-w");

    // Where a W's stroke crosses the picture's middle row, seen whole at this zoom.
    const Rect picture = PictureIn(m_desk, half);
    ASSERT_GT(picture.w, 200);
    const int row = picture.y + picture.h / 2;
    const std::vector<Rgb> line = m_desk.Pixels({picture.x, row, picture.w, 1});
    int stroke = -1;
    for (int x = 0, start = -1; x <= picture.w; ++x)
    {
        const bool in = x < picture.w && Yellow(line[size_t(x)]);
        if (in && start < 0)
            start = x;
        if (!in && start >= 0)
        {
            const int middle = (start + x - 1) / 2;
            if (stroke < 0 || std::abs(middle - picture.w / 2) < std::abs(stroke - picture.w / 2))
                stroke = middle;
            start = -1;
        }
    }
    ASSERT_GE(stroke, 0) << "no stroke crosses the picture's middle";
    const double across = (stroke + 0.5) / picture.w;

    // "Zoom to Actual Pixels" and four "Zoom In" on the toolbar: 506 %.
    m_desk.Click(c + Point{429, 33});
    for (int i = 0; i < 4; ++i)
        m_desk.Click(c + Point{406, 33});
    // The navigator brings that stroke to the middle of the preview.
    const Rect thumb = PictureIn(m_desk, navigator);
    ASSERT_GT(thumb.w, 100);
    m_desk.Click({thumb.x + static_cast<int>(across * thumb.w), thumb.y + thumb.h / 2});
    ASSERT_TRUE(m_desk.WaitFor([&] { return yellow() > half.w * half.h / 10; })) << "the stroke is not in the preview";
    Shot("31-at-506");

    // The slider dragged by the hand: down from 30 and back, each move processed at once,
    // so that the preview follows while the button is still down.
    const Rect sizeBar{c.x + 905, c.y + 420, 175, 18};
    const std::vector<Rgb> barAt30 = m_desk.Pixels(sizeBar), previewAt30 = m_desk.Pixels(half);
    m_desk.MoveTo(sizeEnd);
    m_desk.Press(1, true);
    for (int x = sizeEnd.x; x >= sizeEnd.x - 60; x -= 6)
        m_desk.MoveTo({x, sizeEnd.y});
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(sizeBar) != barAt30; })) << "the slider did not move";
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(half) != previewAt30; }))
        << "the preview did not follow the drag";
    Shot("32-dragging");
    for (int x = sizeEnd.x - 60; x <= sizeEnd.x + 10; x += 10)
        m_desk.MoveTo({x, sizeEnd.y});
    m_desk.Press(1, false);
    EXPECT_TRUE(m_desk.WaitFor([&] { return yellow() > half.w * half.h / 10 && m_desk.Pixel(centre) != Rgb{}; }))
        << "the preview does not show the text";
    Shot("33-after-drag");
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
    EXPECT_EQ(m_app->Output().find("terminate"), std::string::npos) << m_app->Output();
}
} // namespace
