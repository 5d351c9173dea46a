// The built program as a user meets it: its own process on a private X server under the
// openbox window manager, a fresh home folder, driven only by real mouse and keyboard events
// at positions the screen shows. The main window starts restored at a saved place (where a
// window manager's frame once put every click a title bar's height off); the walk answers the
// question about a new plug-in (centred over the main window, with the focus), opens the
// File menu by a click, opens a photo, adds an object by double-click, deletes it from its
// context menu, exports through the dialogs by clicking OK and Save, clicks the main window's
// close box under Save Project As (which does nothing), checks that a message
// box and the batch dialog's folder chooser open framed above their owner with the focus,
// and quits by clicking through the save question. The exported file must be the photo (the
// flow is back to Main Image -> Output) and the saved placement must not have moved.
#include "imaging/ISImageEx.h"
#include "platform/base/String.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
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

bool Orange(Rgb c)
{
    return c.r > 200 && c.g > 90 && c.g < 190 && c.b < 60;
}

int Distance(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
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

    // Waits until the file dialog stands where the manager placed it, its face drawn in the
    // light grey of the layer's dialogs; its rectangle then.
    Rect WaitFileDialogDrawn(desk::X11Window dialog)
    {
        Rect r;
        EXPECT_TRUE(m_desk.WaitFor([&] {
            r = m_desk.ClientRect(dialog);
            return m_desk.Pixel(r.At(4, r.h / 2)) == Rgb{240, 240, 240} &&
                   m_desk.Pixel(r.At(4, r.h - 4)) == Rgb{240, 240, 240};
        })) << "the file dialog was not drawn";
        return r;
    }

    std::string m_saved;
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
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace");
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
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == consent; })) << "the question has no focus";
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
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == open; })) << "the file dialog has no focus";
    const Rect openRect = WaitFileDialogDrawn(open);
    m_desk.Type(m_photo);
    Shot("04-open-dialog");
    m_desk.Click(openRect.At(368, 227));
    ASSERT_TRUE(m_desk.WaitForWindowGone(open));
    // The photo shows in the preview.
    const Point preview = c + Point{388, 100};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(preview)); })) << "the photo did not open";
    Shot("05-photo");

    // A double-click in the Objects pane adds "Brightness & Contrast" between Main Image and
    // Output.
    const Point added = c + Point{442, 413};
    const Rgb empty = m_desk.Pixel(added);
    m_desk.DoubleClick(c + Point{142, 232});
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) > 30; }))
        << "no object was added";
    Shot("06-added");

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
    const Rect settingsRect = m_desk.ClientRect(settings);
    ASSERT_TRUE(WaitDrawn(settingsRect.FromEnd(57, 20)));
    Shot("09-export-settings");
    // Clicked as soon as it is drawn, which is often before the manager has given it the focus:
    // the click that activates a window acts as well.
    m_desk.Click(settingsRect.FromEnd(57, 20));
    const desk::X11Window save = m_desk.WaitForWindow("Save Final Image");
    ASSERT_NE(save, 0u);
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == save; })) << "the file dialog has no focus";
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
    Shot("11b-close-box-under-save-as");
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
    m_desk.Click(batchRect.At(284, 88));
    const Point browse = batchRect.At(466, 148);
    const Rgb disabled = m_desk.Pixel(browse + Point{-6, 0});
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixel(browse + Point{-6, 0}) != disabled; }))
        << "the folder button was not enabled";
    Shot("12-batch");
    m_desk.Click(browse);
    const desk::X11Window chooser = m_desk.WaitForWindow("Select Directory");
    ASSERT_NE(chooser, 0u);
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == chooser; })) << "the chooser has no focus";
    EXPECT_EQ(m_desk.TopWindow(), chooser);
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
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == question; })) << "the question has no focus";
    EXPECT_EQ(m_desk.TopWindow(), question);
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
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace");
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
        });
        return found;
    }();
    ASSERT_NE(main, 0u) << "the main window did not appear";
    EXPECT_TRUE(splashFirst) << "the splash screen came after the main window";
    m_desk.WaitForPopupToPass();
    Rect client;
    ASSERT_TRUE(m_desk.WaitFor([&] {
        client = m_desk.ClientRect(main);
        return std::abs(client.x - 0x50) <= 8 && std::abs(client.y - 0x3c) <= 8 && m_desk.ActiveWindow() == main;
    })) << "the window is at " << client.x << ", " << client.y;
    const Point c{client.x, client.y};
    // Clicks where the main window shows, once nothing lies over it there.
    auto click = [&](Point p, unsigned int button) {
        EXPECT_TRUE(m_desk.WaitUncovered(main, p)) << "something stays over the main window";
        m_desk.Click(p, button);
    };
    const Point left = c + Point{320, 190}, right = c + Point{720, 190};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(c + Point{388, 120})); })) << "the photo did not open";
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
}
} // namespace
