// The Image object's file chooser as a user meets it in the built program: its own
// process on a private X server under openbox, a fresh home folder, real mouse and
// keyboard only. The walk adds an Image object by double-clicking it in the Building
// Blocks list, opens its "..." chooser, goes to the pictures folder, clicks the file's
// row and then Open; the preview of the Output object it feeds, and the object's own box,
// must show the picture. A grey main image is given at start, so that the flow runs.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/Desktop.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

// A green no empty pane shows.
constexpr Rgb kGreen{20, 200, 60};
constexpr Rgb kGrey{128, 128, 128};

bool WritePicture(const std::string& path, Rgb colour)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 160, 120);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] =
                static_cast<uint32_t>(colour.r << 16 | colour.g << 8 | colour.b);
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool WriteGreenPicture(const std::string& path)
{
    return WritePicture(path, kGreen);
}

// Whether some pixel of the area shows the colour.
bool Shows(desk::Desktop& desk, Rect area, Rgb colour)
{
    for (int y = area.y; y < area.y + area.h; y += 6)
        for (int x = area.x; x < area.x + area.w; x += 6)
            if (Distance(desk.Pixel({x, y}), colour) < 40)
                return true;
    return false;
}

bool ShowsGreen(desk::Desktop& desk, Rect area)
{
    return Shows(desk, area, kGreen);
}

class RealProgramImageChooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = m_dir.Path() + "/home";
        const std::string config = m_home + "/.config/Brightmoor/GlowFurnace";
        std::filesystem::create_directories(config);
        m_pictures = m_home + "/Pictures";
        std::filesystem::create_directories(m_pictures);
        // No welcome page; the window as the program first opens it.
        std::ofstream(config + "/settings.ini") << "[Settings]\n\"WelcomeStart\"=dword:00000000\n";
        ASSERT_TRUE(WriteGreenPicture(m_pictures + "/leaf.png"));
        // The main image, given at start, so that the flow runs and the object draws.
        ASSERT_TRUE(WritePicture(m_home + "/main.png", kGrey));
        std::string why;
        if (!m_desk.Start(m_home, &why, "1600x1000x24"))
            GTEST_SKIP() << "no desktop to test on: " << why;
    }
    void TearDown() override
    {
        if (HasFailure() && m_desk.X())
        {
            const std::string shot =
                std::filesystem::current_path().string() + "/ImageChooserWalkTest-failure.png";
            m_desk.Screenshot(shot);
            std::printf("screen at the failure: %s\nprogram output:\n%s\n", shot.c_str(),
                        m_app ? m_app->Output().c_str() : "");
        }
    }
    // Saves a picture of the step when GF_E2E_SHOTS names a folder.
    void Shot(const char* name)
    {
        if (const char* dir = std::getenv("GF_E2E_SHOTS"); dir && *dir)
            m_desk.Screenshot(std::string(dir) + "/" + name + ".png");
    }
    bool WaitDrawn(Point p)
    {
        return m_desk.WaitFor([&] { return Distance(m_desk.Pixel(p), Rgb{0, 0, 0}) > 60; });
    }

    TempDir m_dir;
    std::string m_home, m_pictures;
    desk::Desktop m_desk;
    std::unique_ptr<desk::Program> m_app;
};

