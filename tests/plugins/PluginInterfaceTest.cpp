// The binary contract: the parameter record's layout, and the order of the
// plug-in object's operations as a plug-in written in C lays them out.
#include "PluginTestSupport.h"
#include "plugins/GraphPlugin.h"
#include "plugins/PluginInterface.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <string>

// The record is 256 bytes of text, then four 8-byte doubles at 256, 264, 272 and 280, an int type
// at 288 and a reserved int at 292, 296 bytes in all. A plug-in built on its own must see these
// same offsets, so any change to the members or their packing fails here at compile time.
static_assert(sizeof(PluginParameter) == 296);
static_assert(offsetof(PluginParameter, text) == 0);
static_assert(offsetof(PluginParameter, value) == 256);
static_assert(offsetof(PluginParameter, min) == 264);
static_assert(offsetof(PluginParameter, max) == 272);
static_assert(offsetof(PluginParameter, special) == 280);
static_assert(offsetof(PluginParameter, type) == 288);
static_assert(offsetof(PluginParameter, reserved) == 292);
// 8880 / 296 = 30, so the table passed to the operations holds 30 records with no gap between
// them.
static_assert(sizeof(PluginParameter[PLUGIN_PARAMETER_COUNT]) == 8880);
// The plug-in names of the shared constants are the program's.
static_assert(int(MR_POSITIONBALLFLAT) == int(ZV_POSITIONBALLFLAT) && int(MR_POSITIONCLOSED) == int(ZV_POSITIONCLOSED));
// The category values 0 and 1 that the manager test expects rest on these numbers.
static_assert(CATEGORY_EFFECT == 0 && CATEGORY_BUILDING_BLOCK == 1 && CATEGORY_UIELEMENT == 2);

namespace
{
class LayoutProbe : public testing::Test
{
protected:
    // Opens the built probe directly, with no sandbox or consent, and resolves its two log helpers
    // and both exports. A failed ASSERT here ends the test before its body runs, so a null pointer
    // is never called. The log is reset last, so each test starts from an empty log.
    void SetUp() override
    {
        m_library = ::dlopen(GF_TEST_PLUGINS "/layoutprobe.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << ::dlerror();
        m_log = reinterpret_cast<const char* (*)()>(::dlsym(m_library, "LayoutProbe_Log"));
        m_reset = reinterpret_cast<void (*)()>(::dlsym(m_library, "LayoutProbe_Reset"));
        m_create = reinterpret_cast<PluginCreateExport>(::dlsym(m_library, "Create_Plugin"));
        m_release = reinterpret_cast<PluginReleaseExport>(::dlsym(m_library, "Release_Plugin"));
        ASSERT_TRUE(m_log && m_reset && m_create && m_release);
        m_reset();
    }
    void TearDown() override
    {
        // SetUp may have failed before the library was opened.
        if (m_library)
            ::dlclose(m_library);
    }

    void* m_library = nullptr;
    const char* (*m_log)() = nullptr;
    void (*m_reset)() = nullptr;
    PluginCreateExport m_create = nullptr;
    PluginReleaseExport m_release = nullptr;
};
} // namespace

TEST_F(LayoutProbe, EachOperationReachesTheFunctionInItsSlot)
{
    // Going by the expected string, each probe function logs its slot number and then the
    // arguments it received. A slot out of place in CPluginObject would put a wrong number or
    // wrong arguments at that point of the log.
    CPluginObject* object = m_create();
    ASSERT_NE(object, nullptr);
    PluginParameter table[PLUGIN_PARAMETER_COUNT] = {};
    std::strcpy(table[0].text, "rec0");
    // Only the first bytes differ (11, 22 and 33), so the Process entries "11 22" and "11 22 33"
    // show which buffer arrived in which argument.
    unsigned char a[4] = {11, 0, 0, 0}, b[4] = {22, 0, 0, 0}, c[4] = {33, 0, 0, 0};
    // A made-up handle value. The Draw entry must show it as 0x1234, which proves the handle
    // passes through unchanged.
    HDC dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x1234));

    EXPECT_STREQ(object->GetTitle(), "Probe");
    EXPECT_STREQ(object->GetDescription(), "Layout probe");
    EXPECT_EQ(object->GetInputs(), 1);
    EXPECT_EQ(object->GetOutputs(), 1);
    EXPECT_EQ(object->GetColor(), 0x112233u);
    EXPECT_EQ(object->GetTextColor(), 0x445566u);
    EXPECT_EQ(object->GetWidth(), 77);
    EXPECT_EQ(object->GetFlags(), 0);
    EXPECT_EQ(object->InitParameters(table), 0);
    EXPECT_EQ(object->GetDrawMode(), DRAW_SOCKETSONLY);
    object->Draw(dc, 1, 2, 3, 4, 1.5f, 1, table);
    // Each return value equals the slot number, so a call that lands in another slot also fails
    // here, not only in the log.
    EXPECT_EQ(object->ParameterChanged(table, 5), 12);
    object->SetSizeData(640, 480, 1280, 960, 0.25, 0.5, 0.75, 1.0, 0.5);
    object->Process(a, b, 1, 1, table);
    object->Process2(a, b, c, 1, 1, table);
    EXPECT_EQ(object->MouseDown(6, 7, 8, 9, table), 16);
    EXPECT_EQ(object->MouseMove(10, 11, 12, 13, table), 17);
    EXPECT_EQ(object->MouseUp(14, 15, 16, 17, table), 18);
    EXPECT_EQ(object->PushButton(3, 2, table), 19);
    m_release(object);

    // The entries print rec0, the text of the table's first record, for every operation that takes
    // the table. Doubles are logged with two decimals, hence 1.50 for 1.5f.
    EXPECT_EQ(std::string(m_log()), "create;1;2;3;4;5;6;7;8;9 rec0;10;11 0x1234 1 2 3 4 1.50 1 rec0;12 rec0 5;"
                                    "13 640 480 1280 960 0.25 0.50 0.75 1.00 0.50;14 11 22 1 1 rec0;"
                                    "15 11 22 33 1 1 rec0;16 6 7 8 9 rec0;17 10 11 12 13 rec0;"
                                    "18 14 15 16 17 rec0;19 3 2 rec0;");
}

