#pragma once
// The fixture of the tests that drive the built program from outside: a fresh home whose
// settings keep the main window restored at a saved place (no welcome page), a photo in its
// Pictures folder that the test writes, and the private desktop. On a failure it keeps a
// picture of the screen, and those of the moments waits ran out, and prints the program's
// output.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/Desktop.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace desk
{
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A PNG of one colour (channels from 0 to 1), w x h.
inline bool WritePlainPhoto(const std::string& path, double r, double g, double b, int w = 320, int h = 200)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

class ProgramFixture : public ::testing::Test
{
protected:
    // Writes the picture the test opens: orange, unless the test wants another.
    virtual bool WritePhoto(const std::string& path) { return WritePlainPhoto(path, 1.0, 0.65, 0.0); }

    void SetUp() override
    {
        m_home = m_dir.Path() + "/home";
        m_config = m_home + "/.config/Brightmoor/GlowFurnace";
        std::filesystem::create_directories(m_config);
        std::filesystem::create_directories(m_home + "/Pictures");
        // Restored (not maximised) at a saved place, and no welcome page.
        std::ofstream(m_config + "/settings.ini") << "[Frame]\n"
                                                     "\"Bottom\"=dword:000002f8\n"
                                                     "\"Left\"=dword:00000050\n"
                                                     "\"Right\"=dword:0000049c\n"
                                                     "\"Status\"=dword:00000001\n"
                                                     "\"Top\"=dword:0000003c\n"
                                                     "\n[Settings]\n"
                                                     "\"WelcomeStart\"=dword:00000000\n";
        m_photo = m_home + "/Pictures/photo.png";
        ASSERT_TRUE(WritePhoto(m_photo));
        std::string why;
        if (!m_desk.Start(m_home, &why))
            GTEST_SKIP() << "no desktop to test on: " << why;
    }
    void TearDown() override
    {
        if (HasFailure() && m_desk.X())
        {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string shot = std::filesystem::current_path().string() + "/" +
                                     (test ? test->test_suite_name() : "e2e") + "-failure.png";
            m_desk.Screenshot(shot);
            std::printf("screen at the failure: %s\n", shot.c_str());
            for (const std::string& kept : m_desk.SaveKeptScreens(shot.substr(0, shot.size() - 4)))
                std::printf("screen where a wait ran out: %s\n", kept.c_str());
            std::printf("program output:\n%s\n", m_app ? m_app->Output().c_str() : "");
            if (m_app && m_app->Running())
                std::printf("the program's threads at the failure:\n%s\n", m_app->Stacks().c_str());
        }
    }
    // Saves a picture of the step when GF_E2E_SHOTS names a folder.
    void Shot(const char* name)
    {
        if (const char* dir = std::getenv("GF_E2E_SHOTS"); dir && *dir)
            m_desk.Screenshot(std::string(dir) + "/" + name + ".png");
    }

    // Waits until the main window's client area stands at the saved place and the window is
    // active; gives its client rectangle, or nothing where it never does.
    std::optional<Rect> WaitForMainWindowAtItsPlace(X11Window main)
    {
        Rect client;
        const bool placed = m_desk.WaitFor([&] {
            client = m_desk.ClientRect(main);
            return std::abs(client.x - 0x50) <= 8 && std::abs(client.y - 0x3c) <= 8 && m_desk.ActiveWindow() == main;
        });
        EXPECT_TRUE(placed) << "the window is at " << client.x << ", " << client.y;
        if (!placed)
            return std::nullopt;
        return client;
    }

    // Waits until the screen shows no change in `r` for `quietMs`; false when it kept changing
    // for 15 s.
    bool WaitStill(Rect r, int quietMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDefaultWaitMs);
        std::vector<Rgb> last = m_desk.Pixels(r);
        while (std::chrono::steady_clock::now() < deadline)
        {
            bool changed = false;
            m_desk.WaitQuietly([&] {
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

    // Starts the program with `args` and waits for its main window ("Untitled - GlowFurnace")
    // at the saved place, once the splash screen has passed; the window's client rectangle,
    // or nothing (the failure said) where it never comes.
    std::optional<Rect> StartAtItsPlace(const std::vector<std::string>& args, X11Window* window = nullptr)
    {
        m_app = std::make_unique<Program>(m_desk, m_home);
        const bool started = m_app->Start(args);
        EXPECT_TRUE(started) << "the program did not start";
        if (!started)
            return std::nullopt;
        const X11Window main = m_desk.WaitForWindow("Untitled - GlowFurnace", kStartWaitMs);
        EXPECT_NE(main, 0u) << "the main window did not appear";
        if (!main)
            return std::nullopt;
        if (window)
            *window = main;
        m_desk.WaitForPopupToPass();
        return WaitForMainWindowAtItsPlace(main);
    }

    TempDir m_dir;
    std::string m_home, m_config, m_photo;
    Desktop m_desk;
    std::unique_ptr<Program> m_app;
};
} // namespace desk
