/*
 * Tests CScintillaWnd, the script editor around the Scintilla control. The fixture creates a popup
 * host, creates the editor as its child and calls Init. The host hands each WM_NOTIFY to the
 * editor's OnNotify, and keys are injected one at a time with a message pump after each. The tests
 * cover the initial control settings, indentation on Enter, forward and backward search, match
 * highlighting, markers and selection replacement. They also cover saving with a trailing zero
 * byte, loading with the Windows-1252 fallback, saves that fail and leave no partial file, and
 * calls made with no control.
 */
#include "scripting/ScintillaWnd.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace scintilla_wnd_test
{
namespace
{
// The dialog's part: passes the editor's notifications on.
class ScintillaWndTestHost : public CWnd
{
public:
    // Raw pointer to the editor that receives notifications. TearDown sets it to null before the
    // editor is destroyed, so a late WM_NOTIFY is not passed to a deleted object.
    CScintillaWnd* editor = nullptr;

protected:
    // The editor sees WM_NOTIFY first. When OnNotify reports the message as handled, its result is
    // returned as is; every other message goes to default processing.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (message == WM_NOTIFY && editor && editor->OnNotify(wParam, lParam, &result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class ScintillaWndTest : public ::testing::Test
{
protected:
    // LoadEditorLibrary has to succeed before the control can be created. Init runs after Create
    // because it configures a window that already exists, and the final pump lets creation
    // messages finish.
    void SetUp() override
    {
        gf::testing::ResetInput();
        ASSERT_NE(LoadEditorLibrary(), nullptr);
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, u"Host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 360}, nullptr, 0));
        m_editor = std::make_unique<CScintillaWnd>();
        m_host.editor = m_editor.get();
        ASSERT_TRUE(m_editor->Create(u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 360}, &m_host, 10000));
        m_editor->Init();
        gf::testing::RunUntilIdle();
    }
    // The host stops forwarding first, then the editor is destroyed, then the host, and a last
    // pump processes the destruction messages.
    void TearDown() override
    {
        m_host.editor = nullptr;
        m_editor.reset();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    std::string Text()
    {
        std::string s;
        m_editor->GetText(s);
        return s;
    }
    // Pumping after each key lets every key be fully processed, including any indentation it
    // triggers, before the next key is pressed.
    void Keys(std::initializer_list<UINT> vks)
    {
        for (UINT vk : vks)
        {
            gf::testing::PressKey(vk);
            gf::testing::RunUntilIdle();
        }
    }
    // Returns columns, not characters. With the indent width of 3 checked in
    // InitialisationConfiguresTheControl, one leading tab reads as 3 and two tabs read as 6.
    int Indent(int line)
    {
        return static_cast<int>(m_editor->SendEditor(SCI_GETLINEINDENTATION, static_cast<uptr_t>(line)));
    }
    ScintillaWndTestHost m_host;
    std::unique_ptr<CScintillaWnd> m_editor;
};

TEST_F(ScintillaWndTest, TheLibraryIsLinkedInAndRegisteredOnce)
{
    // Repeated calls return the same handle, and destroying an unrelated CScintillaWnd does not
    // leave later callers without the library.
    const HINSTANCE first = LoadEditorLibrary();
    EXPECT_EQ(LoadEditorLibrary(), first);
    {
        CScintillaWnd other;
    }
    EXPECT_NE(LoadEditorLibrary(), nullptr) << "a later dialog loads it again";
}

TEST_F(ScintillaWndTest, InitialisationConfiguresTheControl)
{
    EXPECT_EQ(m_editor->SendEditor(SCI_GETINDENT), 3);
    EXPECT_EQ(m_editor->SendEditor(SCI_GETEOLMODE), SC_EOL_CRLF);
    // The pixel width of one digit in the line-number style, used to check margin 0.
    const int nine = static_cast<int>(
        m_editor->SendEditor(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<sptr_t>("9")));
    EXPECT_GT(nine, 0);
    EXPECT_EQ(m_editor->GetLineNumberDigits(), 2);
    // The line-number margin is three digit widths plus 4 pixels while the digit count is 2; for
    // example, a 7-pixel digit gives a width of 25.
    EXPECT_EQ(m_editor->SendEditor(SCI_GETMARGINWIDTHN, 0), 3 * nine + 4);
    EXPECT_EQ(m_editor->SendEditor(SCI_GETMARGINWIDTHN, 1), 16);
    EXPECT_EQ(m_editor->SendEditor(SCI_GETMARGINWIDTHN, 2), 0);
    m_editor->SetText("int x = INPUT; // Blur\r\n");
    // Pairs of byte position and expected style: 0 is "int", 8 is "INPUT", 15 is inside the line
    // comment and 4 is "x". The word "Blur" inside the comment keeps the comment style, but at the
    // start of code it takes the second keyword style.
    const int expected[][2] = {
        {0, SCE_C_WORD}, {8, SCE_C_GLOBALCLASS}, {15, SCE_C_COMMENTLINE}, {4, SCE_C_IDENTIFIER}};
    for (const auto& e : expected)
        EXPECT_EQ(m_editor->SendEditor(SCI_GETSTYLEAT, static_cast<uptr_t>(e[0])), e[1]) << e[0];
    m_editor->SetText("Blur(x);");
    EXPECT_EQ(m_editor->SendEditor(SCI_GETSTYLEAT, 0), SCE_C_WORD2);
}

TEST_F(ScintillaWndTest, EveryChangeSetsTheChangedFlag)
{
    m_editor->ClearModified();
    m_editor->SetText("abc");
    EXPECT_TRUE(m_editor->IsModified());
    m_editor->ClearModified();
    // SetText leaves the caret at 0, so the unshifted key press inserts a lowercase x in front of
    // "abc".
    Keys({'X'});
    EXPECT_TRUE(m_editor->IsModified());
    EXPECT_EQ(Text(), "xabc");
    m_editor->ClearModified();
    m_editor->GotoPosition(2);
    EXPECT_FALSE(m_editor->IsModified()) << "moving the caret changes nothing";
}

TEST_F(ScintillaWndTest, EnterIndentsTheNewLine)
{
    struct Case
    {
        const char* before;       // the caret at its end
        std::vector<int> indents; // every line's indentation after Enter
        const char* after;
    };
    const Case cases[] = {
        {"{", {0, 3}, "{\r\n\t"},
        {"\t{", {3, 6}, "\t{\r\n\t\t"},
        {"x = 1;", {0, 0}, "x = 1;\r\n"},
        {"\tx = 1;", {3, 3}, "\tx = 1;\r\n\t"},
        {"{\r\n\t\t}", {0, 3, 3}, "{\r\n\t}\r\n\t"},
        {"}", {0, 0}, "}\r\n"},
        {"  }", {2, 0}, "  }\r\n"}, // three to the left would be below 0
        {"\tElse", {0, 3}, "Else\r\n\t"},
        {"\t\telse if (a)", {3, 6}, "\telse if (a)\r\n\t\t"},
        {"else", {0, 0}, "else\r\n"},
        {"\telsewhere();", {3, 3}, "\telsewhere();\r\n\t"},
        {"\t{\r\n", {3, 0, 6}, "\t{\r\n\r\n\t\t"},   // an empty line is skipped
        {"\t{\r\n  ", {3, 2, 2}, "\t{\r\n  \r\n  "}, // a line of blanks is not
        {"\t/* note", {3, 0}, "\t/* note\r\n"},
        {"\t/* a */ {", {3, 3}, "\t/* a */ {\r\n\t"}, // the line starts with the comment
    };
    for (const Case& c : cases)
    {
        m_editor->SetText(c.before);
        m_editor->GotoPosition(static_cast<long>(std::string(c.before).size()));
        Keys({VK_RETURN});
        EXPECT_EQ(Text(), c.after) << c.before;
        for (size_t line = 0; line < c.indents.size(); ++line)
            EXPECT_EQ(Indent(static_cast<int>(line)), c.indents[line]) << c.before << " line " << line;
        // The caret ends after the inserted indentation, at the very end of the result.
        EXPECT_EQ(m_editor->GetCurrentPosition(), static_cast<long>(std::string(c.after).size())) << c.before;
    }
}

TEST_F(ScintillaWndTest, ForwardSearchWrapsButNeverFindsAtTheStart)
{
    // The search ignores letter case. From 0 it finds 5 ("Abc") and then 9. After wrapping it
    // skips the match at 0 and lands on 5 again.
    m_editor->SetText("abc xAbc abc");
    m_editor->GotoPosition(0);
    const long expected[] = {5, 9, 5, 9};
    for (long e : expected)
    {
        ASSERT_TRUE(m_editor->SearchForward("abc"));
        EXPECT_EQ(m_editor->GetSelectionStart(), e);
        EXPECT_EQ(m_editor->GetSelectionEnd(), e + 3);
    }
    m_editor->SetText("abc only once");
    m_editor->GotoPosition(5);
    EXPECT_FALSE(m_editor->SearchForward("abc")) << "the match at 0 is out of reach";
    EXPECT_EQ(m_editor->GetCurrentPosition(), 5) << "nothing moves";
    // A null search string finds nothing.
    EXPECT_FALSE(m_editor->SearchForward(nullptr));
}

TEST_F(ScintillaWndTest, BackwardSearchNeverWraps)
{
    m_editor->SetText("abc xabc abc.");
    // Starting at the end (13, after the dot), matches are found at 9, 5 and 0 with letter case
    // ignored. Once 0 is reached, a further search fails instead of wrapping, and the selection
    // stays on 0.
    m_editor->GotoPosition(13);
    const long expected[] = {9, 5, 0};
    for (long e : expected)
    {
        ASSERT_TRUE(m_editor->SearchBackward("ABC"));
        EXPECT_EQ(m_editor->GetSelectionStart(), e);
    }
    EXPECT_FALSE(m_editor->SearchBackward("abc"));
    EXPECT_EQ(m_editor->GetSelectionStart(), 0);
}

TEST_F(ScintillaWndTest, HighlightMatchesWholeWordsForTwoLettersAndAnywhereForMore)
{
    m_editor->SetText("in int pin in\r\nmain int");
    m_editor->GotoPosition(4);
    // Builds one character per byte position: '#' where indicator 8 is set, '.' elsewhere. The
    // text is 23 bytes long, including the CR LF pair at 13 and 14.
    const auto marked = [&]
    {
        std::string bits;
        const long n = static_cast<long>(m_editor->SendEditor(SCI_GETLENGTH));
        for (long i = 0; i < n; ++i)
            bits += m_editor->SendEditor(SCI_INDICATORVALUEAT, 8, i) ? '#' : '.';
        return bits;
    };
    // A two-letter search marks whole words only: "in" at 0 and 11, not the "in" inside "int",
    // "pin" or "main". A three-letter search such as "int" at 3 and 20 matches inside words too.
    EXPECT_EQ(m_editor->HighlightAll("in"), 2);
    EXPECT_EQ(marked(), "##.........##..........");
    EXPECT_EQ(m_editor->HighlightAll("int"), 2);
    EXPECT_EQ(marked(), "...###..............###");
    EXPECT_EQ(m_editor->HighlightAll("IN"), 2) << "letter case does not count";
    EXPECT_EQ(m_editor->HighlightAll("ain"), 1);
    EXPECT_EQ(m_editor->GetCurrentPosition(), 4) << "the caret stays";
    // An empty search string clears every mark and counts 0.
    EXPECT_EQ(m_editor->HighlightAll(""), 0);
    EXPECT_EQ(marked(), std::string(23, '.'));
    EXPECT_EQ(m_editor->HighlightAll("zz"), 0);
}

TEST_F(ScintillaWndTest, SaveWritesTheTextAndAZeroAndLoadReadsItBack)
{
    TempDir dir;
    const std::string path = dir.Utf8("a.gfscript");
    m_editor->SetText("void main()\r\n{\r\n}");
    ASSERT_TRUE(m_editor->SaveFile(CString::FromUtf8(path)));
    // The 17 text bytes are followed by one zero byte, which makes 18.
    EXPECT_EQ(ReadFileBytes(path), std::string("void main()\r\n{\r\n}\0", 18));
    std::vector<std::string> names;
    // Only the target name is in the folder afterwards, so the save leaves no side file behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.Utf8("")))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.gfscript"});

    m_editor->SetText("other");
    m_editor->ClearModified();
    ASSERT_TRUE(m_editor->LoadFile(CString::FromUtf8(path)));
    EXPECT_EQ(Text(), "void main()\r\n{\r\n}");
    // Loading puts the caret at 0 and sets the modified flag, even though the flag was cleared
    // just before.
    EXPECT_EQ(m_editor->GetCurrentPosition(), 0);
    EXPECT_TRUE(m_editor->IsModified());
}

TEST_F(ScintillaWndTest, LoadKeepsTheTextForAnEmptyFileAndReadsOldFilesAsWindows1252)
{
    TempDir dir;
    const std::string empty = dir.Utf8("empty.gfscript");
    WriteFileBytes(empty, "");
    m_editor->SetText("kept text");
    m_editor->GotoPosition(5);
    // A zero-byte file counts as a successful load, but it keeps the current text; only the caret
    // moves to 0.
    EXPECT_TRUE(m_editor->LoadFile(CString::FromUtf8(empty)));
    EXPECT_EQ(Text(), "kept text");
    EXPECT_EQ(m_editor->GetCurrentPosition(), 0);

    const std::string old = dir.Utf8("old.gfscript");
    // These bytes are not valid UTF-8, so they are read as Windows-1252 and come back as
    // multi-byte UTF-8 sequences. A file that is already valid UTF-8 loads unchanged.
    WriteFileBytes(old, "// caf\xe9 \x80");
    EXPECT_TRUE(m_editor->LoadFile(CString::FromUtf8(old)));
    EXPECT_EQ(Text(), "// caf\xc3\xa9 \xe2\x82\xac");

    const std::string utf8 = dir.Utf8("new.gfscript");
    WriteFileBytes(utf8, "// caf\xc3\xa9");
    EXPECT_TRUE(m_editor->LoadFile(CString::FromUtf8(utf8)));
    EXPECT_EQ(Text(), "// caf\xc3\xa9");

    m_editor->SetText("");
    ASSERT_TRUE(m_editor->SaveFile(CString::FromUtf8(dir.Utf8("saved-empty.gfscript"))));
    m_editor->SetText("// caf\xc3\xa9");
    // Unlike the zero-byte file above, a file holding only the zero byte replaces the text with an
    // empty one.
    EXPECT_TRUE(m_editor->LoadFile(CString::FromUtf8(dir.Utf8("saved-empty.gfscript"))));
    EXPECT_EQ(Text(), "") << "a saved empty text is the zero alone, and loads as empty";
    m_editor->SetText("// caf\xc3\xa9");

    // A missing file fails and leaves the text as it was, while an empty path returns TRUE without
    // loading anything.
    EXPECT_FALSE(m_editor->LoadFile(CString::FromUtf8(dir.Utf8("missing.gfscript"))));
    EXPECT_EQ(Text(), "// caf\xc3\xa9");
    EXPECT_TRUE(m_editor->LoadFile(CString())) << "an empty path does nothing";
}

TEST_F(ScintillaWndTest, ASaveThatCannotBeWrittenCompletelyFailsAndLeavesNoPartialFile)
{
    TempDir dir;
    m_editor->SetText(std::string(4000, 'x').c_str());

    // The parent folders do not exist, so the save fails outright.
    EXPECT_FALSE(m_editor->SaveFile(CString::FromUtf8(dir.Utf8("no/such/folder/a.gfscript"))));

    // A file size limit stops the write part of the way, as a full disk would.
    const std::string limited = dir.Utf8("limited.gfscript");
    WriteFileBytes(limited, "old");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of the signal
    // ending the test process. The 4000-byte text exceeds the 1000-byte limit.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL saved = m_editor->SaveFile(CString::FromUtf8(limited));
    // The limit and the handler are restored right after the save, before the file is read back
    // and before any check can fail.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(limited), "old") << "the old file stands";

    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Utf8("")))
        ++entries;
    EXPECT_EQ(entries, 1u) << "the limited file: no temporary file is left";
}

TEST_F(ScintillaWndTest, ASaveIntoAFolderThatCannotBeWrittenFailsAndLeavesNothingThere)
{
    // Folder permissions do not stop root, so the expected failure could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root, which may write into a read-only folder: the refusal cannot happen";
    TempDir dir;
    m_editor->SetText(std::string(4000, 'x').c_str());
    const std::string folder = dir.Utf8("readonly");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const BOOL saved = m_editor->SaveFile(CString::FromUtf8(folder + "/a.gfscript"));
    const bool empty = std::filesystem::is_empty(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(empty) << "no partial file";
}

TEST_F(ScintillaWndTest, ErrorAndWarningMarkersAndTheirClearing)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "line" + std::to_string(i) + "\r\n";
    m_editor->SetText(text.c_str());
    m_editor->AddBookmark(3);
    m_editor->MarkErrorLines({3, 7});
    m_editor->MarkWarningLines({5, 7});
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 2), 0b0111);
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 6), 0b1110);
    EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, 4), 0b1000);
    EXPECT_EQ(m_editor->GetCurrentLine(), 3) << "the caret on the first error line";
    m_editor->ClearLineMarkers();
    for (int line = 0; line < 10; ++line)
        EXPECT_EQ(m_editor->SendEditor(SCI_MARKERGET, static_cast<uptr_t>(line)), line == 2 ? 1 : 0) << line;
    EXPECT_TRUE(m_editor->HasBookmark(3));
    m_editor->RemoveBookmark(3);
    EXPECT_FALSE(m_editor->HasBookmark(3));

    std::string longer;
    for (int i = 1; i <= 300; ++i)
        longer += "x;\r\n";
    m_editor->SetText(longer.c_str());
    EXPECT_EQ(m_editor->SendEditor(SCI_GETFIRSTVISIBLELINE), 0);
    // The caret goes to the lowest line number given, whatever the order, and the view scrolls so
    // that line is visible, with the first visible line between 151 and 199.
    m_editor->MarkErrorLines({250, 200});
    EXPECT_EQ(m_editor->GetCurrentLine(), 200) << "the first from the top, not the first given";
    const long top = static_cast<long>(m_editor->SendEditor(SCI_GETFIRSTVISIBLELINE));
    EXPECT_GT(top, 150) << "scrolled to the error line";
    EXPECT_LE(top, 199);
}