TEST_F(LayoutProbe, AttachingAsksInTheContractsOrderOnce)
{
    PluginSandbox sandbox;
    // InstallAllowed stores the user's consent for the copy's current stamp in the sandbox
    // profile, so attaching can load it.
    const CString path = sandbox.InstallAllowed("layoutprobe.so", "probe.so");
    // The copy is another file: its own log, reached through a handle of its own.
    void* copy = ::dlopen(path.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(copy, nullptr);
    const auto log = reinterpret_cast<const char* (*)()>(::dlsym(copy, "LayoutProbe_Log"));
    {
        CGraphPlugin node;
        node.AttachPlugin(path);
        ASSERT_TRUE(node.HasPlugin());
        // Attaching asks for the title, the description, the flags, the inputs, the outputs, both
        // colours and the width. It then calls InitParameters on a table whose first record has
        // empty text. No call is repeated.
        EXPECT_EQ(std::string(log()), "create;1;2;8;3;4;5;6;7;9 empty;");
        // The node's name is the plug-in's title with " (Plug-In)" appended.
        EXPECT_EQ(node.m_strName, CString(u"Probe (Plug-In)"));
        EXPECT_EQ(node.m_strKeyword, CString(u"LayoutProbe"));
        EXPECT_EQ(node.m_nWidth, 77);
        EXPECT_EQ(node.m_clrBox, 0x112233u);
        EXPECT_EQ(node.m_clrText, 0x445566u);
        EXPECT_EQ(node.m_nInputs, 1);
    }
    ::dlclose(copy);
}

TEST(IncompleteLibrary, IsNeverAskedForAnObject)
{
    // It exports Create_Plugin but not Release_Plugin.
    PluginSandbox sandbox;
    const CString path = sandbox.InstallAllowed("incompleteprobe.so", "incomplete.so");
    void* copy = ::dlopen(path.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(copy, nullptr);
    const auto log = reinterpret_cast<const char* (*)()>(::dlsym(copy, "LayoutProbe_Log"));
    {
        CGraphPlugin node;
        node.AttachPlugin(path);
        EXPECT_FALSE(node.HasPlugin());
        // An empty log shows Create_Plugin was never called: the missing Release_Plugin is found
        // before any object is made.
        EXPECT_EQ(std::string(log()), "");
        // Without a plug-in the node keeps its default name.
        EXPECT_EQ(node.m_strName, CString(u"Plugin"));
        CQuickBitmap input;
        input.Create(2, 2);
        EXPECT_EQ(node.Process(&input), 1) << "the input passes through";
    }
    ::dlclose(copy);
}
