#pragma once
// An application started as the program starts it, headless, on a profile of its own.
#include "app/GlowFurnaceApp.h"
#include "app/MainFrame.h"
#include "app/SplashWnd.h"
#include "document/GlowFurnaceDoc.h"
#include "platform/base/Time.h"
#include "platform/files/Profile.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Records what start-up calls outside itself; answers the save question without a dialog.
class RecordingApp : public CGlowFurnaceApp
{
public:
    std::vector<std::string> log;
    int saveAnswer = IDNO;
    int asked = 0;
    RecordingApp() { m_bScanPlugins = false; }
    int AskSaveChanges(const CString&, BOOL& dontRemind) override
    {
        ++asked;
        dontRemind = FALSE;
        return saveAnswer;
    }

protected:
    void StartImagingLibrary() override
    {
        log.push_back(std::string("imaging splash=") + (CSplashWnd::IsSplashScreenEnabled() ? "1" : "0") +
                      " recent=" + std::to_string(GetMaxRecentFiles()));
        CGlowFurnaceApp::StartImagingLibrary();
    }
    void StopImagingLibrary() override
    {
        log.push_back("imaging stop");
        CGlowFurnaceApp::StopImagingLibrary();
    }
};

// Asks the real question, as the program does.
class AskingApp : public RecordingApp
{
public:
    int AskSaveChanges(const CString& name, BOOL& dontRemind) override
    {
        ++asked;
        return CGlowFurnaceApp::AskSaveChanges(name, dontRemind);
    }
};

// Starts `app` as the program starts, with these words after its name on the command line.
inline bool StartAsTheProgram(RecordingApp& app, std::vector<std::string> words = {})
{
    std::vector<char*> argv{const_cast<char*>("glowfurnace")};
    for (std::string& w : words)
        argv.push_back(w.data());
    app.SetCommandLine(static_cast<int>(argv.size()), argv.data());
    return app.InitInstance();
}

class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::ResetProfileStore();
        gf::res::InstallResources();
        CSplashWnd::EnableSplashScreen(FALSE);
    }
    void TearDown() override
    {
        app.reset();
        if (CSplashWnd* s = CSplashWnd::Current())
            s->DestroyWindow();
        CSplashWnd::EnableSplashScreen(FALSE);
        Drain();
        CMainFrame::SetWelcomeShower(nullptr);
        CMainFrame::SetMaskKeyHandler(nullptr);
        CGlowFurnaceApp::SetFileTypeRegistrar(nullptr);
        CGlowFurnaceApp::SetHtmlControlStartup(nullptr);
        gf::ResetProfileStore();
    }
    static void Drain()
    {
        gf::testing::RunUntilIdle();
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }
    // Makes the application with these command-line words and starts it.
    RecordingApp& Start(std::vector<std::string> words = {})
    {
        app = std::make_unique<RecordingApp>();
        EXPECT_TRUE(StartAsTheProgram(*app, std::move(words)));
        return *app;
    }
    // Lets the preview runs that are due start, their timers fire and each run end.
    void SettleRuns()
    {
        for (int round = 0; round < 6; ++round)
        {
            gf::testing::RunUntilIdle();
            gf::testing::AdvanceClock(clock, 200);
            while (Doc()->m_Flow.m_hThread.load())
                WaitForThreadEnd(&Doc()->m_Flow.m_hThread, 1000);
        }
        gf::testing::RunUntilIdle();
    }
    CMainFrame* Frame() const { return app ? app->GetMainFrame() : nullptr; }
    CGlowFurnaceDoc* Doc() const { return app ? app->GetDocument() : nullptr; }

    TempDir dir;
    EnvVar config{"XDG_CONFIG_HOME", dir.Path() + "/config"};
    EnvVar data{"XDG_DATA_HOME", dir.Path() + "/data"};
    gf::ManualClock clock;
    gf::ScopedClock scoped{clock};
    std::unique_ptr<RecordingApp> app;
};