TEST_F(RealProgramImageChooser, AFileClickedInTheChooserAndOpenedShowsInTheImageObject)
{
    m_app = std::make_unique<desk::Program>(m_desk, m_home);
    ASSERT_TRUE(m_app->Start({GF_PROGRAM, m_home + "/main.png"}));
    const desk::X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace", desk::kStartWaitMs);
    ASSERT_NE(main, 0u) << "the main window did not appear";
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; })) << "the window manager gave no focus";
    Rect client = m_desk.ClientRect(main);
    ASSERT_TRUE(WaitDrawn(client.At(300, 10))) << "the menu bar was never drawn";
    // The window settles at its full size before anything is measured from its right edge.
    ASSERT_TRUE(m_desk.WaitFor([&] {
        client = m_desk.ClientRect(main);
        return client.w > 1200;
    })) << "the window is " << client.w << " wide";

    // The main image given at start is loaded (the Main Image object's box shows its grey)
    // before the flow is changed.
    ASSERT_TRUE(m_desk.WaitFor([&] { return Shows(m_desk, Rect{client.x + 250, client.y + 410, 90, 50}, kGrey); }))
        << "the main image given at start did not load";
    // "Image" found by typing in the Building Blocks search box (the list then shows it
    // alone: the second row's icon is gone), added by a double-click.
    // Filtered when the icons of the second to fourth rows are gone: plain list ground there.
    const auto onlyOneRow = [&] {
        const Rgb ground = m_desk.Pixel(client.At(150, 543));
        return m_desk.Pixel(client.At(66, 517)) == ground && m_desk.Pixel(client.At(66, 543)) == ground &&
               m_desk.Pixel(client.At(66, 569)) == ground;
    };
    ASSERT_FALSE(onlyOneRow());
    // The lists are filled again once their icons are made, which empties the search box:
    // typing waits for the first row's icon in colour.
    ASSERT_TRUE(m_desk.WaitFor([&] {
        const Rgb c = m_desk.Pixel(client.At(60, 487));
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60;
    })) << "the Building Blocks icons were never drawn";
    // Typed key by key, each one once the box has shown the one before.
    const Rect box{client.x + 80, client.y + 453, 100, 14};
    const auto boxPicture = [&] {
        std::vector<int> sum;
        for (int x = box.x; x < box.x + box.w; x += 2)
        {
            const Rgb c = m_desk.Pixel({x, box.y + box.h / 2});
            sum.push_back(c.r + c.g + c.b);
        }
        return sum;
    };
    bool filtered = false;
    for (int tries = 0; tries < 3 && !filtered; ++tries)
    {
        m_desk.Click(client.At(124, 460));
        for (char c : std::string("image"))
        {
            const std::vector<int> before = boxPicture();
            m_desk.Key(static_cast<KeySym>(c));
            m_desk.WaitFor([&] { return boxPicture() != before; }, 2000);
        }
        // Filtered, and still so a moment later (a late refill of the lists empties the box).
        filtered = m_desk.WaitFor(onlyOneRow, 3000) && !m_desk.WaitFor([&] { return !onlyOneRow(); }, 1000);
    }
    ASSERT_TRUE(filtered) << "the search box did not filter the list";
    const Point row = client.At(120, 487);
    const Rect preview{client.x + 400, client.y + 80, 600, 200};
    ASSERT_FALSE(ShowsGreen(m_desk, preview));
    Shot("chooser-01-searched");
    // The properties pane then shows the Image object's rows: its file row's box, light,
    // with "..." at the right.
    const Point browse = client.At(client.w - 27, 214);
    // Black text ("<file>") along the file row's box.
    const auto fileRowText = [&] {
        for (int x = client.w - 180; x < client.w - 120; ++x)
        {
            const Rgb c = m_desk.Pixel(client.At(x, 214));
            if (c.r + c.g + c.b < 150)
                return true;
        }
        return false;
    };
    ASSERT_FALSE(fileRowText());
    m_desk.DoubleClick(row);
    ASSERT_TRUE(m_desk.WaitFor(fileRowText)) << "no Image object was added";
    Shot("chooser-02-added");

    m_desk.Click(browse);
    const desk::X11Window chooser = m_desk.WaitForWindow("Load image file");
    ASSERT_NE(chooser, 0u) << "the chooser did not open";
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == chooser; })) << "the chooser has no focus";
    Rect dialog;
    ASSERT_TRUE(m_desk.WaitFor([&] {
        dialog = m_desk.ClientRect(chooser);
        return m_desk.Pixel(dialog.At(4, dialog.h / 2)) == Rgb{240, 240, 240};
    })) << "the chooser was not drawn";
    // To the pictures folder by its name, then the file by a click on its row ("../" first).
    m_desk.Type(m_pictures + "/");
    m_desk.Key(XK_Return);
    const Point fileRow = dialog.At(40, 52);
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(fileRow + Point{-22, 0}), Rgb{255, 255, 255}) > 0 ||
                                            Distance(m_desk.Pixel(fileRow), Rgb{255, 255, 255}) > 0; }));
    const Rgb unselected = m_desk.Pixel(dialog.At(200, 52));
    m_desk.Click(fileRow);
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixel(dialog.At(200, 52)) != unselected; }))
        << "the clicked row was not selected";
    Shot("chooser-03-file-clicked");
    m_desk.Click(dialog.At(368, 227));
    ASSERT_TRUE(m_desk.WaitForWindowGone(chooser)) << "Open did not close the chooser";

    // The object took the file: its picture shows in the preview, and on the object's box.
    ASSERT_TRUE(m_desk.WaitFor([&] { return ShowsGreen(m_desk, preview); })) << "the object does not show the picture";
    EXPECT_TRUE(m_desk.WaitFor([&] { return ShowsGreen(m_desk, Rect{client.x + 400, client.y + 420, 80, 60}); }))
        << "the object's box does not show the picture";
    Shot("chooser-04-shown");
}
} // namespace
