// The plug-in object: attaching a library, the parameter table, processing in
// both pixel layouts, drawing, mouse and buttons, and the object without its
// plug-in.
#include "ObjectHarness.h"
#include "PluginTestSupport.h"
#include "PrintCString.h"
#include "plugins/GraphPlugin.h"
#include "plugins/PluginManager.h"

#include "flow/GraphMaster.h"
#include "flow/Thread.h"
#include "flow/NodeRegistry.h"
#include "imaging/ISImageEx.h"
#include "plugins/PluginLibrary.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <semaphore>
#include <thread>
#include <memory>
#include <string>
#include <vector>

using namespace objtest;

namespace
{
// Red in COLORREF's 0x00BBGGRR layout, the colour of an object's error face.
constexpr COLORREF kErrorRed = 0x0000FF;
// The colour the test plug-in draws with; a picture drawn by the plug-in holds exactly 64 pixels
// of it.
constexpr COLORREF kPluginGreen = RGB(0, 255, 0);

// The test plug-in installed with the user's consent and kept loaded, so that
// its settings hold for every object that attaches it.
class GraphPluginTest : public testing::Test
{
protected:
    // Installs the test library under the name invert.so with consent given. m_control is the
    // block shared with the plug-in: the test steers the plug-in through it and reads back what it
    // saw. Each test starts with a box width of 60.
    void SetUp() override
    {
        m_path = m_sandbox.InstallAllowed("testplugin.so", "invert.so");
        m_control = m_sandbox.ControlOf(m_path);
        ASSERT_NE(m_control, nullptr);
        m_control->width = 60;
    }

    // Uses EXPECT rather than ASSERT so the helper always returns the object, even when attaching
    // failed.
    std::unique_ptr<CGraphPlugin> Attached()
    {
        auto node = std::make_unique<CGraphPlugin>();
        node->AttachPlugin(m_path);
        EXPECT_TRUE(node->HasPlugin());
        return node;
    }

    static void Fill(CQuickBitmap& image, int w, int h, BYTE seed)
    {
        // Each byte is seed + i * 7, wrapping at 256; with seed 9 the bytes run 9, 16, 23 and so
        // on, and with seed 50 the first byte is 50.
        image.Create(w, h);
        for (int i = 0; i < w * h * 4; ++i)
            image.GetBits()[i] = static_cast<BYTE>(seed + i * 7);
    }

    PluginSandbox m_sandbox;
    CString m_path;
    TestPluginControl* m_control = nullptr;
};

// A 200 x 200 white canvas with the object drawn on it.
gf::Pixels DrawnPixels(CGraphNode& node, int selectedId = 0)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 200, 200);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 200, 200, 0xFFFFFF);
    node.Draw(&dc, 0, 0, selectedId, 1.0f);
    gf::Pixels px = gf::ReadPixels(dc.m_hDC);
    // Selects the old bitmap back before `bitmap` is destroyed, so the DC no longer holds it when
    // it goes.
    dc.SelectObject(old);
    return px;
}

int CountColor(const gf::Pixels& px, COLORREF color)
{
    int n = 0;
    // Counts exact colour matches only, so anti-aliased or blended pixels do not count.
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            n += px.At(x, y) == color ? 1 : 0;
    return n;
}
} // namespace

TEST_F(GraphPluginTest, ConstructedWithoutAPlugin)
{
    CGraphPlugin node;
    EXPECT_FALSE(node.HasPlugin());
    EXPECT_EQ(node.m_strName, CString(u"Plugin"));
    EXPECT_EQ(node.m_nCategory, CATEGORY_BUILDINGBLOCK);
    EXPECT_EQ(node.m_nInputs, 2);
    EXPECT_EQ(node.m_nWidth, 60);
    EXPECT_EQ(node.m_clrBox, 0x4D529Du);
    // With no plug-in, every record of the parameter table reads "empty" and has type 0.
    for (int i = 0; i < PLUGIN_PARAMETER_COUNT; ++i)
    {
        EXPECT_STREQ(node.GetTable()[i].text, "empty");
        EXPECT_EQ(node.GetTable()[i].type, 0);
    }
}

