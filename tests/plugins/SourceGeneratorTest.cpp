// The source generator: names, numbers, blocks and escapes of the generated
// plug-in source, and the in-tree template compiled into a working plug-in.
#include "PluginTestSupport.h"
#include "PrintCString.h"
#include "plugins/PluginManager.h"
#include "plugins/SourceGenerator.h"

#include "flow/GraphConstants.h"
#include "platform/files/Profile.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

using namespace gf::codegen;

namespace
{
// Builds a description from rows alone, leaving every other setting at its default.
CSourceDescription WithRows(std::initializer_list<CSourceRow> rows)
{
    CSourceDescription d;
    d.rows = rows;
    return d;
}

bool Contains(const CString& text, const CString& part)
{
    return text.Find(part) >= 0;
}

// Counts non-overlapping matches, since each search resumes just past the previous match: "aaaa"
// holds "aa" twice.
int Count(const CString& text, const CString& part)
{
    int n = 0;
    for (int at = text.Find(part); at >= 0; at = text.Find(part, at + part.GetLength()))
        ++n;
    return n;
}
} // namespace

TEST(SourceGenerator, SanitizesIdentifiers)
{
    // Spaces become underscores and every character other than an ASCII letter, a digit or an
    // underscore is dropped. Runs of underscores are shortened in a single pass, and leading and
    // trailing underscores go. The result may be empty, as for "-".
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"Slider 1", u"Slider_1"},
        {u"Item One|Item Two|It", u"Item_OneItem_TwoIt"},
        {u"a #%;/\\\"'><.?:,&*@|[]()-+=b", u"a_b"},
        {u"a___b", u"a__b"}, // one pass: three become two
        {u"__x__", u"x"},
        {u"-", u""},
        {u"x{y}; system(\"rm\")", u"xy_systemrm"}, // nothing that is not an identifier survives
        {u"caf\u00e9", u"caf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SanitizeIdentifier(c.in), CString(c.out)) << CString(c.in).ToUtf8();
}

TEST(SourceGenerator, NamesRowsAfterTheirLabelsOrVariables)
{
    CSourceDescription d = WithRows({{TYPE_SLIDER, u"Slider 1"},
                                     {TYPE_CHECKBOX, u"Keep"},
                                     {TYPE_ONEOFMANY, u"Item One|Item Two|Item Three", 0, 0, 2}});
    // A row with no variable name takes its label: upper-cased, prefixed PARAM_ and suffixed _NR
    // plus its index. The long label is cut, to ITEM_ONEITEM in the define but to
    // Item_OneItem_TwoIt in the list name.
    EXPECT_EQ(DefineName(d, 0), CString(u"PARAM_SLIDER_1_NR0"));
    EXPECT_EQ(ListName(d, 0), CString(u"Slider_1"));
    EXPECT_EQ(DefineName(d, 2), CString(u"PARAM_ITEM_ONEITEM_NR2"));
    EXPECT_EQ(ListName(d, 2), CString(u"Item_OneItem_TwoIt"));
    // A variable name replaces the label and drops the _NR suffix. One that sanitizes to nothing
    // leaves a bare PARAM.
    d.variableNames[1] = u"-";
    EXPECT_EQ(DefineName(d, 1), CString(u"PARAM"));
    d.variableNames[1] = u"keepAlpha";
    EXPECT_EQ(DefineName(d, 1), CString(u"PARAM_KEEPALPHA"));
    EXPECT_EQ(ListName(d, 1), CString(u"keepAlpha"));

    // Three tokens, separated by |, so the checks see only what each token expands to. Generated
    // lines are indented by two tabs and end in CRLF.
    const CString source = GeneratePluginSource(d, u"##LISTDEFINES##|##LISTPARAMETERS##|##PARAMETERS##");
    EXPECT_TRUE(Contains(source, u"\t\tdouble dSlider_1 = GetValue(PARAM_SLIDER_1_NR0);\r\n"));
    EXPECT_TRUE(Contains(source, u"\t\tBOOL bkeepAlpha = GetBOOLValue(PARAM_KEEPALPHA);\r\n"));
    EXPECT_TRUE(Contains(source, u"\t\tint nItem_OneItem_TwoIt = (int)GetValue(PARAM_ITEM_ONEITEM_NR2);\r\n"));
    // Each define is followed by a tab and its row index: 0 for the slider, 1 for keepAlpha.
    EXPECT_TRUE(Contains(source, u"#define PARAM_SLIDER_1_NR0\t0\r\n#define PARAM_KEEPALPHA\t1\r\n"));
    EXPECT_TRUE(Contains(source, u"\t\tAddParameter( PARAM_ITEM_ONEITEM_NR2 ,\"Item One|Item Two|Item Three\", 0, 0, "
                                 u"2, TYPE_ONEOFMANY, 0);\r\n"));
}

