// The Adjustment pane: what a drag and a commit in the parameter editor do to
// the object, the flow and the document; the Parameters Group button of a row;
// the toggles' states by the shown object; the greyed toggles; the layout.
#include "app/Pane2Dlg.h"

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "resources/Menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An object with one slider that records what the pane makes it do.
class PaneProbe : public CGraphNode
{
public:
    // Builds an object whose single parameter row is row 0, and clears m_nInputs after the base
    // constructor has run.
    PaneProbe() : CGraphNode(u"Probe", u"", u"probe")
    {
        // Row 0 starts at 10 within the range 0 to 200; the drag test relies on that start value
        // to see the slider move upward.
        AddParameter(u"Amount", 10, 0, 200, 0);
        m_nInputs = 0;
    }
    // Counts every processing call and copies m_bInteractive as it stands during the call, so a
    // test can tell that the pane set the mark for the call and cleared it afterwards.
    int Process(CQuickBitmap*) override
    {
        ++processed;
        interactiveSeen = m_bInteractive;
        return 1;
    }
    // Records each row reported as changed, in order; returning 0 lets the pane go on.
    int OnParamChanged(int row) override
    {
        changedRows.push_back(row);
        return 0;
    }
    int processed = 0;
    int interactiveSeen = 0;
    std::vector<int> changedRows;
};

// Gives every test a new flow, a 300 by 700 popup frame and a pane attached to the document, sized
// 260 by 650 so the editor has room for its rows.
class Pane2DlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::testing::ResetInput();
        // Commands() is reached through the class, not through one pane; resetting it before and
        // after each test keeps a handler that captured one test's locals by reference from being
        // called later.
        CPane2Dlg::Commands() = {};
        // A new flow holds the objects with IDs 1 and 2 that the toggle test shows as Main Image
        // and Output.
        doc.m_Flow.NewFlow();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 700}, nullptr, 0));
        pane = std::make_unique<CPane2Dlg>();
        pane->SetDocument(&doc);
        ASSERT_TRUE(pane->Create(&frame));
        pane->ShowWindow(SW_SHOW);
        pane->MoveWindow(0, 0, 260, 650);
        // Lets posted layout and paint messages run before a test reads positions or pixels.
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        CPane2Dlg::Commands() = {};
        // The pane goes before its parent frame, and input state is cleared last so the next test
        // starts with no pending clicks.
        pane->DestroyWindow();
        pane.reset();
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    // Takes its ID from the incremented m_nNextID, so every probe gets an ID past all existing
    // ones; the type defaults to 50, and tests pass kParametersGroupType where the pane treats
    // that type differently. The test never deletes the probe itself.
    PaneProbe* AddProbe(int type = 50)
    {
        auto* probe = new PaneProbe;
        probe->m_pMaster = &doc.m_Flow;
        probe->m_nID = ++doc.m_Flow.m_nNextID;
        probe->m_nType = type;
        doc.m_Flow.AddNode(probe);
        return probe;
    }
    // Redraw after SetObject lays out the editor's row rectangles that SliderPoint and the group
    // button rely on, and the idle run lets the pane finish updating.
    void Show(CGraphNode* node)
    {
        pane->SetObject(node, 1);
        pane->m_wndEditor.Redraw();
        gf::testing::RunUntilIdle();
    }
    // A code from the editor, as its own input would post it.
    void Report(int code)
    {
        // Sends WM_HSCROLL with the code in the low word and the editor's window in lParam; tests
        // use 5 (SB_THUMBTRACK) while a value changes and 8 (SB_ENDSCROLL) for the commit.
        pane->SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(pane->m_wndEditor.m_hWnd));
    }
    // A point 20 pixels into row 0, at its vertical middle, moved right by dx; for a row of {0,
    // 10, 200, 40} and dx 30 it gives (50, 25).
    POINT SliderPoint(int dx = 0) const
    {
        const RECT& r = pane->m_wndEditor.m_rcRow[0];
        return POINT{r.left + 20 + dx, (r.top + r.bottom) / 2};
    }
    CGlowFurnaceDoc doc;
    CWnd frame;
    std::unique_ptr<CPane2Dlg> pane;
};