TEST_F(GraphPluginTest, AttachingTakesTheLookFromThePlugin)
{
    const auto node = Attached();
    EXPECT_EQ(node->m_strName, CString(u"Invert (Plug-In)"));
    EXPECT_EQ(node->m_strPlainTitle, CString(u"Invert"));
    EXPECT_EQ(node->m_strDescription, CString(u"Turns every colour into its opposite."));
    EXPECT_EQ(node->m_strKeyword, CString(u"MyFilter")) << "the id as returned, not lower-cased";
    EXPECT_EQ(node->m_nInputs, 1);
    EXPECT_EQ(node->m_clrBox, RGB(40, 90, 160));
    EXPECT_EQ(node->m_clrText, RGB(220, 220, 220));
    ASSERT_EQ(node->GetParamCount(), 3);
    EXPECT_EQ(node->GetRecordCount(), 3);
    EXPECT_EQ(node->GetParamLabel(0), CString(u"Amount"));
    EXPECT_EQ(node->GetParamType(1), TYPE_CHECKBOX);
    EXPECT_EQ(node->GetParamType(2), TYPE_EDIT);
    // The plug-in's `created` counter shows that attaching made exactly one plug-in object.
    EXPECT_EQ(m_control->created, 1);
}

TEST_F(GraphPluginTest, BoxWidthIsKeptWithin50And100)
{
    const struct
    {
        int asked, shown;
    } cases[] = {{20, 50}, {50, 50}, {75, 75}, {100, 100}, {300, 100}};
    for (const auto& c : cases)
    {
        m_control->width = c.asked;
        EXPECT_EQ(Attached()->m_nWidth, c.shown) << c.asked;
    }
}

TEST_F(GraphPluginTest, TitleGivenAsAStringNumberIsTheProgramsString)
{
    const struct
    {
        uintptr_t number;
        const char16_t* title;
    } cases[] = {{268, u"&Cancel"}, {0xFFF0, u""}};
    for (const auto& c : cases)
    {
        // Puts an integer into the title pointer. The object is then expected to look the number
        // up as one of the program's strings, and a number with no string gives an empty title.
        m_control->title = reinterpret_cast<const char*>(c.number);
        EXPECT_EQ(Attached()->m_strPlainTitle, CString(c.title)) << c.number;
    }
}

TEST_F(GraphPluginTest, BindingPutsTheLinkAndValueInFrontAndTheTableHoldsAllFive)
{
    m_control->flags = FLAG_BINDING | FLAG_NEEDMOUSE;
    const auto node = Attached();
    // With binding set, two records come in front of the plug-in's three: a link selector and a
    // Value slider from 0 to 1, five records in all.
    ASSERT_EQ(node->GetParamCount(), 5);
    EXPECT_EQ(node->GetRecordCount(), 5);
    const struct
    {
        const char16_t* label;
        int type;
        double max;
    } rows[] = {{u"<no link>", TYPE_ONEOFMANY, 0}, {u"Value", TYPE_SLIDER, 1}, {u"Amount", TYPE_SLIDER, 100},
                {u"Keep Alpha", TYPE_CHECKBOX, 1}, {u"caption", TYPE_EDIT, 0}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(node->GetParamLabel(i), CString(rows[i].label)) << i;
        EXPECT_EQ(node->GetParamType(i), rows[i].type) << i;
        EXPECT_EQ(node->GetParamRecord(i)->dMax, rows[i].max) << i;
    }
    EXPECT_TRUE(node->IsBindingControl());

    // The control value lands in record 1, so the plug-in sees 0.25 there, and 40 in record 2
    // where it was set directly.
    node->SetControlValue(0.25);
    node->SetParamValue(2, 40);
    node->SetParamValue(3, 0);
    CQuickBitmap input;
    Fill(input, 3, 2, 1);
    ASSERT_EQ(node->Process(&input), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_control->seenAtProcess[i].value, node->GetParamValue(i)) << "record " << i;
    EXPECT_EQ(m_control->seenAtProcess[1].value, 0.25);
    EXPECT_EQ(m_control->seenAtProcess[2].value, 40);

    // A click the plug-in answers with a change moves record 1 into the control.
    m_control->mouseResult = 1;
    m_control->mouseValue = 0.75;
    node->m_nX = 100;
    node->m_nY = 200;
    EXPECT_EQ(node->OnMouseDown(CPoint(110, 215)), 1);
    EXPECT_EQ(node->GetControlValue(), 0.75);
    EXPECT_EQ(node->GetParamValue(1), 0.75);
    EXPECT_EQ(m_control->mouseArgs[0], 10);
    EXPECT_EQ(m_control->mouseArgs[1], 15);
    EXPECT_EQ(m_control->mouseArgs[2], 60);
    EXPECT_EQ(m_control->mouseArgs[3], 50);
}

