// The program as it starts: its own panes in the docking frame, fed by the frame's
// forwarders, and its file types registered with the desktop.
#include "tests/app/AppFixture.h"
#include "app/AppServices.h"
#include "app/HelpPaneDlg.h"
#include "app/Pane2Dlg.h"
#include "app/PaneBottom.h"
#include "app/PaneDlg.h"
#include "document/ShellReg.h"
#include "flow/GraphConstants.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/sources/SourceHosts.h"
#include "views/CropWindow.h"
#include "views/ImageConnectionView.h"
#include "views/MaskWindow.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"

#include <filesystem>

namespace
{
// Built before each test body runs, the fixture swaps in a program starter that records each
// program's name and returns 0 without starting anything. The previous starter is kept in
// oldStarter.
class AppServicesTest : public AppFixture
{
protected:
    // The order matters: AppFixture's tear-down drops the application first, then the services are
    // removed, and only then does the saved starter come back.
    void TearDown() override
    {
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
        gf::SetProgramStarter(oldStarter);
    }
    gf::ProgramStarter oldStarter = gf::SetProgramStarter([this](const CString& program, const std::vector<CString>&) {
        started.push_back(program.ToUtf8());
        return 0;
    });
    std::vector<std::string> started;
};
} // namespace

TEST_F(AppServicesTest, ThePanesAreTheProgramsOwnAndHearTheFrame)
{
    // The application is made and started by hand rather than through Start, so that
    // InstallAppServices runs after the application exists and before InitInstance builds the
    // frame and its panes.
    app = std::make_unique<RecordingApp>();
    gf::app::InstallAppServices();
    char name[] = "glowfurnace";
    char* argv[] = {name};
    app->SetCommandLine(1, argv);
    ASSERT_TRUE(app->InitInstance());
    // Runs the pending idle work and throws away any WM_QUIT, so the panes are settled before they
    // are read.
    Drain();

    // Each dynamic_cast gives nullptr when the pane is of another class, and the ASSERTs below
    // turn that into a failure.
    auto* images = dynamic_cast<CPaneDlg*>(Frame()->GetPaneDialog(CMainFrame::kImagesPane));
    auto* adjustment = dynamic_cast<CPane2Dlg*>(Frame()->GetPaneDialog(CMainFrame::kAdjustmentPane));
    auto* help = dynamic_cast<CHelpPaneDlg*>(Frame()->GetPaneDialog(CMainFrame::kQuickHelpPane));
    ASSERT_NE(images, nullptr);
    ASSERT_NE(adjustment, nullptr);
    ASSERT_NE(help, nullptr);

    Frame()->SetPanelSearchText(u"blur", 0);
    EXPECT_EQ(images->m_wndProcessing.m_strFind, CString(u"blur"));
    CGraphNode* output = Doc()->m_Flow.FindNode(Doc()->m_Flow.m_nOutputID);
    ASSERT_NE(output, nullptr);
    Frame()->ShowObjectParameters(output, 1);
    EXPECT_EQ(adjustment->m_nCurrentId, output->m_nID);

    // The Quick Access pane hears the frame: a title, and the list the Images pane was handed.
    auto* quick = dynamic_cast<CPaneBottom*>(Frame()->GetPaneDialog(CMainFrame::kBrowserPane));
    ASSERT_NE(quick, nullptr);
    Frame()->SetQuickAccessTitle(u"External Image Mode");
    EXPECT_EQ(quick->m_wndStrip.m_strTitle, CString(u"External Image Mode"));
    CStringArray files;
    files.Add(CString(u"/pictures/a.jpg"));
    files.Add(CString(u"/pictures/b.jpg"));
    Frame()->SetQuickAccessFiles(files, u"/pictures");
    Frame()->RefreshQuickAccess();
    EXPECT_EQ(quick->m_wndStrip.GetFileCount(), 2);

    // The editors over the workspace are the program's own.
    EXPECT_EQ(GetMaskEditorHost(), GetMaskWindowHost());
    EXPECT_EQ(GetCropEditorHost(), GetCropWindowHost());
    ASSERT_NE(GetMainImageDocument(), nullptr);
    Doc()->m_dCropRight = 0.75;
    EXPECT_EQ(GetMainImageDocument()->GetMainImageCrop().right, 0.75) << "the crop is the active document's";

    // The three file types went to the desktop's files, and its caches were refreshed.
    EXPECT_TRUE(std::filesystem::exists(CShellReg::MimePackagePath().ToUtf8()));
    EXPECT_TRUE(std::filesystem::exists(CShellReg::DesktopEntryPath().ToUtf8()));
    // The desktop caches are refreshed through the recording starter, so the program's name is
    // found in started, and no real process runs.
    EXPECT_NE(std::find(started.begin(), started.end(), "update-mime-database"), started.end());
}

TEST_F(AppServicesTest, TheParametersGroupButtonsAndEffectDropsReachTheDocument)
{
    // No application is started here; the services are installed and then used on a bare document.
    gf::app::InstallAppServices();
    CGlowFurnaceDoc doc;
    doc.OnNewDocument();
    const CPane2Dlg::DocumentCommands& commands = CPane2Dlg::Commands();
    ASSERT_TRUE(commands.addParametersGroupObject && commands.addParameterToGroup && commands.editParametersGroup);
    commands.addParametersGroupObject(&doc);
    CGraphNode* group = doc.m_Flow.GetSelectedNode();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_nType, NODE_VFBOXPARAMS);
    ASSERT_NE(CImageConnectionView::m_pfnAddVirtualEffect, nullptr);
    // A drop of an effect whose file does not exist must return FALSE and leave the graph at 3
    // nodes.
    EXPECT_FALSE(CImageConnectionView::m_pfnAddVirtualEffect(&doc, u"/no/such/effect.vfbox"));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 3);
    // Removing the services clears the drop hook. TearDown removes them a second time.
    gf::app::RemoveAppServices();
    EXPECT_EQ(CImageConnectionView::m_pfnAddVirtualEffect, nullptr);
}
