// Documents as command targets: a view offers its document the commands and
// command updates its own map does not take.
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Commands of the test's own: the document saves, both share one, and one the
// document's update handler passes on.
constexpr UINT kSaveCommand = 101;
constexpr UINT kSharedCommand = 102;
constexpr UINT kPassOnCommand = 103;

std::vector<std::string> g_routed;

class RoutedDoc : public CDocument
{
public:
    void OnSave() { g_routed.push_back("doc save"); }
    void OnShared() { g_routed.push_back("doc shared"); }
    void OnUpdateSave(CCmdUI* ui) { ui->Enable(enableSave); }
    void OnUpdatePassOn(CCmdUI* ui) { ui->ContinueRouting(); }
    BOOL enableSave = FALSE;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutedDoc, CDocument)
ON_COMMAND(kSaveCommand, OnSave)
ON_COMMAND(kSharedCommand, OnShared)
ON_UPDATE_COMMAND_UI(kSaveCommand, OnUpdateSave)
ON_UPDATE_COMMAND_UI(kPassOnCommand, OnUpdatePassOn)
END_MESSAGE_MAP()

class RoutedView : public CView
{
public:
    void OnShared() { g_routed.push_back("view shared"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutedView, CView)
ON_COMMAND(kSharedCommand, OnShared)
END_MESSAGE_MAP()

// Records what an update handler set.
struct RecordingCmdUI : CCmdUI
{
    int enabled = -1;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
};
} // namespace

TEST(CommandTarget, AViewPassesWhatItDoesNotHandleToItsDocument)
{
    g_routed.clear();
    RoutedDoc doc;
    RoutedView view;
    doc.AddView(&view);
    EXPECT_TRUE(view.OnCmdMsg(kSaveCommand, CN_COMMAND, nullptr));
    EXPECT_TRUE(view.OnCmdMsg(kSharedCommand, CN_COMMAND, nullptr)); // the view's own handler comes first
    EXPECT_FALSE(view.OnCmdMsg(104, CN_COMMAND, nullptr));
    EXPECT_EQ(g_routed, (std::vector<std::string>{"doc save", "view shared"}));

    int probe = 0;
    EXPECT_TRUE(view.OnCmdMsg(kSaveCommand, CN_COMMAND, &probe)); // asking runs nothing
    EXPECT_EQ(g_routed.size(), 2u);

    doc.RemoveView(&view);
    EXPECT_FALSE(view.OnCmdMsg(kSaveCommand, CN_COMMAND, nullptr));
}

TEST(CommandTarget, UpdatesReachTheDocumentsRules)
{
    RoutedDoc doc;
    RoutedView view;
    doc.AddView(&view);

    RecordingCmdUI save;
    save.m_nID = kSaveCommand;
    EXPECT_TRUE(save.DoUpdate(&view, TRUE));
    EXPECT_EQ(save.enabled, 0);
    doc.enableSave = TRUE;
    EXPECT_TRUE(save.DoUpdate(&view, TRUE));
    EXPECT_EQ(save.enabled, 1);

    // A command with a handler but no update rule is enabled; one without either disabled.
    RecordingCmdUI shared, unknown, passed;
    shared.m_nID = kSharedCommand;
    unknown.m_nID = 104;
    passed.m_nID = kPassOnCommand;
    EXPECT_FALSE(shared.DoUpdate(&view, TRUE));
    EXPECT_EQ(shared.enabled, 1);
    EXPECT_FALSE(unknown.DoUpdate(&view, TRUE));
    EXPECT_EQ(unknown.enabled, 0);
    EXPECT_FALSE(passed.DoUpdate(&doc, FALSE)); // a rule that routes on does not count as taken
    EXPECT_EQ(passed.enabled, -1);
}