TEST_F(GraphPluginTest, MouseGoesToThePluginOnlyWhenItAsks)
{
    const auto node = Attached();
    m_control->mouseResult = 1;
    // Without FLAG_NEEDMOUSE, every mouse call returns 0 and none of them reaches the plug-in.
    EXPECT_EQ(node->OnMouseDown(CPoint(1, 1)), 0);
    EXPECT_EQ(node->OnMouseMove(CPoint(1, 1)), 0);
    EXPECT_EQ(node->OnMouseUp(CPoint(1, 1)), 0);
    EXPECT_EQ(m_control->mouseDownCalls + m_control->mouseMoveCalls + m_control->mouseUpCalls, 0);
}

TEST_F(GraphPluginTest, ALongTextReachesThePluginCutToFitItsField)
{
    const auto node = Attached();
    CQuickBitmap input;
    Fill(input, 2, 2, 0);
    const struct
    {
        std::u16string text;
        size_t bytes;
    } cases[] = {{std::u16string(300, u'a'), 255},
                 {std::u16string(150, u'\u00E9'), 254}, // two bytes each: not cut inside one
                 {u"short", 5}};
    for (const auto& c : cases)
    {
        // The text of the edit row is its label, so setting label 2 is what changes the text the
        // plug-in receives.
        node->m_Params.SetLabel(2, CString(c.text));
        ASSERT_EQ(node->Process(&input), 1);
        const PluginParameter& record = m_control->seenAtProcess[2];
        EXPECT_EQ(strnlen(record.text, sizeof record.text), c.bytes);
        EXPECT_EQ(record.text[c.bytes], '\0');
        EXPECT_EQ(std::string(record.text), CString(c.text).ToUtf8().substr(0, c.bytes));
    }
}

TEST_F(GraphPluginTest, ProcessingInvertsBothLayoutsInputs)
{
    const auto node = Attached();
    CQuickBitmap input;
    Fill(input, 4, 3, 9);
    ASSERT_EQ(node->Process(&input), 1);
    ASSERT_EQ(node->m_bmpOutput.GetWidth(), 4);
    for (int i = 0; i < 4 * 3 * 4; ++i)
    {
        // The test plug-in inverts colour bytes (255 - x) and leaves alpha, every fourth byte,
        // unchanged.
        const BYTE expected = i % 4 == 3 ? input.GetBits()[i] : static_cast<BYTE>(255 - input.GetBits()[i]);
        ASSERT_EQ(node->m_bmpOutput.GetBits()[i], expected) << i;
    }
    EXPECT_EQ(m_control->processSize[0], 4);
    EXPECT_EQ(m_control->processSize[1], 3);

    CQuickBitmap second;
    Fill(second, 4, 3, 50);
    ASSERT_EQ(node->ProcessTwo(&input, &second), 1);
    EXPECT_EQ(m_control->process2Calls, 1);
    const BYTE a = input.GetBits()[0], b = second.GetBits()[0];
    // In the two-input call the test plug-in writes the absolute difference. The first bytes are 9
    // and 50, so 41 is expected.
    EXPECT_EQ(node->m_bmpOutput.GetBits()[0], a > b ? a - b : b - a);
}

TEST_F(GraphPluginTest, ProcessingFailuresFollowTheTemplate)
{
    const auto node = Attached();
    CQuickBitmap empty, image;
    Fill(image, 2, 2, 0);
    // A null input is reported as "Serious Error" and an empty image as "No Valid Input". The
    // plug-in is called in neither case.
    EXPECT_EQ(node->Process(nullptr), 0);
    EXPECT_EQ(node->m_strError, CString(u"Serious Error"));
    EXPECT_EQ(node->Process(&empty), 0);
    EXPECT_EQ(node->m_strError, CString(u"No Valid Input"));
    EXPECT_EQ(node->ProcessTwo(&image, nullptr), 0);
    EXPECT_EQ(node->m_strError, CString(u"Serious Error"));
    EXPECT_EQ(node->ProcessTwo(&image, &empty), 0);
    EXPECT_EQ(node->m_strError, CString(u"No Valid Input"));
    EXPECT_EQ(m_control->processCalls + m_control->process2Calls, 0);
}

