// A plug-in as a user makes one: the source generator writes the source and the
// interface header the program installs beside it, the system's compiler builds
// it with nothing else, the library goes into the user's Plugins folder, the
// program asks once whether to load it, lists it in the Objects pane, adds it by
// double-click and by drag, runs a flow with it, and lists it again at the next
// start without asking.
#include "tests/app/AppFixture.h"
#include "app/AppServices.h"
#include "app/PaneDlg.h"
#include "flow/GraphConstants.h"
#include "imaging/ISImageEx.h"
#include "plugins/PluginLibrary.h"
#include "plugins/SourceGenerator.h"
#include "views/ImageConnectionView.h"
#include "platform/files/Paths.h"
#include "platform/gdi/SurfaceDC.h"
#include "flow/Thread.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace
{
constexpr int kPluginKind = 0xFFFFFF;

// The C++ compiler a user has: the first of c++, g++ and clang++ on PATH.
std::string SystemCompiler()
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        for (const char* name : {"c++", "g++", "clang++"})
        {
            const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    return std::string();
}

// Runs the compiler as the README says; the log holds what it said.
bool Compile(const std::string& compiler, const std::string& source, const std::string& library, std::string* log)
{
    const std::string logPath = library + ".log";
    std::vector<std::string> args = {compiler, "-O2", "-shared", "-fPIC", source, "-o", library};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(logPath);
    log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PluginApp : public RecordingApp
{
public:
    PluginApp() { m_bScanPlugins = true; }
};

class PluginFromGenerator : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        gf::SetScreenSize(1600, 1000);
        CPluginLibrary::SetConsentHook([this](const CString& path) {
            asked.push_back(path.ToUtf8());
            return true;
        });
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
        CPluginLibrary::SetConsentHook({});
        CSourceGenerator::SetSavePrompt({});
    }
    void StartWithPlugins()
    {
        app = std::make_unique<PluginApp>();
        gf::app::InstallAppServices();
        char name[] = "glowfurnace";
        char* argv[] = {name};
        app->SetCommandLine(1, argv);
        ASSERT_TRUE(app->InitInstance());
        Settle();
    }
    void Stop()
    {
        if (app)
            app->ExitInstance();
        app.reset();
        Drain();
    }
    void Settle()
    {
        gf::testing::RunUntilIdle();
        gf::testing::AdvanceClock(clock, 20);
    }
    // The "Image Processing" item of that name, -1 when it is not listed.
    static int FindItem(const CMultipleSelector& list, const CString& name)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemName(i) == name)
                return i;
        return -1;
    }
    std::vector<CGraphNode*> PluginObjects() const
    {
        std::vector<CGraphNode*> found;
        for (CGraphNode* node : Doc()->m_Flow.m_Nodes)
            if (node->m_nType == kPluginKind)
                found.push_back(node);
        return found;
    }
    // Lets the document's preview run start and waits for each run to end, until
    // the condition holds or a bounded number of rounds has passed.
    bool RunUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 400 && !done(); ++round)
        {
            Settle();
            while (Doc()->m_Flow.m_hThread.load())
                WaitForThreadEnd(&Doc()->m_Flow.m_hThread, 1000);
        }
        return done();
    }

    std::vector<std::string> asked;
};
} // namespace