// The probe's only slider row starts at 10, so each value read during the drag must rise above 10
// and keep rising, while the object is neither processed nor told of a change until the button
// goes up.
TEST_F(Pane2DlgTest, DraggingWritesEveryValueButProcessesOnlyOnRelease)
{
    PaneProbe* probe = AddProbe();
    Show(probe);
    // 77 is only a marker distinct from 0, so a 0 afterwards shows that a preview run took place.
    doc.m_nRunDuration = 77; // a preview run starts by clearing it
    const HWND editor = pane->m_wndEditor.m_hWnd;
    gf::testing::MouseDown(editor, SliderPoint());
    gf::testing::RunUntilIdle();
    std::vector<double> seen;
    for (int dx : {10, 30, 60})
    {
        gf::testing::MouseMove(editor, SliderPoint(dx));
        gf::testing::RunUntilIdle();
        seen.push_back(probe->GetParamValue(0));
    }
    EXPECT_LT(10, seen[0]);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_LT(seen[1], seen[2]);
    EXPECT_EQ(probe->processed, 0) << "not marked Update Immediately";
    EXPECT_TRUE(probe->changedRows.empty());
    EXPECT_EQ(doc.m_nRunDuration, 77);
    // The qualified call reaches CDocument's own IsModified and skips any override the document
    // class may have.
    EXPECT_FALSE(doc.CDocument::IsModified()) << "the pane marks the change at the release";
    gf::testing::MouseUp(editor, SliderPoint(60));
    gf::testing::RunUntilIdle();
    // On release the object hears of row 0 once, the preview runs and the document becomes
    // modified.
    EXPECT_EQ(probe->changedRows, std::vector<int>{0});
    EXPECT_EQ(doc.m_nRunDuration, 0) << "the preview re-ran";
    EXPECT_TRUE(doc.CDocument::IsModified());
    // Even after the release the probe's own Process has not been called.
    EXPECT_EQ(probe->processed, 0);
}

// An object marked Update Immediately is processed once on each change code, with m_bInteractive
// set for that call only, and no preview run takes place.
TEST_F(Pane2DlgTest, UpdateImmediatelyObjectsAreProcessedAloneWhileChanging)
{
    PaneProbe* probe = AddProbe();
    probe->SetUpdateImmediately();
    Show(probe);
    doc.m_nRunDuration = 77;
    // The value is put into the editor directly, and Report then delivers the change code the pane
    // reacts to.
    pane->m_wndEditor.SetValue(0, 120);
    Report(5);
    EXPECT_DOUBLE_EQ(probe->GetParamValue(0), 120);
    EXPECT_EQ(probe->processed, 1);
    EXPECT_EQ(probe->interactiveSeen, 1) << "processed as an interactive adjustment";
    EXPECT_EQ(probe->m_bInteractive, 0) << "and the mark cleared afterwards";
    EXPECT_EQ(doc.m_nRunDuration, 77) << "no preview run while changing";
}

// After a commit, the preview runs only for an ordinary object or one of the Parameters Group
// type; every case still hears of the change once and loses its pending request.
TEST_F(Pane2DlgTest, CommitsReRunThePreviewExceptForQuietObjects)
{
    struct Case
    {
        int type;
        int dummy, bridge, request;
        bool reruns;
        const char* what;
    } cases[] = {
        {50, 0, 0, 0, true, "an ordinary object"},
        {50, 1, 0, 0, false, "a dummy object"},
        {50, 0, 1, 0, false, "a bridge pin"},
        {50, 0, 0, 1, false, "a one-shot request"},
        {CPane2Dlg::kParametersGroupType, 1, 0, 0, true, "a Parameters Group object"},
    };
    // Each case adds a new probe and leaves the earlier ones in the flow; only the last case adds
    // an object of the group type, so it cannot affect the cases before it.
    for (const Case& c : cases)
    {
        PaneProbe* probe = AddProbe(c.type);
        probe->m_bDummy = c.dummy;
        probe->m_bBridgePin = c.bridge;
        // m_bPendingRequest is a BYTE, hence the cast.
        probe->m_bPendingRequest = static_cast<BYTE>(c.request);
        Show(probe);
        doc.m_nRunDuration = 77;
        Report(8);
        EXPECT_EQ(doc.m_nRunDuration == 0, c.reruns) << c.what;
        EXPECT_EQ(probe->changedRows.size(), 1u) << c.what;
        EXPECT_EQ(probe->m_bPendingRequest, 0) << c.what << ": the request is used once";
    }
}