TEST_F(GraphPluginTest, APluginThatThrowsIsReportedAndNotCalledAgain)
{
    const auto node = Attached();
    // After the plug-in throws, the object reports "Plugin Error" and drops the plug-in. Later
    // runs then pass the input through with a red face, while the name it got from the plug-in
    // stays.
    m_control->throwInProcess = 1;
    CQuickBitmap input;
    Fill(input, 2, 2, 0);
    EXPECT_EQ(node->Process(&input), 0);
    EXPECT_EQ(node->m_strError, CString(u"Plugin Error"));
    EXPECT_FALSE(node->HasPlugin());
    // From then on the object is one without its plug-in.
    EXPECT_EQ(node->Process(&input), 1);
    EXPECT_EQ(m_control->processCalls, 1);
    EXPECT_GT(CountColor(DrawnPixels(*node), kErrorRed), 0);
    EXPECT_EQ(node->m_strName, CString(u"Invert (Plug-In)"));
}

TEST_F(GraphPluginTest, DrawModesDecideWhoDrawsTheBox)
{
    const struct
    {
        int mode;
        bool pluginDraws;
        bool anythingDrawn;
    } cases[] = {{DRAW_AUTOMATICALLY, false, true},
                 {DRAW_SIMPLE_A, true, true},
                 {DRAW_SIMPLE_B, true, true},
                 {DRAW_SOCKETSONLY, true, true},
                 {7, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_control->drawMode = c.mode;
        const auto node = Attached();
        node->m_nX = 20;
        node->m_nY = 30;
        const int before = m_control->drawCalls;
        const gf::Pixels px = DrawnPixels(*node, node->m_nID);
        EXPECT_EQ(m_control->drawCalls - before, c.pluginDraws ? 1 : 0);
        // The plug-in draws through the program's own drawing functions.
        EXPECT_EQ(CountColor(px, kPluginGreen) == 64, c.pluginDraws);
        EXPECT_EQ(CountColor(px, 0xFFFFFF) < 200 * 200, c.anythingDrawn);
        if (c.pluginDraws)
        {
            // The plug-in gets the box position (20, 30), its size 60 x 50, and 1 because the
            // selected id passed in is the object's own.
            const int expected[] = {20, 30, 60, 50, 1};
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(m_control->drawArgs[i], expected[i]) << i;
        }
        EXPECT_EQ(node->m_strName, CString(u"Invert (Plug-In)"));
    }
}

TEST_F(GraphPluginTest, SizeBroadcastReachesAPluginThatAsks)
{
    m_control->flags = FLAG_NEEDSIZEDATA;
    const auto node = Attached();
    // A call with a zero first argument returns 0 and never reaches the plug-in; a complete call
    // passes on all nine values as they were given.
    EXPECT_EQ(node->OnSizeInfo(0, 10, 10, 10, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(m_control->sizeCalls, 0);
    EXPECT_EQ(node->OnSizeInfo(320, 240, 640, 480, 0.25, 0.5, 0.75, 1, 0.5), 1);
    ASSERT_EQ(m_control->sizeCalls, 1);
    const double expected[9] = {320, 240, 640, 480, 0.25, 0.5, 0.75, 1, 0.5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m_control->sizeArgs[i], expected[i]) << i;

    // Without FLAG_NEEDSIZEDATA the call still returns 1, but the plug-in's counter stays at 1.
    m_control->flags = 0;
    const auto other = Attached();
    EXPECT_EQ(other->OnSizeInfo(320, 240, 640, 480, 0, 0, 1, 1, 1), 1);
    EXPECT_EQ(m_control->sizeCalls, 1);
}

TEST_F(GraphPluginTest, ParameterChangesGoOnlyToHelpers)
{
    const auto plain = Attached();
    // Only a plug-in flagged as a helper hears of parameter changes. Its answer (7 from the test
    // plug-in) is returned, and the changed index is passed to it.
    EXPECT_EQ(plain->OnParamChanged(2), 0);
    EXPECT_EQ(m_control->changedCalls, 0);
    m_control->flags = FLAG_HELPER;
    const auto helper = Attached();
    EXPECT_EQ(helper->OnParamChanged(2), 7);
    EXPECT_EQ(m_control->changedIndex, 2);
}

TEST_F(GraphPluginTest, PushButtonsGoToThePlugin)
{
    const auto node = Attached();
    m_control->mouseResult = 3;
    // The plug-in's answer to a button comes back unchanged. With no plug-in, OnButton returns 1.
    EXPECT_EQ(node->OnButton(2, 4), 3);
    EXPECT_EQ(m_control->buttonArgs[0], 2);
    EXPECT_EQ(m_control->buttonArgs[1], 4);
    CGraphPlugin without;
    EXPECT_EQ(without.OnButton(0, 1), 1);
}

TEST_F(GraphPluginTest, ImageFileModeProcessesTheMainImageFileAndKeepsTheShownRegion)
{
    // A 16 x 12 file of four uniform quarters; the upper left one is (10, 20, 30).
    CISImageEx file;
    ASSERT_EQ(file.Create(16, 12, 24), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
        {
            BYTE* p = file.GetBits() + y * file.GetRowBytes() + x * 3;
            const bool left = x < 8, top = y < 6;
            // The file's first three bytes per pixel hold 10, 20, 30 in the upper-left quarter.
            // The output expectation below bears out that they are read as R, G, B.
            p[0] = left && top ? 10 : 200;
            p[1] = left && top ? 20 : left ? 100 : 150;
            p[2] = left && top ? 30 : top ? 60 : 90;
        }
    const CString path = CString::FromUtf8(m_sandbox.Dir().Utf8("main.png"));
    ASSERT_EQ(file.Save(path, IMAGEFILE_PNG), 0);

    m_control->flags = FLAG_MAINIMAGEFILE;
    CGraphMaster flow;
    flow.m_strMainImagePath = path;
    const auto node = Attached();
    node->m_pMaster = &flow;
    // The returned handle is wider than 32 bits, and the window record's type is expected to hold
    // only 0xABCD from it.
    CGraphPlugin::SetMainWindowLookup([]() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000ABCDull)); });
    // Reports a 5 x 3 view onto the 16 x 12 file at offset (0, 0). The plug-in processes the whole
    // file, and the output keeps just the shown 5 x 3 region.
    ASSERT_EQ(node->OnSizeInfo(5, 3, 16, 12, 0, 0, 0.5, 0.5, 0.3125), 1);
    CQuickBitmap input;
    Fill(input, 5, 3, 0);
    ASSERT_EQ(node->Process(&input), 1);
    // Clears the static lookup and detaches the master before `flow` goes out of scope, so no
    // later test reaches a dead flow or a stale hook.
    CGraphPlugin::SetMainWindowLookup(nullptr);
    node->m_pMaster = nullptr;

    EXPECT_EQ(m_control->processSize[0], 16) << "the plug-in gets the whole file";
    EXPECT_EQ(m_control->processSize[1], 12);
    EXPECT_STREQ(m_control->seenAtProcess[PLUGIN_WINDOW_RECORD].text, "window");
    EXPECT_EQ(m_control->seenAtProcess[PLUGIN_WINDOW_RECORD].type, 0xABCD);
    ASSERT_EQ(node->m_bmpOutput.GetWidth(), 5);
    ASSERT_EQ(node->m_bmpOutput.GetHeight(), 3);
    // The inverted upper left quarter, as B, G, R, A.
    for (int i = 0; i < 5 * 3; ++i)
    {
        const BYTE* p = node->m_bmpOutput.GetBits() + i * 4;
        // Inverting the quarter (10, 20, 30) gives (245, 235, 225) as R, G, B, which is stored B,
        // G, R, A as 225, 235, 245, 255.
        ASSERT_TRUE(p[0] == 225 && p[1] == 235 && p[2] == 245 && p[3] == 255)
            << "pixel " << i << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
    }
}

TEST_F(GraphPluginTest, ImageFileModeWithoutAMainImageFilePassesTheInput)
{
    m_control->flags = FLAG_MAINIMAGEFILE;
    const auto node = Attached();
    CGraphMaster flow;
    node->m_pMaster = &flow;
    CQuickBitmap input;
    Fill(input, 3, 3, 5);
    ASSERT_EQ(node->Process(&input), 1);
    node->m_pMaster = nullptr;
    // With no main image path set, the input is copied through and the plug-in is never called.
    EXPECT_EQ(std::memcmp(node->m_bmpOutput.GetBits(), input.GetBits(), 3 * 3 * 4), 0);
    EXPECT_EQ(m_control->processCalls, 0);
}

// --- Flows that hold plug-in objects ---

class PluginFlowTest : public GraphPluginTest
{
protected:
    void SetUp() override
    {
        GraphPluginTest::SetUp();
        // The manager is scanned and installed process-wide so that loading a flow can find the
        // library. TearDown clears it again, because the manager is a member that dies with the
        // fixture.
        m_manager.ScanPlugins();
        CPluginManager::Install(&m_manager);
    }
    void TearDown() override { CPluginManager::Install(nullptr); }

    // A flow holding the attached test plug-in with its parameters moved.
    std::vector<BYTE> SavedFlow(int& id)
    {
        // Builds the flow, sets the node's values, and stores it before `flow` is destroyed. The
        // node's id is handed back through `id` so tests can find it after reloading.
        CGraphMaster flow;
        CGraphPlugin* node = static_cast<CGraphPlugin*>(flow.CreateNode(NODE_PLUGIN, 1));
        node->AttachPlugin(m_path);
        EXPECT_TRUE(node->HasPlugin());
        flow.AddNode(node);
        node->SetParamValue(0, 30);
        node->SetParamValue(1, 0);
        node->m_Params.SetLabel(2, u"hello");
        id = node->m_nID;
        return StoreBody(flow);
    }

    CPluginManager m_manager;
};

TEST_F(PluginFlowTest, AReloadedFlowFindsItsPluginAndKeepsValuesWhoseTypeStayed)
{
    int id = 0;
    const std::vector<BYTE> bytes = SavedFlow(id);
    const struct
    {
        int retype;
        double keepAlpha;
    } cases[] = {{0, 0}, {1, 0.5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.retype);
        // With retypeChecked set, the reloaded record 1 holds 0.5 instead of the saved 0. Record 0
        // and the text label come back as they were saved.
        m_control->retypeChecked = c.retype;
        CGraphMaster flow;
        LoadBody(flow, bytes);
        auto* node = dynamic_cast<CGraphPlugin*>(flow.FindNode(id));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->HasPlugin());
        EXPECT_EQ(node->GetParamValue(0), 30);
        EXPECT_EQ(node->GetParamValue(1), c.keepAlpha) << "a value is restored only where the type agrees";
        EXPECT_EQ(node->GetParamLabel(2), CString(u"hello"));
    }
}