TEST(SourceGenerator, FormatsNumbersByType)
{
    const struct
    {
        double value;
        int type;
        const char16_t* text;
    } cases[] = {
        {100, TYPE_SLIDER, u"100.0"},         {0.25, TYPE_SLIDER, u"0.250"},
        {-1.5, TYPE_LOGSLIDER, u"-1.500"},    {3, TYPE_GAMMASLIDER, u"3.0"},
        {7, TYPE_INTEGER, u"7"},              {7.9, TYPE_CHECKBOX, u"7"},
        {0x969387, TYPE_COLOR, u"RGB(135,147,150)"}, {1e12, TYPE_INTEGER, u"2147483647"},
    };
    // Slider types print one decimal for whole values and three otherwise. Integer and checkbox
    // truncate, so 7.9 gives 7, and 1e12 is clamped to 2147483647. The colour 0x969387 splits into
    // red 0x87 = 135, green 0x93 = 147 and blue 0x96 = 150.
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.type), CString(c.text)) << c.value;
    EXPECT_EQ(TypeName(TYPE_CHECKBOXDISABLENEXTUNTIL), CString(u"TYPE_CHECKBOXDISABLENEXTUNTIL"));
    // A known type number prints as its constant's name, an unknown one as the bare number.
    EXPECT_EQ(TypeName(21), CString(u"MR_POSITIONBALLFLAT"));
    EXPECT_EQ(TypeName(40), CString(u"40"));
}

TEST(SourceGenerator, BindingShiftsTheDefinesAndSetsItsFlags)
{
    CSourceDescription d = WithRows({{TYPE_SLIDER, u"A"}, {TYPE_SLIDER, u"B"}});
    d.variableNames[0] = u"A";
    d.variableNames[1] = u"B";
    // Binding takes the first two parameter indices: defines start at 2, and each AddParameter
    // subtracts 2 again, so the records still fill the table from 0.
    d.binding = true;
    const CString source = GeneratePluginSource(d, u"##LISTDEFINES##|##PARAMETERS##|##FLAGS##|##NUMPARAMS##");
    EXPECT_TRUE(d.helper) << "binding switches the helper setting on";
    EXPECT_TRUE(Contains(source, u"#define PARAM_A\t2\r\n#define PARAM_B\t3\r\n"));
    EXPECT_TRUE(Contains(source, u"AddParameter( (PARAM_A-2) ,\"A\""));
    EXPECT_TRUE(Contains(source, u"AddParameter( (PARAM_B-2) ,\"B\""));
    // Three flag lines, in the order binding, helper, mouse. ##NUMPARAMS## still counts only the
    // two rows, which gives the trailing 2.
    EXPECT_EQ(Count(source, u"nFlag = nFlag | "), 3);
    EXPECT_TRUE(Contains(source, u"\t\tnFlag = nFlag | FLAG_BINDING;\r\n\t\tnFlag = nFlag | FLAG_HELPER;\r\n\t\tnFlag = "
                                 u"nFlag | FLAG_NEEDMOUSE;\r\n|2"));
}

TEST(SourceGenerator, KeepsOrRemovesBlocksAndEveryLoopEnds)
{
    const struct
    {
        const char16_t* text;
        bool keep;
        const char16_t* out;
    } cases[] = {
        {u"a##B##>>x<<##B##c", true, u"axc"},
        {u"a##B##>>x<<##B##c##B##>>y<<##B##d", false, u"acd"},
        {u"no markers here", false, u"no markers here"},
        {u"a<<##B##b##B##>>c<<##B##d", false, u"a<<##B##bd"}, // crossed: the early close stands
        {u"a##B##>>unclosed", false, u"a##B##>>unclosed"},
        {u"a<<##B##only", false, u"a<<##B##only"},
        {u"<<##B##<<##B##x", true, u"x"},
    };
    // The marker followed by >> opens a block, and << followed by the marker closes it. With keep,
    // the markers go and the content stays; without it, the whole block goes. Unmatched or crossed
    // markers stay as written, except that keep drops stray closing markers. Every case must end
    // rather than loop.
    for (const auto& c : cases)
    {
        CString text(c.text);
        ApplyBlock(text, u"##B##", c.keep);
        EXPECT_EQ(text, CString(c.out)) << CString(c.text).ToUtf8();
    }
}