// The group button of a row always passes the document, the shown object's ID and the row to the
// handler, but marks the row only when the flow holds an object of the Parameters Group type.
// Nothing else follows: no change is reported and no preview runs.
TEST_F(Pane2DlgTest, ThePlusButtonHandsTheRowToTheGroupAndMarksItOnlyWithAGroupObject)
{
    std::vector<std::pair<int, int>> asked;
    CPane2Dlg::Commands().addParameterToGroup = [&](CGlowFurnaceDoc* d, int id, int row)
    {
        EXPECT_EQ(d, &doc);
        asked.emplace_back(id, row);
    };
    PaneProbe* probe = AddProbe();
    Show(probe);
    CMultiControl& ed = pane->m_wndEditor;
    const auto clickPlus = [&]
    {
        const RECT& r = ed.m_rcRow[0];
        // A right click in the middle of row 0 comes first; Redraw then lays out m_rcGroupButton,
        // and input is reset so the left click on the button starts from clean input state.
        gf::testing::Click(ed.m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, VK_RBUTTON);
        gf::testing::RunUntilIdle();
        ed.Redraw();
        gf::testing::ResetInput();
        const RECT& b = ed.m_rcGroupButton;
        gf::testing::Click(ed.m_hWnd, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        gf::testing::RunUntilIdle();
    };
    doc.m_nRunDuration = 77;
    clickPlus();
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{probe->m_nID, 0}}));
    EXPECT_EQ(ed.m_bMarked[0], 0) << "no Parameters Group object: nothing marked";
    EXPECT_TRUE(probe->changedRows.empty()) << "the handler ends there";
    EXPECT_EQ(doc.m_nRunDuration, 77);

    // The group object is not the one shown; its presence anywhere in the flow is enough for the
    // row to be marked.
    AddProbe(CPane2Dlg::kParametersGroupType);
    asked.clear();
    clickPlus();
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{probe->m_nID, 0}}));
    EXPECT_EQ(ed.m_bMarked[0], 1);
}

// The curve window translates between the object's 0 to 100 points and its own 0 to 1 scale:
// stored point (0, 10) shows as y 0.1, and the curve point (0.5, 0.7) comes back as (50, 70).
TEST_F(Pane2DlgTest, ACurveObjectShowsItsCurveAndTakesItBackOnRelease)
{
    PaneProbe* probe = AddProbe();
    probe->SetCurvePointCount(2);
    probe->SetCurvePoint(0, 0, 10);
    probe->SetCurvePoint(1, 100, 90);
    Show(probe);
    CBlackProfile& curve = pane->m_wndCurve;
    EXPECT_TRUE(curve.IsWindowVisible());
    // While the curve is shown, the histogram is hidden.
    EXPECT_FALSE(pane->m_wndHisto.IsWindowVisible());
    ASSERT_EQ(curve.GetPointCount(), 2);
    EXPECT_DOUBLE_EQ(curve.GetPointY(0), 0.1);
    EXPECT_EQ(curve.m_bLiveNotify, 0) << "not Update Immediately: only the release is reported";

    curve.RemoveAllPoints();
    curve.AddPoint(0, 0.2);
    curve.AddPoint(0.5, 0.7);
    curve.AddPoint(1, 1);
    // Recalculate fills m_Table from the new points; the commit copies those 256 bytes to the
    // object's m_pLut.
    curve.Recalculate();
    doc.m_nRunDuration = 77;
    // The commit code 8 comes from the curve window this time, not from the editor.
    pane->SendMessage(WM_HSCROLL, MAKEWPARAM(8, 0), reinterpret_cast<LPARAM>(curve.m_hWnd));
    EXPECT_EQ(probe->m_nCurvePoints, 3);
    EXPECT_EQ(probe->GetCurvePoint(1), CPoint(50, 70));
    EXPECT_EQ(0, std::memcmp(probe->m_pLut, curve.m_Table, 256));
    EXPECT_EQ(probe->changedRows.size(), 1u);
    EXPECT_EQ(doc.m_nRunDuration, 0);

    // After the object is marked Update Immediately and shown again, the curve reports while it is
    // dragged.
    probe->SetUpdateImmediately();
    Show(probe);
    EXPECT_EQ(curve.m_bLiveNotify, 1);
}

