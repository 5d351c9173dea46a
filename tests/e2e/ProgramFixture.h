#pragma once
// The fixture of the tests that drive the built program from outside: a fresh home whose
// settings keep the main window restored at a saved place (no welcome page), a photo in its
// Pictures folder that the test writes, and the private desktop. On a failure it keeps a
// picture of the screen, and those of the moments waits ran out, and prints the program's
// output.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/Desktop.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace desk
{
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramFixture : public ::testing::Test
{
protected:
    // Writes the picture the test opens.
    virtual bool WritePhoto(const std::string& path) = 0;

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

    TempDir m_dir;
    std::string m_home, m_config, m_photo;
    Desktop m_desk;
    std::unique_ptr<Program> m_app;
};
} // namespace desk