TEST_F(ScintillaWndTest, NothingIsSentAfterTheControlIsGone)
{
    m_editor->SetText("abc");
    ::DestroyWindow(m_editor->GetSafeHwnd());
    // Once the window is gone, SendEditor returns 0 and searching fails.
    EXPECT_EQ(m_editor->SendEditor(SCI_GETLENGTH), 0);
    EXPECT_FALSE(m_editor->SearchForward("b"));
}

TEST_F(ScintillaWndTest, ErrorLinesShowAnArrowAndALightRedLine)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += "x = " + std::to_string(i) + ";\r\n";
    m_editor->SetText(text.c_str());
    m_editor->MarkErrorLines({3});
    m_editor->MarkWarningLines({5});
    UpdateWindow(m_host.GetSafeHwnd());
    const gf::Pixels px = gf::testing::WindowPixels(m_editor->GetSafeHwnd());
    const int margin0 = static_cast<int>(m_editor->SendEditor(SCI_GETMARGINWIDTHN, 0));
    int top = -1, bottom = -1;
    // Column 400 lies past the end of these short lines. The rows filled with the light red line
    // background give the line height h and the error row.
    for (int y = 0; y < px.height; ++y)
        if (px.At(400, y) == RGB(255, 230, 230))
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    const int h = bottom - top + 1;
    EXPECT_EQ(top, 2 * h);
    EXPECT_EQ(px.At(400, 4 * h + h / 2), RGB(230, 230, 255)) << "the warning line";
    EXPECT_EQ(px.At(400, 3 * h + h / 2), RGB(255, 255, 255));
    // The arrow: white inside a black outline, in the selection margin of line 2 only.
    const COLORREF plain = px.At(margin0 + 8, h / 2);
    EXPECT_EQ(px.At(margin0 + 7, 2 * h + h / 2), RGB(255, 255, 255));
    EXPECT_EQ(px.At(margin0 + 7, 1 * h + h / 2), plain);
    EXPECT_EQ(px.At(margin0 + 7, 3 * h + h / 2), plain);
    // The captured image is saved only when an expectation above has failed.
    if (HasFailure())
        gf::SaveFailureImage(px, "scintillawnd-markers");
}