TEST_F(PluginFromGenerator, BuiltFromTheGeneratorsOutputItIsListedAddedRunAndKept)
{
    const std::string compiler = SystemCompiler();
    if (compiler.empty())
        GTEST_SKIP() << "no C++ compiler (c++, g++ or clang++) on PATH: a plug-in cannot be built here";

    // 1. The source generator writes the source and, beside it, the program's header.
    const std::string src = dir.Path() + "/src";
    std::filesystem::create_directories(src);
    CSourceDescription d;
    d.className = u"NegativeGlow";
    d.title = u"Negative Glow";
    d.description = u"Turns the picture into its negative.";
    d.rows.push_back({TYPE_SLIDER, u"Strength", 100, 0, 100, 0});
    CSourceGenerator::SetSavePrompt([&](const CString&, const CString&, const CString&, const CString& initial,
                                        const CString&, CString& chosen) {
        chosen = CString::FromUtf8(src + "/") + initial + u".cpp";
        return true;
    });
    ASSERT_TRUE(CSourceGenerator::GeneratePlugin(d));
    const std::string cpp = src + "/PluginNegativeGlow.cpp";
    const std::string header = ReadAll(src + "/PluginInterface.h");
    ASSERT_FALSE(header.empty()) << "the interface header is written beside the source";
    EXPECT_EQ(header, ReadAll(CSourceGenerator::InterfaceHeaderPath().ToUtf8()))
        << "it is the program folder's (installed) header";

    // The user writes the processing: the negative, scaled by Strength.
    std::string source = ReadAll(cpp);
    const std::string hook = "(void)dest, (void)src, (void)width, (void)height;";
    const size_t at = source.find(hook);
    ASSERT_NE(at, std::string::npos) << source;
    source.insert(at + hook.size(),
                  "\n        for (int i = 0; i < width * height * 4; ++i)\n"
                  "            if (i % 4 != 3)\n"
                  "                dest[i] = (unsigned char)(src[i] + (255 - 2 * src[i]) * dStrength / 100);\n");
    std::ofstream(cpp, std::ios::binary | std::ios::trunc) << source;

    // 2. Built with the compiler alone (no include folder), into the user's Plugins folder.
    const std::string plugins = dir.Path() + "/data/GlowFurnace/Plugins";
    std::filesystem::create_directories(plugins);
    const std::string library = plugins + "/NegativeGlow.so";
    std::string log;
    ASSERT_TRUE(Compile(compiler, cpp, library, &log)) << log;
    ::chmod(library.c_str(), 0644);

    // 3. The program asks once, then lists it under "Image Processing" as a plug-in.
    StartWithPlugins();
    ASSERT_EQ(asked, std::vector<std::string>{library});
    CPaneDlg* pane = Frame()->ImagesPane();
    ASSERT_NE(pane, nullptr);
    CMultipleSelector& list = pane->m_wndProcessing;
    const int item = FindItem(list, u"Negative Glow");
    ASSERT_GE(item, 0) << "the agreed plug-in is in the Objects pane";
    EXPECT_EQ(list.m_items[static_cast<size_t>(item)]->m_strTags, CString(u"plugin"));
    EXPECT_EQ(list.GetItemDescription(item).ToUtf8(), library);
    EXPECT_EQ(list.GetItemId(item), kPluginKind);
    EXPECT_FALSE(list.m_items[static_cast<size_t>(item)]->m_imgIcon.IsEmpty()) << "the plug-in picture";
    EXPECT_GE(FindItem(list, u"Invert"), 0) << "the built-in kinds are still there";
    EXPECT_LT(FindItem(list, u"Invert"), item) << "sorted by name among the kinds";

    // 4. A double-click adds it after the selected Main Image, wired in and working.
    CGraphMaster& flow = Doc()->m_Flow;
    flow.m_nSelectedID = flow.m_nMainImageID;
    list.m_nSelected = item;
    list.EnsureVisible();
    Settle();
    const RECT cell = list.CellRect(item);
    const POINT mid{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    gf::testing::ResetInput();
    gf::testing::Click(list, mid);
    gf::testing::Click(list, mid);
    Settle();
    ASSERT_EQ(PluginObjects().size(), 1u);
    CGraphNode* negative = PluginObjects()[0];
    EXPECT_EQ(negative->m_strName, CString(u"Negative Glow (Plug-In)"));
    EXPECT_EQ(negative->m_strKeyword, CString(u"NegativeGlow"));
    ASSERT_EQ(negative->m_Params.GetCount(), 1);
    EXPECT_EQ(negative->GetParamLabel(0), CString(u"Strength"));
    EXPECT_EQ(negative->GetInputId(1), flow.m_nMainImageID);
    EXPECT_EQ(flow.FindNode(flow.m_nOutputID)->GetInputId(1), negative->m_nID);

    // 5. A dragged copy lands on the workspace.
    std::vector<CImageConnectionView*> views = Frame()->WorkspaceViews();
    ASSERT_FALSE(views.empty());
    RECT client;
    ::GetClientRect(views[0]->GetSafeHwnd(), &client);
    POINT drop{client.right / 2, client.bottom - 60};
    ::ClientToScreen(views[0]->GetSafeHwnd(), &drop);
    ::ScreenToClient(list.GetSafeHwnd(), &drop);
    gf::testing::ResetInput();
    gf::testing::MouseDown(list, mid);
    Settle();
    gf::testing::MouseMove(list, POINT{mid.x + 10, mid.y});
    gf::testing::MouseMove(list, drop);
    gf::testing::MouseUp(list, drop);
    Settle();
    ASSERT_EQ(PluginObjects().size(), 2u) << "dragged onto the workspace";
    EXPECT_EQ(PluginObjects()[1]->m_strName, CString(u"Negative Glow (Plug-In)"));

    // 6. The flow runs with it: the Output shows the negative of the main image.
    const std::string photo = dir.Path() + "/photo.png";
    std::vector<BYTE> bgra(static_cast<size_t>(40) * 30 * 4);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = i % 4 == 3 ? 255 : static_cast<BYTE>(i * 7 % 251);
    ASSERT_NE(CISImageEx::WriteBGRAasPNG(CString::FromUtf8(photo), bgra.data(), 40, 30), 0);
    ASSERT_TRUE(Doc()->LoadMainImage(CString::FromUtf8(photo), 1));
    CGraphNode* mainImage = flow.FindNode(flow.m_nMainImageID);
    const auto isNegative = [&] {
        const CQuickBitmap& in = mainImage->m_bmpOutput;
        const CQuickBitmap& out = negative->m_bmpOutput;
        if (!in.IsValid() || !out.IsValid() || in.GetWidth() != out.GetWidth() || in.GetHeight() != out.GetHeight())
            return false;
        const size_t n = static_cast<size_t>(in.GetWidth()) * in.GetHeight() * 4;
        for (size_t i = 0; i < n; ++i)
            if (i % 4 != 3 && out.GetBits()[i] != 255 - in.GetBits()[i])
                return false;
        return true;
    };
    Doc()->ProcessPreview();
    ASSERT_TRUE(RunUntil(isNegative)) << "the plug-in object processed the main image";
    EXPECT_EQ(negative->m_nStatus, 0);

    // 7. The next start lists it again without asking.
    Stop();
    gf::app::RemoveAppServices();
    StartWithPlugins();
    EXPECT_EQ(asked.size(), 1u) << "the answer is kept";
    ASSERT_NE(Frame()->ImagesPane(), nullptr);
    EXPECT_GE(FindItem(Frame()->ImagesPane()->m_wndProcessing, u"Negative Glow"), 0);
}