// With a group shown, the pane keeps the group's ID and no object ID, and a commit writes the
// edited row 0 text back as the group's name.
TEST_F(Pane2DlgTest, AGroupTakesItsParametersOnCommit)
{
    CGraphGroup* group = new CGraphGroup;
    group->m_nID = 5;
    doc.m_Flow.m_Groups.Add(group);
    pane->SetGroup(group);
    EXPECT_EQ(pane->m_nCurrentGroup, 5);
    EXPECT_EQ(pane->m_nCurrentId, 0);
    ASSERT_GT(pane->m_wndEditor.GetRowCount(), 0);
    pane->m_wndEditor.m_strText[0] = u"Renamed";
    Report(8);
    EXPECT_EQ(group->GetName(), CString(u"Renamed"));
    // SetObject with a null object and 0 keeps the group shown.
    pane->SetObject(nullptr, 0);
    EXPECT_EQ(pane->m_nCurrentGroup, 5) << "no object: the group stays";
}

// When the shown object has left the flow, showing nothing empties the editor, drops the object's
// ID and sets the caption back to Properties; change codes after that touch no object.
TEST_F(Pane2DlgTest, WithNothingSelectedThePaneLetsGoOfAnObjectThatLeftTheFlow)
{
    PaneProbe* probe = AddProbe();
    Show(probe);
    ASSERT_EQ(pane->m_wndEditor.GetRowCount(), 1);
    const int id = probe->m_nID;
    // The object is deleted before the pane is told, so the pane still holds the old ID at this
    // point.
    doc.m_Flow.DeleteNode(id);
    pane->SetObject(nullptr, 1);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(pane->m_nCurrentId, 0);
    EXPECT_EQ(pane->m_wndEditor.GetRowCount(), 0) << "no slider of the removed object";
    char16_t caption[64] = {};
    ::GetDlgItemText(pane->m_hWnd, CPane2Dlg::kCaptionId, caption, 64);
    EXPECT_EQ(std::u16string(caption), u"Properties");
    // A drag on the empty editor reaches no object and changes nothing.
    Report(5);
    Report(8);
    // The removed object has not been put back by the pane.
    EXPECT_EQ(doc.m_Flow.FindNode(id), nullptr);
}

// The group button works in two ways: with no Parameters Group object a click anywhere adds one;
// once such an object exists the button shows its name and a lightened copy of its icon, a click
// in the middle selects it, and a click in the right zone selects it and then opens it for
// editing.
TEST_F(Pane2DlgTest, TheGroupButtonShowsTheParametersGroupAndSendsItsCommands)
{
    std::vector<std::string> calls;
    CPane2Dlg::Commands().addParametersGroupObject = [&](CGlowFurnaceDoc*) { calls.push_back("add"); };
    CPane2Dlg::Commands().selectParametersGroup = [&](CGlowFurnaceDoc*)
    {
        calls.push_back("select");
        return TRUE;
    };
    CPane2Dlg::Commands().editParametersGroup = [&](CGlowFurnaceDoc*) { calls.push_back("edit"); };
    CMiniButton& button = pane->m_wndGroupButton;
    RECT client;
    button.GetClientRect(&client);
    // zone lies 5 pixels from the button's right edge, where the second zone is expected.
    const POINT middle{client.right / 2, client.bottom / 2}, zone{client.right - 5, client.bottom / 2};
    const auto click = [&](POINT p)
    {
        gf::testing::ResetInput();
        gf::testing::Click(button.m_hWnd, p);
        gf::testing::RunUntilIdle();
    };
    click(zone);
    EXPECT_EQ(calls, std::vector<std::string>{"add"}) << "no group object and no second zone";

    PaneProbe* group = AddProbe(CPane2Dlg::kParametersGroupType);
    group->m_strName = u"My Effect";
    CQuickBitmap black;
    black.Create(4, 4);
    // 4 by 4 pixels at 4 bytes each, all zero, give a black icon.
    std::memset(black.GetBits(), 0, 4 * 4 * 4);
    group->SetIconPicture(&black);
    // Showing some other object is enough for the button to pick up the group object's name and
    // icon.
    Show(AddProbe());
    EXPECT_EQ(button.m_bSecondZone, 1);
    EXPECT_EQ(button.m_strCaption, CString(u"My Effect"));
    ASSERT_TRUE(button.m_Icon.IsValid());
    const BYTE* px = button.m_Icon.GetBits();
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{68, 62, 59})) << "lightened (B, G, R)";
    calls.clear();
    click(middle);
    click(zone);
    // The middle click gives one select; the zone click gives a second select followed by edit.
    EXPECT_EQ(calls, (std::vector<std::string>{"select", "select", "edit"}));
}

