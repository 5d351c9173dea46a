/*
 * Checks that closing the document while a preview run is held inside a blocked long-process
 * object only beeps with the information sound, so the panes keep the document and the workspace
 * still points at it, and that once the run is let go and ends, the same close clears the panes.
 */
#include "DocFakes.h"

#include "platform/ui/Testing.h"
#include "tests/flow/FlowTestObjects.h"

using namespace doctest;

namespace
{
using DocClose = DocTest;
} // namespace

TEST_F(DocClose, ClosingIsRefusedWithABeepWhileALongRunIsBusy)
{
    SetLongProcessDlgMaker([]() -> ILongProcessDlg* { return new ShownBusyWindow; });
    struct Restore
    {
        // The destructor resets the busy-window maker when the test returns or an assertion ends
        // it early, so later tests get no busy window.
        ~Restore() { SetLongProcessDlgMaker(nullptr); }
    } restore;
    flowtest::SetRampMainImage(doc.m_Flow, 8, 4);
    auto* slow = flowtest::Add(doc.m_Flow, new flowtest::CInvert, doc.m_Flow.m_nMainImageID);
    slow->SetLongProcess();
    slow->block = true;
    slow->watchAbort = false;
    flowtest::NotifyWindow wnd;
    doc.m_Flow.RunPreview(&wnd);
    flowtest::WaitUntilInside(slow);

    gf::testing::ClearBeeps();
    frame.calls.clear();
    doc.OnCloseDocument();
    EXPECT_EQ(gf::testing::Beeps(), std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_ICONINFORMATION)});
    EXPECT_TRUE(frame.calls.empty()) << "the panes keep the document";
    EXPECT_EQ(workspace.GetDocument(), &doc);

    slow->block = false;
    flowtest::WaitForRun(doc.m_Flow);
    doc.OnCloseDocument();
    EXPECT_EQ(frame.calls, std::vector<std::string>{"SetDocument null"});
}
