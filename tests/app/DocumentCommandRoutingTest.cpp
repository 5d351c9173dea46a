// The document's commands in the program: what the workspace view takes never
// reaches the document, the rest does; Cut has no handler and shows disabled; a
// key reaches a disabled command; the toolbar's Pause, Force Stop and manual
// buttons reach the document.
#include "tests/app/AppFixture.h"

#include "document/DocCommandIds.h"
#include "platform/files/Programs.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/ToolBar.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "views/ImageConnectionView.h"

#include <filesystem>
#include <fstream>

namespace
{
// A document that records what is offered to it (code, id).
class SpyDoc : public CGlowFurnaceDoc
{
public:
    std::vector<std::pair<int, UINT>> offered;
    BOOL OnCmdMsg(UINT id, int code, void* extra) override
    {
        offered.emplace_back(code, id);
        return CGlowFurnaceDoc::OnCmdMsg(id, code, extra);
    }
};

struct StateCmdUI : CCmdUI
{
    int enabled = -1, checked = -1;
    BOOL handled = FALSE;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
};

StateCmdUI UpdateThrough(CCmdTarget* target, UINT id)
{
    StateCmdUI ui;
    ui.m_nID = id;
    ui.handled = ui.DoUpdate(target, TRUE);
    return ui;
}

class DocumentCommandRouting : public AppFixture
{
protected:
    // The application puts its own message box in place when it starts: the test's goes over it,
    // and answers the document's boxes in its table of windows.
    void AnswerMessageBoxes()
    {
        const auto answer = [this](const CString& text, UINT)
        {
            messages.push_back(text.ToUtf8());
            return IDOK;
        };
        oldHook = SetMessageBoxHook(answer);
        oldDialogs = GetDocumentDialogs();
        DocumentDialogs dialogs = oldDialogs;
        dialogs.showMessage = answer;
        SetDocumentDialogs(dialogs);
        answering = true;
    }
    void TearDown() override
    {
        if (answering)
        {
            SetMessageBoxHook(std::move(oldHook));
            SetDocumentDialogs(oldDialogs);
        }
        AppFixture::TearDown();
    }
    MessageBoxHook oldHook;
    DocumentDialogs oldDialogs;
    bool answering = false;
    std::vector<std::string> messages;
};
} // namespace

TEST_F(DocumentCommandRouting, TheWorkspaceViewsCommandsNeverReachTheDocument)
{
    Start();
    SpyDoc spy;
    CImageConnectionView view;
    spy.AddView(&view);
    ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD, RECT{0, 0, 300, 200}, Frame(), 4711));
    view.OnInitialUpdate();
    Drain();

    // White Background, Auto-Bump and Show Inside Group are the view's.
    for (UINT id : {cmd::kWhiteBackground, cmd::kAutoBump, cmd::kShowInsideGroup})
    {
        spy.offered.clear();
        EXPECT_TRUE(view.OnCmdMsg(id, CN_COMMAND, nullptr)) << id;
        EXPECT_TRUE(UpdateThrough(&view, id).handled) << id;
        EXPECT_TRUE(spy.offered.empty()) << id << " reached the document";
    }
    // What the view does not take goes on to the document, which runs it.
    spy.offered.clear();
    EXPECT_TRUE(view.OnCmdMsg(doccmd::kShowObjectIDs, CN_COMMAND, nullptr));
    EXPECT_EQ(spy.offered, (std::vector<std::pair<int, UINT>>{{CN_COMMAND, doccmd::kShowObjectIDs}}));
    EXPECT_EQ(spy.m_bShowIDs, 1);
    EXPECT_EQ(UpdateThrough(&view, doccmd::kShowObjectIDs).checked, 1);

    // Cut has no handler anywhere: offered to the document, taken by nobody, shown disabled.
    spy.offered.clear();
    EXPECT_FALSE(view.OnCmdMsg(doccmd::kEditCut, CN_COMMAND, nullptr));
    EXPECT_EQ(UpdateThrough(&view, doccmd::kEditCut).enabled, 0);
    EXPECT_FALSE(spy.offered.empty());
    view.DestroyWindow();
    spy.RemoveView(&view);
    Drain();
}