TEST_F(ScintillaWndTest, SelectionAndReplacing)
{
    m_editor->SetText("one two one");
    m_editor->SendEditor(SCI_SETSEL, 4, 7);
    EXPECT_EQ(m_editor->GetSelectedText(), "two");
    m_editor->ReplaceSelection("2");
    EXPECT_EQ(Text(), "one 2 one");
    // With FALSE, every match in the text is replaced and the count is returned. With TRUE, only
    // matches inside the selection [0, 3) are replaced, so the later "1" stays.
    EXPECT_EQ(m_editor->ReplaceAll("one", "1", FALSE), 2);
    EXPECT_EQ(Text(), "1 2 1");
    m_editor->SendEditor(SCI_SETSEL, 0, 3);
    EXPECT_EQ(m_editor->ReplaceAll("1", "one", TRUE), 1);
    EXPECT_EQ(Text(), "one 2 1");
}

TEST(ScintillaWndWithoutControl, OperationsDoNothing)
{
    CScintillaWnd editor;
    // Without a control, GetText leaves its argument untouched. The last two calls have no result
    // to check; the test passes by returning from them.
    std::string text = "unchanged";
    editor.GetText(text);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(editor.GetTextBuffer(), nullptr);
    EXPECT_FALSE(editor.SearchForward("x"));
    EXPECT_FALSE(editor.SearchBackward("x"));
    EXPECT_EQ(editor.GetCurrentLine(), 0);
    EXPECT_EQ(editor.HighlightAll("x"), 0);
    EXPECT_EQ(editor.SendEditor(SCI_GETLENGTH), 0);
    editor.MarkErrorLines({1});
    editor.SetText("x");
}
} // namespace
} // namespace scintilla_wnd_test