// The shown object's output is counted into m_Counter, and the histogram window reads the
// counter's table in place.
TEST_F(Pane2DlgTest, TheHistogramCountsTheShownObjectsOutput)
{
    PaneProbe* probe = AddProbe();
    // Every byte is 200, so every sampled pixel falls into bin 200 of each table.
    probe->m_bmpOutput.Create(16, 16);
    std::memset(probe->m_bmpOutput.GetBits(), 200, 16 * 16 * 4);
    Show(probe);
    ASSERT_TRUE(pane->m_wndHisto.IsWindowVisible());
    // 16 samples (every 4th pixel of every 4th row), each counted at its maximum and its mean.
    EXPECT_EQ(pane->m_Counter.m_pFourth[200], 32);
    // The histogram window points at the counter's own table rather than a copy.
    EXPECT_EQ(pane->m_wndHisto.m_pLuma, pane->m_Counter.m_pFourth);
}

// An object not processed (yet), as every object is right after a load, shows an empty
// histogram, not the one of the object shown before; its output, once there, is counted.
TEST_F(Pane2DlgTest, AnObjectWithoutOutputShowsAnEmptyHistogram)
{
    // The first object's count must be there first, so that the empty tables below prove the pane
    // cleared it.
    PaneProbe* counted = AddProbe();
    counted->m_bmpOutput.Create(16, 16);
    std::memset(counted->m_bmpOutput.GetBits(), 200, 16 * 16 * 4);
    Show(counted);
    ASSERT_EQ(pane->m_Counter.m_pFourth[200], 32);
    PaneProbe* unprocessed = AddProbe();
    Show(unprocessed);
    ASSERT_TRUE(pane->m_wndHisto.IsWindowVisible());
    for (const int* table : {pane->m_Counter.m_pRed, pane->m_Counter.m_pGreen, pane->m_Counter.m_pBlue,
                             pane->m_Counter.m_pFourth})
        EXPECT_EQ(std::count(table, table + 256, 0), 256) << "a count of the object shown before";
    unprocessed->m_bmpOutput.Create(16, 16);
    std::memset(unprocessed->m_bmpOutput.GetBits(), 90, 16 * 16 * 4);
    // The histogram is refreshed by the object's ID once its output exists; 16 samples counted
    // twice give 32 in bin 90.
    pane->RefreshHistogram(unprocessed->m_nID);
    EXPECT_EQ(pane->m_Counter.m_pFourth[90], 32);
}