TEST(SourceGenerator, TypedTextNeitherOpensBlocksNorNamesTokens)
{
    CSourceDescription d;
    // The title holds a block opening and a token, and both come out literally in the output. The
    // template's own binding block is removed, which leaves two spaces.
    d.title = u"##BINDING##>> ##FLAGS##";
    // Fast processing adds FLAG_UPDATE_IMMEDIATELY, and ##DRAWCODE## gives DRAW_AUTOMATICALLY for
    // this description.
    d.fastProcess = true;
    const CString source =
        GeneratePluginSource(d, u"T=\"##TITLE##\" ##BINDING##>>bound<<##BINDING## F=##FLAGS##|##DRAWCODE##");
    EXPECT_EQ(source, CString(u"T=\"##BINDING##>> ##FLAGS##\"  F=\t\tnFlag = nFlag | FLAG_UPDATE_IMMEDIATELY;\r\n"
                              u"|DRAW_AUTOMATICALLY"));
}

TEST(SourceGenerator, EscapesLiterals)
{
    EXPECT_EQ(EscapeLiteral(u"say \"hi\" \\ bye"), CString(u"say \\\"hi\\\" \\\\ bye"));
    // A newline becomes a \x escape followed by "", which closes that piece of the literal so the
    // next character, b, is not read as another hex digit.
    EXPECT_EQ(EscapeLiteral(u"a\nb"), CString(u"a\\x0a\"\"b"));
    // é is written as its two UTF-8 bytes, each escaped and closed off the same way.
    EXPECT_EQ(EscapeLiteral(u"\u00e9a"), CString(u"\\xc3\"\"\\xa9\"\"a")) << "a hex digit after the escape stays";
}

