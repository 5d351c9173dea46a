#pragma once
// What the browser tests share: a private home, data and configuration folder per
// test (so the favourites file, the special folders and the home drive are the
// test's own), small generated image files, and a browser window on a host.

#include "browser/MultipleSelectorBrowser.h"
#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"

#include "EnvVar.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace browsertest
{
// Writes a w x h picture of one colour; type IMAGEFILE_PNG, _JPG or _BMP.
inline void WritePicture(const CString& path, int w, int h, COLORREF colour, int type = IMAGEFILE_PNG)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(w, h, 24), 0);
    image.FillColor(colour);
    ASSERT_EQ(image.Save(path, type), 0) << path.ToUtf8();
}

// The rounds of a stress test: a quarter (at least 2) in the ordinary run, all of them
// with GF_STRESS=1 (`make stress-browser`). Each round keeps its full strength.
inline int StressRounds(int all)
{
    const char* full = std::getenv("GF_STRESS");
    return full && std::string(full) == "1" ? all : std::max(2, all / 4);
}

inline void Touch(const std::string& path, const std::string& content = "x")
{
    std::ofstream(path) << content;
}

// The paths of the entries, in grid order.
inline std::vector<std::string> EntryPaths(const CMultipleSelectorBrowser& b)
{
    std::vector<std::string> out;
    for (int i = 0; i < b.GetEntryCount(); ++i)
        out.push_back(b.GetEntry(i).m_strPath.ToUtf8());
    return out;
}

// A home of its own: HOME, the XDG data and configuration folders inside one
// temporary folder, with the Desktop and Pictures folders configured.
class BrowserEnvironment : public ::testing::Test
{
protected:
    BrowserEnvironment()
        : m_home("HOME", m_root.Path() + "/home"), m_data("XDG_DATA_HOME", m_root.Path() + "/data"),
          m_config("XDG_CONFIG_HOME", m_root.Path() + "/config")
    {
        std::filesystem::create_directories(m_root.Path() + "/home/Desk");
        std::filesystem::create_directories(m_root.Path() + "/home/Pics");
        std::filesystem::create_directories(m_root.Path() + "/config");
        std::filesystem::create_directories(m_root.Path() + "/work");
        std::ofstream(m_root.Path() + "/config/user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n";
        // An empty mount table unless a test writes one.
        Touch(m_root.Path() + "/mounts", "");
    }
    std::string Root() const { return m_root.Path(); }
    std::string Home() const { return m_root.Path() + "/home"; }
    // A folder for the test's files.
    std::string Work() const { return m_root.Path() + "/work"; }
    CString WorkPath(const std::string& name) const { return CString::FromUtf8(Work() + "/" + name); }
    CString MountTable() const { return CString::FromUtf8(m_root.Path() + "/mounts"); }
    CString FavoritesFile() const
    {
        return CString::FromUtf8(m_root.Path() + "/data/GlowFurnace/browseravg.fav");
    }

    // A windowless browser reading this test's mount table.
    std::unique_ptr<CMultipleSelectorBrowser> MakeBrowser() const
    {
        auto b = std::make_unique<CMultipleSelectorBrowser>();
        b->m_strMountTable = MountTable();
        return b;
    }

private:
    TempDir m_root;
    EnvVar m_home;
    EnvVar m_data;
    EnvVar m_config;
};

// A top-level window that records the WM_HSCROLL notifications posted to it.
class NotifyHost : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> scrolls;

protected:
    LRESULT OnScroll(WPARAM w, LPARAM l)
    {
        scrolls.emplace_back(w, l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// A browser window of the given client size on a host, as the dialog creates it.
class BrowserWindow : public BrowserEnvironment
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 480}, nullptr, 0));
        Create(620, 400);
    }
    void TearDown() override
    {
        m_browser.reset();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    void Create(int width, int height)
    {
        m_browser.reset();
        CWnd placeholder;
        ASSERT_TRUE(
            placeholder.CreateEx(0, u"Static", u"", WS_CHILD, RECT{0, 0, width, height}, &m_host, 77));
        m_browser = MakeBrowser();
        ASSERT_TRUE(m_browser->CreateAtPlaceholder(&m_host, &placeholder, 0));
        placeholder.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    void Resize(int width, int height)
    {
        m_browser->MoveWindow(0, 0, width, height, TRUE);
        gf::testing::RunUntilIdle();
    }
    gf::Pixels Paint()
    {
        m_browser->Invalidate(FALSE);
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(*m_browser);
    }
    CMultipleSelectorBrowser& B() { return *m_browser; }

    NotifyHost m_host;
    std::unique_ptr<CMultipleSelectorBrowser> m_browser;
};
} // namespace browsertest