TEST_F(PluginFlowTest, WithoutItsLibraryAnObjectPassesTheInputAndKeepsWhatItWasSavedWith)
{
    int id = 0;
    const std::vector<BYTE> bytes = SavedFlow(id);
    const struct
    {
        const char* name;
        bool removeLibrary;
        bool createNull;
    } cases[] = {{"library removed", true, false}, {"no object made", false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two ways to lose the plug-in: the library file renamed away and rescanned, or the
        // plug-in making no object. Either way the object passes its input, shows red, and stores
        // the same bytes it was loaded from.
        m_control->createNull = c.createNull ? 1 : 0;
        const std::string moved = m_path.ToUtf8() + ".away";
        if (c.removeLibrary)
        {
            std::filesystem::rename(m_path.ToUtf8(), moved);
            m_manager.ScanPlugins();
        }
        CGraphMaster flow;
        LoadBody(flow, bytes);
        auto* node = dynamic_cast<CGraphPlugin*>(flow.FindNode(id));
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->HasPlugin());

        CQuickBitmap input;
        Fill(input, 3, 2, 17);
        ASSERT_EQ(node->Process(&input), 1);
        EXPECT_EQ(std::memcmp(node->m_bmpOutput.GetBits(), input.GetBits(), 3 * 2 * 4), 0);
        EXPECT_GT(CountColor(DrawnPixels(*node), kErrorRed), 0) << "the face shows the error";
        EXPECT_EQ(node->m_strName, CString(u"Invert (Plug-In)"));
        EXPECT_EQ(node->m_strKeyword, CString(u"MyFilter"));
        EXPECT_EQ(StoreBody(flow), bytes) << "saved again as it was loaded";

        // Puts the library back and rescans, and clears createNull, so the next case and later
        // tests find the library again.
        if (c.removeLibrary)
        {
            std::filesystem::rename(moved, m_path.ToUtf8());
            m_manager.ScanPlugins();
        }
        m_control->createNull = 0;
    }
}