namespace
{
// Compiles one plug-in source into a library with the program's compiler.
bool CompilePlugin(const std::string& source, const std::string& library, std::string* log)
{
    // The compiler's standard error goes to this file, which is read back afterwards for the
    // failure message.
    const std::string logPath = library + ".log";
    std::vector<std::string> args = {GF_TEST_CXX, "-shared", "-fPIC", "-O0", "-std=c++17",
                                     "-I" + std::string(GF_PLUGIN_INCLUDE), source, "-o", library};
    // argv points into the strings held in args, which live until the function returns.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so GF_TEST_CXX runs as the path it names. If the start
    // fails, false is returned and the log is left untouched.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(logPath);
    log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Success needs a normal exit with status 0; a compiler ended by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

TEST(SourceGenerator, TheTemplateGivesAWorkingPluginWhateverTheTitle)
{
    PluginSandbox sandbox;
    // Three rows (a slider, a two-choice push button and a colour), so InitParameters must fill
    // three records.
    CSourceDescription d = WithRows({{TYPE_SLIDER, u"Amount", 50, 0, 100},
                                     {TYPE_PUSHBUTTON, u"Reset|Apply", 0, 0, 2},
                                     {TYPE_COLOR, u"Tint", 0x969387, 0, 16777215, 9868167}});
    d.className = u"Escaper";
    // Quotes, a backslash, a newline, the two-byte é and a following 1f, whose letters are hex
    // digits, must all come through the compiled strings unchanged.
    d.title = u"say \"hi\" \\ bye\n\u00e9t\u00e9 1f";
    // A comment close, a preprocessor line and a lone quote must remain text inside the generated
    // source.
    d.description = u"*/ #include <x> \"";
    d.category = 1;
    d.needSizeData = d.interactive = true;

    // Every block and token of the template is used; the variants compile too.
    for (const bool binding : {false, true})
    {
        d.binding = binding;
        CString templateText;
        ASSERT_TRUE(ReadTemplate(CSourceGenerator::TemplatePath(), templateText));
        const CString source = GeneratePluginSource(d, templateText);
        EXPECT_EQ(source.Find(u"##"), -1) << "no token or marker left";
        const std::string name = binding ? "escaper_bound" : "escaper";
        const std::string cpp = sandbox.Dir().Utf8((name + ".cpp").c_str());
        ASSERT_TRUE(CSourceGenerator::WriteSource(CString::FromUtf8(cpp), source));
        // Compiled straight into the Plugins folder so the scan finds it; answer true lets the
        // consent hook agree.
        const CString library = CString::FromUtf8(sandbox.PluginFolderUtf8() + "/" + name + ".so");
        std::string log;
        ASSERT_TRUE(CompilePlugin(cpp, library.ToUtf8(), &log)) << log;

        // Listed by the manager once the user agreed to load it.
        sandbox.answer = true;
        CPluginManager manager;
        manager.ScanPlugins();
        const CPluginInfo* info = nullptr;
        for (int i = 0; i < manager.GetCount(); ++i)
            if (manager.GetAt(i)->m_strPath == library)
                info = manager.GetAt(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_strName, d.title);
        // The id read from the library is escaper for the class Escaper.
        EXPECT_EQ(info->m_strID, CString(u"escaper"));
        EXPECT_EQ(info->m_nCategory, 1);

        void* handle = ::dlopen(library.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        auto create = reinterpret_cast<PluginCreateExport>(::dlsym(handle, "Create_Plugin"));
        auto release = reinterpret_cast<PluginReleaseExport>(::dlsym(handle, "Release_Plugin"));
        ASSERT_TRUE(create && release);
        CPluginObject* object = create();
        // Title and description come back from the compiled library equal to the typed text,
        // escapes undone by the compiler.
        EXPECT_EQ(CString::FromUtf8(object->GetTitle()), d.title);
        EXPECT_EQ(CString::FromUtf8(object->GetDescription()), d.description);
        // Binding adds FLAG_BINDING and FLAG_HELPER to the size-data and mouse flags that
        // needSizeData and interactive set.
        EXPECT_EQ(object->GetFlags(), binding ? (FLAG_BINDING | FLAG_HELPER | FLAG_NEEDSIZEDATA | FLAG_NEEDMOUSE)
                                              : (FLAG_NEEDSIZEDATA | FLAG_NEEDMOUSE));
        EXPECT_EQ(object->GetColor(), COLORREF(0x483D38));
        EXPECT_EQ(object->GetWidth(), 70);
        PluginParameter table[PLUGIN_PARAMETER_COUNT] = {};
        // Three records, and the colour row's value is the colour as a double.
        ASSERT_EQ(object->InitParameters(table), 3);
        EXPECT_STREQ(table[1].text, "Reset|Apply");
        EXPECT_EQ(table[2].value, double(0x969387));
        EXPECT_EQ(table[2].type, TYPE_COLOR);
        release(object);
        ::dlclose(handle);
    }
}

TEST(SourceGenerator, SavesWhereTheUserSaysOrSaysWhatIsMissing)
{
    PluginSandbox sandbox;
    std::vector<CString> messages;
    // Collects every message text and answers OK, so no box is shown.
    const MessageBoxHook old = SetMessageBoxHook([&](const CString& text, UINT) {
        messages.push_back(text);
        return IDOK;
    });
    int asked = 0;
    CString chosen;
    CString initialSeen, folderSeen;
    // Replaces the save dialog. It records the initial name and folder it is given, returns chosen
    // as the path, and reports a cancel while chosen is empty.
    CSourceGenerator::SetSavePrompt([&](const CString&, const CString&, const CString&, const CString& initial,
                                        const CString& folder, CString& path) {
        ++asked;
        initialSeen = initial;
        folderSeen = folder;
        path = chosen;
        return !chosen.IsEmpty();
    });
    CSourceDescription d;
    const CString dirPath = CString::FromUtf8(sandbox.Dir().Path());
    // The remembered output folder, which the prompt must receive as its starting folder.
    WriteProfileString(u"Document", u"outPathSrcPlug", dirPath);

    // No template: the message, no question, nothing written.
    EXPECT_FALSE(CSourceGenerator::GeneratePlugin(d, CString::FromUtf8(sandbox.Dir().Utf8("missing.cpp"))));
    ASSERT_EQ(messages.size(), 1u);
    // The message for the missing template path, given before any question.
    EXPECT_EQ(messages[0], CString(u"Error\nMissing Plugin C template in the folder Modules"));
    EXPECT_EQ(asked, 0);

    // Cancelled: nothing written, the folder setting kept.
    EXPECT_FALSE(CSourceGenerator::GeneratePlugin(d));
    EXPECT_EQ(asked, 1);
    // The default file name offered is PluginTest, and the starting folder comes from the profile.
    EXPECT_EQ(initialSeen, CString(u"PluginTest"));
    EXPECT_EQ(folderSeen, dirPath);

    // Accepted: the file whole and the folder remembered.
    const std::string out = sandbox.Dir().Utf8("sub");
    std::filesystem::create_directories(out);
    chosen = CString::FromUtf8(out + "/PluginTest.cpp");
    EXPECT_TRUE(CSourceGenerator::GeneratePlugin(d));
    // More than 1000 bytes shows that the expanded template was written, not an empty file.
    EXPECT_TRUE(std::filesystem::file_size(out + "/PluginTest.cpp") > 1000);
    // The saved file's folder, without the file name, replaces the remembered one.
    EXPECT_EQ(GetProfileString(u"Document", u"outPathSrcPlug", u""), CString::FromUtf8(out));

    // A folder that cannot be written: reported, not taken for success.
    chosen = CString::FromUtf8(sandbox.Dir().Utf8("nowhere/x/PluginTest.cpp"));
    EXPECT_FALSE(CSourceGenerator::GeneratePlugin(d));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].Find(u"could not be written") >= 0);

    CSourceGenerator::SetSavePrompt({});
    SetMessageBoxHook(old);
}