TEST_F(DocumentCommandRouting, TheFramesMenusShowCutDisabledAndTheDocumentsCommandsByTheirRules)
{
    Start();
    EXPECT_EQ(UpdateThrough(Frame(), doccmd::kEditCut).enabled, 0);
    EXPECT_EQ(UpdateThrough(Frame(), doccmd::kBatchProcess).enabled, 0) << "no main image yet";
    EXPECT_EQ(UpdateThrough(Frame(), doccmd::kFileSave).enabled, 1);
    EXPECT_EQ(UpdateThrough(Frame(), doccmd::kRemindToSave).checked, 1);
    // The Edit menu's pop-up as the frame fills it.
    HMENU bar = Frame()->GetCommandBars()->GetMenuBar()->GetMenu();
    HMENU edit = GetSubMenu(bar, 1);
    ASSERT_NE(edit, nullptr);
    Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, FALSE));
    EXPECT_NE(GetMenuState(edit, doccmd::kEditUndo, MF_BYCOMMAND) & MF_GRAYED, 0u)
        << "one snapshot: nothing to undo";
    EXPECT_EQ(GetMenuState(edit, doccmd::kSelectAll, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(edit, doccmd::kRemindToSave, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(DocumentCommandRouting, AKeyReachesTheBatchCommandWhileItsItemIsDisabled)
{
    Start();
    AnswerMessageBoxes();
    ASSERT_EQ(UpdateThrough(Frame(), doccmd::kBatchProcess).enabled, 0);
    // What an accelerator sends (code 1): no menu item's state stands in its way.
    Frame()->SendMessage(WM_COMMAND, MAKEWPARAM(doccmd::kBatchProcess, 1), 0);
    Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, messages[0].find('\n')), "Not yet ready");
    EXPECT_EQ(Doc()->m_pBatchDlg, nullptr);
}

TEST_F(DocumentCommandRouting, PauseForceStopAndTheManualAreToolbarButtonsOfTheDocument)
{
    WriteProfileInt(u"Frame", u"Status", SW_SHOWNORMAL);
    WriteProfileInt(u"Frame", u"Left", 0);
    WriteProfileInt(u"Frame", u"Top", 0);
    WriteProfileInt(u"Frame", u"Right", 1600);
    WriteProfileInt(u"Frame", u"Bottom", 900);
    std::vector<std::string> started;
    const gf::ProgramStarter oldStarter = gf::SetProgramStarter(
        [&](const CString& program, const std::vector<CString>& args)
        {
            std::string line = program.ToUtf8();
            for (const CString& arg : args)
                line += " " + arg.ToUtf8();
            started.push_back(line);
            return 0;
        });
    Start();
    CToolBar* standard = Frame()->GetCommandBars()->GetAt(0);
    ASSERT_NE(standard, nullptr);
    auto click = [&](UINT id)
    {
        CBarControl* button = standard->FindControl(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_FALSE(button->IsHidden()) << id;
        const RECT r = button->GetRect();
        gf::testing::Click(*standard, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Drain();
        clock.Advance(1000); // the next click is no double-click
    };
    CGlowFurnaceDoc* doc = Doc();
    ASSERT_EQ(doc->m_Flow.IsPaused(), 0);
    click(doccmd::kPause);
    EXPECT_EQ(doc->m_Flow.IsPaused(), 1);
    standard->OnUpdateCmdUI(Frame(), TRUE);
    EXPECT_TRUE(standard->FindControl(doccmd::kPause)->GetChecked());
    click(doccmd::kPause);
    EXPECT_EQ(doc->m_Flow.IsPaused(), 0);

    doc->m_Flow.SetChanged();
    click(doccmd::kForceStop);
    EXPECT_EQ(doc->m_Flow.IsChanged(), 0) << "the evaluation asked for was dropped";

    // A desktop with an application for PDF files: the manual goes to the desktop's opener.
    std::filesystem::create_directories(dir.Path() + "/share/applications");
    std::ofstream(dir.Path() + "/share/applications/mimeinfo.cache") << "[MIME Cache]\napplication/pdf=viewer.desktop;\n";
    EnvVar dataDirs("XDG_DATA_DIRS", dir.Path() + "/share");
    click(doccmd::kOpenManual);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].substr(0, 9), "xdg-open ");
    EXPECT_NE(started[0].find("tonequilt.pdf"), std::string::npos) << started[0];
    gf::SetProgramStarter(oldStarter);
}