TEST_F(PluginFlowTest, PassesTheObjectHarnessWithThePluginAttached)
{
    // The maker lambda captures nothing, so the path reaches it through a static. The previous
    // maker is restored after the harness has run.
    static CString s_path;
    s_path = m_path;
    const NodeMaker old = SetNodeClass(NODE_PLUGIN, []() -> CGraphNode* {
        auto* node = new CGraphPlugin;
        node->AttachPlugin(s_path);
        return node;
    });
    const ObjectEntry entry = {.type = NODE_PLUGIN,
                               .name = u"Invert (Plug-In)",
                               .description = u"Turns every colour into its opposite.",
                               .keyword = u"MyFilter",
                               .category = CATEGORY_BUILDINGBLOCK,
                               .width = 60,
                               .height = 50,
                               .box = RGB(40, 90, 160),
                               .text = RGB(220, 220, 220),
                               .flags = kKeepOutput,
                               .rows = {{u"Amount", TYPE_SLIDER, 100, 0, 100, 0},
                                        {u"Keep Alpha", TYPE_CHECKBOX, 1, 0, 1, 0},
                                        {u"caption", TYPE_EDIT, 0, 0, 0, 0}},
                               .isClass = IsA<CGraphPlugin>};
    CheckObjects(std::span(&entry, 1));
    SetNodeClass(NODE_PLUGIN, old);
    EXPECT_GT(m_control->processCalls, 0);
}