// After a curve object the histogram window comes back drawn, whatever takes the pane: an
// object without curve points, a group, or nothing. Its black frame and its inside, not the
// pane's own background, are on the pane's surface once everything is painted.
TEST_F(Pane2DlgTest, TheHistogramIsDrawnAgainAfterACurveObject)
{
    PaneProbe* curve = AddProbe();
    curve->SetCurvePointCount(2);
    curve->SetCurvePoint(0, 0, 0);
    curve->SetCurvePoint(1, 100, 100);
    PaneProbe* plain = AddProbe();
    plain->m_bmpOutput.Create(16, 16);
    std::memset(plain->m_bmpOutput.GetBits(), 120, 16 * 16 * 4);
    CGraphGroup* group = new CGraphGroup;
    group->m_nID = 5;
    doc.m_Flow.m_Groups.Add(group);
    // Each entry names one kind of successor and how it is shown: a plain object, a group, or
    // nothing.
    const struct
    {
        const char* name;
        std::function<void()> show;
    } afters[] = {
        {"an object without curve points", [&] { Show(plain); }},
        {"a group", [&] { pane->SetGroup(group); }},
        {"nothing", [&] { pane->SetObject(nullptr, 1); }},
    };
    for (const auto& after : afters)
    {
        // SCOPED_TRACE adds the case name to any failure inside this iteration.
        SCOPED_TRACE(after.name);
        Show(curve);
        ASSERT_TRUE(pane->m_wndCurve.IsWindowVisible());
        after.show();
        gf::testing::RunUntilIdle();
        ASSERT_TRUE(pane->m_wndHisto.IsWindowVisible());
        ASSERT_FALSE(pane->m_wndCurve.IsWindowVisible());
        RECT r;
        pane->m_wndHisto.GetWindowRect(&r);
        ::MapWindowPoints(nullptr, pane->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        const gf::Pixels px = gf::testing::WindowPixels(pane->m_hWnd);
        // The colour at column 2 of the histogram's middle row stands for the pane's own
        // background in the comparisons below.
        const COLORREF paneBackground = px.At(2, (r.top + r.bottom) / 2);
        const int midY = (r.top + r.bottom) / 2, midX = (r.left + r.right) / 2;
        int inside = 0;
        // Two pixels at each side are skipped as frame; more than half the inner row must differ
        // from the background.
        for (int x = r.left + 2; x < r.right - 2; ++x)
            inside += px.At(x, midY) != paneBackground;
        // gtest evaluates the streamed message only when the check fails, so an image is saved
        // only on failure.
        EXPECT_EQ(px.At(r.left, midY), RGB(0, 0, 0)) << "no frame; kept in "
                                                     << gf::SaveFailureImage(px, "pane-histogram");
        EXPECT_EQ(px.At(midX, r.top), RGB(0, 0, 0));
        EXPECT_GT(inside, (r.right - r.left) / 2) << "the histogram's place shows the pane's background";
    }
}

// For each object, every toggle index is checked to be disabled, or enabled with the expected
// state; Any skips an index.
TEST_F(Pane2DlgTest, TogglesFollowTheShownObject)
{
    enum Expect
    {
        Off = 0,
        On = 1,
        Grey = -1,
        Any = -2
    };
    struct Case
    {
        const char* what;
        std::function<CGraphNode*()> make;
        // A value of Grey expects the toggle disabled; Off and On also expect it enabled with that
        // state.
        int expected[CPane2Dlg::kToggleCount]; // state, Grey for disabled, Any for not checked
    } cases[] = {
        {"Main Image", [&] { return doc.m_Flow.FindNode(1); },
         {Grey, Grey, Grey, Off, Off, Off, Grey, Off, Any, Off}},
        {"Output", [&] { return doc.m_Flow.FindNode(2); }, {Grey, Grey, Grey, Off, Off, Off, Grey, Off, Off, Grey}},
        {"dummy", [&] {
             // The objects are built inside the lambdas, so each joins the flow only when its case
             // runs.
             PaneProbe* p = AddProbe();
             p->m_bDummy = 1;
             return p;
         },
         {Grey, Grey, Grey, Off, Off, Off, Grey, Off, Grey, Off}},
        {"bypassed, immediate, linked", [&] {
             PaneProbe* p = AddProbe();
             p->m_bBypass = 1;
             p->m_bUpdateImmediately = 1;
             p->m_nInput1 = 1;
             p->m_nOutputs = 1;
             return p;
         },
         {On, On, Grey, Off, Off, Off, Grey, Off, Off, Off}},
        {"long process", [&] {
             // Here m_bUpdateImmediately is 1 as in the case before, yet toggle 1 is expected
             // greyed rather than On.
             PaneProbe* p = AddProbe();
             p->m_bLongProcess = 1;
             p->m_bUpdateImmediately = 1;
             p->m_nOutputs = 0;
             return p;
         },
         {Off, Grey, On, Off, Off, Off, Grey, Off, Grey, Grey}},
    };
    for (const Case& c : cases)
    {
        CGraphNode* node = c.make();
        ASSERT_NE(node, nullptr) << c.what;
        // The states are read right after SetObject with no idle run, so the pane must set them at
        // once.
        pane->SetObject(node, 1);
        const CMiniButtons& t = pane->m_wndToggles;
        for (int i = 0; i < CPane2Dlg::kToggleCount; ++i)
        {
            if (c.expected[i] == Any)
                continue;
            if (c.expected[i] == Grey)
                EXPECT_FALSE(t.IsButtonEnabled(i)) << c.what << ", toggle " << i;
            else
            {
                EXPECT_TRUE(t.IsButtonEnabled(i)) << c.what << ", toggle " << i;
                EXPECT_EQ(t.GetButtonState(i), c.expected[i]) << c.what << ", toggle " << i;
            }
        }
    }
}

// A click on Long Process leaves its toggle at the object's flag and leaves the flag unchanged,
// whereas a click on Bypass writes the toggle's new state into the object.
TEST_F(Pane2DlgTest, LongProcessCanBePressedButReturnsToTheObjectsFlag)
{
    PaneProbe* probe = AddProbe();
    probe->m_bLongProcess = 1;
    Show(probe);
    CMiniButtons& t = pane->m_wndToggles;
    ASSERT_EQ(t.GetButtonState(CPane2Dlg::kLongProcess), 1);
    const RECT r = t.GetButtonRect(CPane2Dlg::kLongProcess);
    gf::testing::Click(t.m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(t.GetButtonState(CPane2Dlg::kLongProcess), 1);
    EXPECT_EQ(probe->m_bLongProcess, 1);
    const RECT b = t.GetButtonRect(CPane2Dlg::kBypass);
    // Input is reset so the second click does not pair with the first.
    gf::testing::ResetInput();
    gf::testing::Click(t.m_hWnd, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(probe->m_bBypass, 1) << "Bypass takes the toggle's new state";
}

// At three pane widths the histogram stays above the editor, and row 0's label is fully visible:
// its top pixel row is blank and at least 7 of the next 12 rows carry ink.
TEST_F(Pane2DlgTest, TheFirstRowsLabelShowsWholeBelowTheHistogramAtEveryWidth)
{
    // In each of the editor's top rows, whether a pixel of the label's place differs from
    // the row's background (taken right of the label).
    const auto inked = [](const gf::Pixels& px, int y)
    {
        // Any of the first 40 columns that differs from column 46 of the same row counts as ink.
        for (int x = 0; x < 40; ++x)
            if (px.At(x, y) != px.At(46, y))
                return true;
        return false;
    };
    PaneProbe* probe = AddProbe();
    for (int width : {100, 180, 320})
    {
        SCOPED_TRACE(width);
        pane->MoveWindow(0, 0, width, 650);
        Show(probe);
        RECT histogram, editor;
        pane->m_wndHisto.GetWindowRect(&histogram);
        pane->m_wndEditor.GetWindowRect(&editor);
        EXPECT_LE(histogram.bottom, editor.top) << "the histogram lies over the editor";
        const gf::Pixels px = gf::testing::WindowPixels(pane->m_wndEditor.m_hWnd);
        // Column 46 must exist for the comparison.
        ASSERT_GT(px.width, 50);
        // "Amount": its letters begin below the top edge (nothing of them is cut off there)
        // and take the rows above the slider.
        int rows = 0;
        for (int y = 1; y < 13; ++y)
            rows += inked(px, y);
        EXPECT_FALSE(inked(px, 0)) << "the label is cut at the top; kept in "
                                   << gf::SaveFailureImage(px, "pane-label-" + std::to_string(width));
        EXPECT_GE(rows, 7);
    }
}

// A pane 60 pixels high is laid out as if it were 100 high: with the editor's top at 30, the
// editor gets 100 minus 30 minus 40, that is 30 pixels, the group button 65 to 85 and the toggles
// 85 to 100.
TEST_F(Pane2DlgTest, AShortPaneIsLaidOutAsAHundredPixelsHigh)
{
    RECT before;
    pane->m_wndEditor.GetWindowRect(&before);
    ::MapWindowPoints(nullptr, pane->m_hWnd, reinterpret_cast<POINT*>(&before), 2);
    pane->MoveWindow(0, 0, 260, 60);
    gf::testing::RunUntilIdle();
    RECT editor, toggles, button;
    const std::pair<CWnd*, RECT*> placed[] = {
        {&pane->m_wndEditor, &editor}, {&pane->m_wndToggles, &toggles}, {&pane->m_wndGroupButton, &button}};
    // Each pair is copied, but out still points at the caller's RECT, so the results land in
    // editor, toggles and button.
    for (auto [wnd, out] : placed)
    {
        wnd->GetWindowRect(out);
        ::MapWindowPoints(nullptr, pane->m_hWnd, reinterpret_cast<POINT*>(out), 2);
    }
    EXPECT_EQ(editor.top, before.top);
    // The editor's height never goes below 0, even when its top lies deep in the 100 pixels.
    EXPECT_EQ(editor.bottom - editor.top, static_cast<LONG>(std::max(0, 100 - static_cast<int>(before.top) - 40)));
    EXPECT_EQ(editor.right - editor.left, 260 - before.left);
    EXPECT_EQ(toggles.top, 85);
    EXPECT_EQ(toggles.bottom, 100);
    EXPECT_EQ(button.top, 65);
    EXPECT_EQ(button.bottom, 85);
}

// A disabled button keeps state 0, takes no hits, and is painted greyed, while an enabled button
// is drawn unchanged on the row's background with a line across the top.
TEST(MiniButtons, ADisabledButtonIsGreyedTowardsTheBackground)
{
    CMiniButtons row;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap white;
    white.CreateCompatibleBitmap(&dc, 32, 12);
    {
        // The bitmap is filled white and deselected again before it goes into the image list.
        CBitmap* old = dc.SelectObject(&white);
        dc.FillSolidRect(0, 0, 32, 12, RGB(255, 255, 255));
        dc.SelectObject(old);
    }
    // The 32-pixel-wide white bitmap is split into 16 by 12 images, with magenta as the mask
    // colour.
    row.m_images.Create(16, 12, ILC_COLOR24 | ILC_MASK, 0, 1);
    row.m_images.Add(&white, RGB(255, 0, 255));
    row.AddButton(u"one", 1002, TRUE);
    row.AddButton(u"two", 1002, FALSE);
    row.EnableButton(0, FALSE);
    EXPECT_EQ(row.GetButtonState(0), 0);
    EXPECT_EQ(row.HitTest(POINT{8, 5}), -1) << "a disabled button takes no clicks";
    EXPECT_EQ(row.HitTest(POINT{27, 5}), 1);

    CBitmap surface;
    surface.CreateCompatibleBitmap(&dc, 60, 15);
    CBitmap* old = dc.SelectObject(&surface);
    row.Paint(&dc, RECT{0, 0, 60, 15});
    // The pixels are read while the surface is still selected, before the old bitmap is restored.
    const gf::Pixels px = gf::ReadPixels(dc.m_hDC);
    dc.SelectObject(old);
    EXPECT_EQ(px.At(10, 6), RGB(167, 177, 187)) << "white greyed";
    EXPECT_EQ(px.At(29, 6), RGB(255, 255, 255)) << "the enabled button keeps its picture";
    EXPECT_EQ(px.At(2, 6), CMiniButtons::kBack);
    EXPECT_EQ(px.At(30, 0), RGB(80, 85, 100)) << "the line across the top";
}

// A disabled button's stored state carries 10 on top of its state: disabling twice still gives 11,
// a new state keeps the marker, and enabling removes it. An index past the end reads -1 and is
// ignored on write.
TEST(MiniButtons, StatesKeepTheDisabledMarker)
{
    CMiniButtons row;
    for (int i = 0; i < 3; ++i)
        row.AddButton(u"b", 1002, TRUE);
    row.SetButtonState(1, 1);
    row.EnableButton(1, FALSE);
    row.EnableButton(1, FALSE);
    EXPECT_EQ(row.m_arrState[1], 11);
    row.SetButtonState(1, 0);
    EXPECT_EQ(row.m_arrState[1], 10);
    row.EnableButton(1, TRUE);
    EXPECT_EQ(row.GetButtonState(1), 0);
    EXPECT_TRUE(row.IsButtonEnabled(1));
    EXPECT_EQ(row.GetButtonState(3), -1);
    row.SetButtonState(7, 1); // ignored
    EXPECT_EQ(row.GetHeight(), 15);
    EXPECT_EQ(row.TakeClickedButton(), -1);
}
} // namespace