TEST_F(GraphPluginTest, LibrariesLoadedOneAfterAnotherStayApart)
{
    // Each load opens the file anew, and descriptor numbers come back.
    const CString probe = m_sandbox.InstallAllowed("layoutprobe.so", "probe.so");
    const auto first = Attached();
    CGraphPlugin second;
    second.AttachPlugin(probe);
    ASSERT_TRUE(second.HasPlugin());
    EXPECT_EQ(first->m_strKeyword, CString(u"MyFilter"));
    EXPECT_EQ(second.m_strKeyword, CString(u"LayoutProbe"));
    CGraphPlugin third;
    third.AttachPlugin(m_path);
    EXPECT_EQ(third.m_strKeyword, CString(u"MyFilter"));
}

TEST_F(PluginFlowTest, TheUiThreadAndTheWorkerTakeTurnsOnThePlugin)
{
    // Mouse and buttons rewrite and hand over the table on this thread while the
    // flow's worker does the same for processing.
    m_control->flags = FLAG_NEEDMOUSE;
    CGraphMaster flow;
    SetTestMainImage(flow, 48, 32);
    auto* node = static_cast<CGraphPlugin*>(flow.CreateNode(NODE_PLUGIN, 1));
    node->AttachPlugin(m_path);
    ASSERT_TRUE(node->HasPlugin());
    flow.AddNode(node);
    // Wires main image to plug-in to output, so the preview run goes through the plug-in.
    node->m_nInput1 = flow.m_nMainImageID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    flow.RunPreview(nullptr);
    int clicks = 0;
    // While the worker runs, this thread keeps calling the plug-in through mouse and button. Every
    // call must arrive, and processing must still run exactly once and end with status OK.
    while (flow.m_hThread.load())
    {
        node->OnMouseDown(CPoint(node->m_nX + 5, node->m_nY + 5));
        node->OnMouseMove(CPoint(node->m_nX + 6, node->m_nY + 5));
        node->OnButton(2, 1);
        ++clicks;
        WaitForThreadEnd(&flow.m_hThread, 1);
    }
    EXPECT_EQ(m_control->mouseDownCalls, clicks);
    EXPECT_EQ(m_control->buttonCalls, clicks);
    EXPECT_EQ(m_control->processCalls, 1);
    EXPECT_TRUE(node->m_bOutputValid);
    EXPECT_EQ(node->m_nStatus, STATUS_OK);
}

namespace
{
// Holds the test plug-in inside Process until the test lets it go (or a generous limit
// passes, which the test then reports).
struct ProcessGate
{
    // `entered` tells the test that the plug-in is inside Process; `release` lets it go on.
    // Waiting at most 30 seconds keeps a hang from stopping the run.
    std::binary_semaphore entered{0};
    std::binary_semaphore release{0};
    std::atomic<bool> releasedInTime{false};
    static void Hold(void* arg)
    {
        auto* gate = static_cast<ProcessGate*>(arg);
        gate->entered.release();
        gate->releasedInTime = gate->release.try_acquire_for(std::chrono::seconds(30));
    }
};
} // namespace

// Under ThreadSanitizer as well: a repaint and size news while the plug-in processes.
TEST_F(GraphPluginTest, RepaintsAndSizeNewsDoNotWaitForASlowProcessingCall)
{
    m_control->flags = FLAG_NEEDSIZEDATA;
    m_control->drawMode = DRAW_SIMPLE_A;
    const auto node = Attached();
    node->m_nX = 20;
    node->m_nY = 30;
    EXPECT_EQ(CountColor(DrawnPixels(*node), kPluginGreen), 64);
    ASSERT_EQ(m_control->drawCalls, 1);

    ProcessGate gate;
    m_control->onProcessArg = &gate;
    m_control->onProcess = &ProcessGate::Hold;
    CQuickBitmap input;
    Fill(input, 4, 4, 0);
    int result = -1;
    // `result` is written on the worker and read only after join, which orders the two accesses.
    std::thread worker([&] { result = node->Process(&input); });
    // Waits until the plug-in is really inside Process before drawing and sending size news.
    gate.entered.acquire();
    // The plug-in is busy: the box is drawn at once, without the plug-in's own picture,
    // and the size news waits for the plug-in instead of the other way round.
    const gf::Pixels busy = DrawnPixels(*node);
    EXPECT_EQ(m_control->drawCalls, 1) << "the plug-in was called during its processing";
    EXPECT_EQ(CountColor(busy, kPluginGreen), 0);
    EXPECT_LT(CountColor(busy, 0xFFFFFF), 200 * 200 - 60 * 40) << "the box is drawn";
    // The size call returns 1 at once, yet the plug-in sees it only after processing ends.
    EXPECT_EQ(node->OnSizeInfo(320, 240, 640, 480, 0.25, 0.5, 0.75, 1, 0.5), 1);
    EXPECT_EQ(m_control->sizeCalls, 0);
    gate.release.release();
    worker.join();
    // Clears the hook before `gate` goes out of scope, so later processing does not call Hold on a
    // destroyed gate.
    m_control->onProcess = nullptr;
    EXPECT_TRUE(gate.releasedInTime.load()) << "drawing or the size news waited for the processing call";
    EXPECT_EQ(result, 1);
    ASSERT_EQ(m_control->sizeCalls, 1) << "the size news reaches the plug-in once it is free";
    const double expected[9] = {320, 240, 640, 480, 0.25, 0.5, 0.75, 1, 0.5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m_control->sizeArgs[i], expected[i]) << i;
    // Free again, the plug-in draws its own picture.
    EXPECT_EQ(CountColor(DrawnPixels(*node), kPluginGreen), 64);
    EXPECT_EQ(m_control->drawCalls, 2);
}

TEST_F(GraphPluginTest, ALibraryThatDoesNotLoadSaysWhyAtEveryRun)
{
    const struct
    {
        bool garbage;
        bool allowed;
        const char* words;
    } cases[] = {{true, true, "invalid ELF header"}, {false, false, "was not allowed"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words);
        CString path;
        if (c.garbage)
        {
            const std::string file = m_sandbox.PluginFolderUtf8() + "/broken.so";
            std::ofstream(file, std::ios::binary) << std::string(256, 'x');
            ::chmod(file.c_str(), 0644);
            path = CString::FromUtf8(file);
        }
        else
            path = m_sandbox.Install("testplugin.so", "refused.so");
        // Inspect takes the file's stamp, and consent is recorded against that stamp before
        // attaching.
        CPluginLibrary::Stamp stamp;
        ASSERT_TRUE(CPluginLibrary::Inspect(path, &stamp));
        CPluginLibrary::SetConsent(path, stamp, c.allowed);
        CGraphPlugin node;
        node.AttachPlugin(path);
        EXPECT_FALSE(node.HasPlugin());
        const std::string error = node.m_strError.ToUtf8();
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        // A run starts with the error cleared; the object puts the reason back.
        node.m_strError.Empty();
        CQuickBitmap input;
        Fill(input, 2, 2, 0);
        // Processing still succeeds by passing the input, and it writes the same load error back
        // into m_strError.
        EXPECT_EQ(node.Process(&input), 1);
        EXPECT_EQ(node.m_strError.ToUtf8(), error);
    }
}

TEST_F(GraphPluginTest, APluginThatFailsWhileBeingSetUpStaysFailed)
{
    m_control->createNull = 1;
    CGraphPlugin node;
    node.AttachPlugin(m_path);
    EXPECT_FALSE(node.HasPlugin());
    // When the plug-in makes no object, the failure flag is set, the error says so, and the face
    // is drawn in red.
    EXPECT_EQ(node.m_bPluginFailed.load(), 1);
    EXPECT_NE(node.m_strError.ToUtf8().find("made no object"), std::string::npos) << node.m_strError.ToUtf8();
    EXPECT_GT(CountColor(DrawnPixels(node), kErrorRed), 0);
}
