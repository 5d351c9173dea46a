// Script files (".gfscript") and the header tags written in scripts. Files come from
// anywhere: damaged, binary or huge files are read or refused, never crash.

#include "scripting/ScriptFile.h"

#include "tests/support/PrintCString.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Writes the bytes exactly, in binary mode with no newline translation. The temporary stream is
// closed at the end of the statement, before anything reads the file.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a CString from UTF-8 bytes so cases can be written as plain literals.
CString S(const char* utf8)
{
    return CString::FromUtf8(utf8);
}
} // namespace

TEST(ScriptFile, WriteAddsOneZeroByteAndReadGivesTheTextBack)
{
    TempDir dir;
    // CRLF line ends and a UTF-8 é check that Write adds no translation of its own.
    const std::string text = "// ##NAME: Mix\r\nvoid main()\r\n{\r\n}\r\n\xc3\xa9";
    ASSERT_TRUE(CScriptFile::Write(dir / "a.gfscript", text));
    EXPECT_EQ(ReadBytes(dir.Utf8("a.gfscript")), text + std::string(1, '\0'));

    // back is preset so the check shows Read replaces the text instead of appending to it.
    std::string back = "old";
    EXPECT_EQ(CScriptFile::Read(dir / "a.gfscript", back), CScriptFile::kRead);
    EXPECT_EQ(back, text);

    ASSERT_TRUE(CScriptFile::Write(dir / "empty.gfscript", ""));
    EXPECT_EQ(ReadBytes(dir.Utf8("empty.gfscript")), std::string(1, '\0'));
    back = "old";
    EXPECT_EQ(CScriptFile::Read(dir / "empty.gfscript", back), CScriptFile::kRead);
    EXPECT_EQ(back, "") << "a saved empty text loads as empty";
}

TEST(ScriptFile, DamagedFilesAreReadUpToTheirFirstZeroOrRefused)
{
    TempDir dir;
    struct Case
    {
        const char* what;
        std::string bytes;
        CScriptFile::ReadResult result;
        std::string text; // after reading into "kept"
    };
    // An empty file gives kEmpty and leaves the text alone. Any other content is read up to the
    // first zero byte. Bytes that are not valid UTF-8 are taken as 8-bit characters, so 0xE9
    // becomes C3 A9 and a lone C3 becomes C3 83. A valid byte-order mark stays in the text.
    const Case cases[] = {
        {"empty file", "", CScriptFile::kEmpty, "kept"},
        {"only a zero", std::string(1, '\0'), CScriptFile::kRead, ""},
        {"no trailing zero", "int a;", CScriptFile::kRead, "int a;"},
        {"zero in the middle", std::string("ab\0cd\0", 6), CScriptFile::kRead, "ab"},
        {"zeros only", std::string(5000, '\0'), CScriptFile::kRead, ""},
        {"old 8-bit text", "caf\xe9", CScriptFile::kRead, "caf\xc3\xa9"},
        {"broken UTF-8 sequence", "a\xc3", CScriptFile::kRead, "a\xc3\x83"},
        {"byte-order mark kept as text", "\xef\xbb\xbfx", CScriptFile::kRead, "\xef\xbb\xbfx"},
        {"binary bytes", "\xff\xfe\x01\x02\x7f", CScriptFile::kRead, "\xc3\xbf\xc3\xbe\x01\x02\x7f"},
        {"lone carriage returns kept", "a\rb\nc\r\n", CScriptFile::kRead, "a\rb\nc\r\n"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        // Each case gets its own file, so one case cannot leave bytes behind for the next.
        const std::string name = "f" + std::to_string(i++) + ".gfscript";
        WriteBytes(dir.Utf8(name.c_str()), c.bytes);
        std::string text = "kept";
        EXPECT_EQ(CScriptFile::Read(dir / name.c_str(), text), c.result) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}

TEST(ScriptFile, FilesLargerThanTheLimitAreRefusedUnreadAndUnreadableOnesFail)
{
    TempDir dir;
    const std::string atLimit = dir.Utf8("limit.gfscript");
    WriteBytes(atLimit, "x");
    // resize_file pads with zero bytes, so the file reads back as just "x", at exactly kMaxBytes.
    std::filesystem::resize_file(atLimit, CScriptFile::kMaxBytes);
    std::string text = "kept";
    EXPECT_EQ(CScriptFile::Read(dir / "limit.gfscript", text), CScriptFile::kRead) << "the limit itself is taken";
    EXPECT_EQ(text, "x");

    const std::string over = dir.Utf8("over.gfscript");
    WriteBytes(over, "y");
    // One byte over the limit is refused, and the text keeps its earlier value.
    std::filesystem::resize_file(over, CScriptFile::kMaxBytes + 1);
    text = "kept";
    EXPECT_EQ(CScriptFile::Read(dir / "over.gfscript", text), CScriptFile::kTooLarge);
    EXPECT_EQ(text, "kept");


    // A missing file, a folder and an empty path each give kCannotOpen and leave the text
    // unchanged.
    EXPECT_EQ(CScriptFile::Read(dir / "missing.gfscript", text), CScriptFile::kCannotOpen);
    EXPECT_EQ(CScriptFile::Read(S(dir.Path().c_str()), text), CScriptFile::kCannotOpen) << "a folder";
    EXPECT_EQ(CScriptFile::Read(CString(), text), CScriptFile::kCannotOpen);
    EXPECT_EQ(text, "kept");
}

TEST(ScriptFile, AnEndlessFileIsTooLarge)
{
    // An endless file claims no size at all: the reader stops at the limit.
    if (!std::filesystem::exists("/dev/zero"))
        GTEST_SKIP() << "no /dev/zero here";
    std::string text = "kept";
    EXPECT_EQ(CScriptFile::Read(S("/dev/zero"), text), CScriptFile::kTooLarge);
    EXPECT_EQ(text, "kept");
}

TEST(ScriptFile, WriteFailsForAPathThatCannotBeCreatedAndLeavesNothing)
{
    TempDir dir;
    // Both a path under folders that do not exist and an empty path fail. The check that follows
    // confirms that neither attempt left a file or folder behind.
    EXPECT_FALSE(CScriptFile::Write(dir / "no/such/folder/a.gfscript", "x"));
    EXPECT_FALSE(CScriptFile::Write(CString(), "x"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The tag must match case-sensitively with its colon, so "##VAR1:" does not match inside
// "##VAR1_NAME:". The first occurrence wins even inside a comment, and an empty first value does
// not fall through to a later one. The value runs to the line end and is trimmed.
TEST(ScriptFileTags, TheFirstOccurrenceAnywhereGivesTheTrimmedRestOfItsLine)
{
    struct Case
    {
        const char* source;
        const char* tag;
        const char* value;
    };
    const Case cases[] = {
        {"##NAME: Blur\r\nx", "##NAME:", "Blur"},
        {"// ##NAME: Old\r\n##NAME: New\r\n", "##NAME:", "Old"},
        {"/* ##NAME:\tIn comment */\n", "##NAME:", "In comment */"},
        {"x = 1; ##NAME:   padded   ", "##NAME:", "padded"},
        {"##NAME:    \r\n##NAME: second", "##NAME:", ""},
        {"##name: lower", "##NAME:", ""},
        {"no tag here", "##NAME:", ""},
        {"##NAME:", "##NAME:", ""},
        {"##VAR1_NAME: Radius\n##VAR1: 5", "##VAR1:", "5"},
        {"##VAR1: 5\n##VAR1_NAME: Radius", "##VAR1_NAME:", "Radius"},
        {"##DESCRIPTION: two words\n", "##DESCRIPTION:", "two words"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CScriptFile::GetHeaderTag(S(c.source), S(c.tag)), S(c.value)) << c.source;
}

TEST(ScriptFileTags, HexColoursReadRrGgBbWithMissingAndInvalidDigitsAsZero)
{
    struct Case
    {
        const char* value;
        COLORREF colour;
    };
    // Digits are taken in pairs as red, green and blue; missing and invalid digits count as zero,
    // and extra digits are ignored. For "#FF0000", "#F" gives 0 * 16 + 15 = 15, "F0" gives 240 and
    // "00" gives 0.
    const Case cases[] = {
        {"FF8000", RGB(255, 128, 0)}, {"ff8000", RGB(255, 128, 0)}, {"00ff00", RGB(0, 255, 0)},
        {"12", RGB(18, 0, 0)},        {"F", RGB(240, 0, 0)},        {"GG00ZZ", RGB(0, 0, 0)},
        {"0000FF99", RGB(0, 0, 255)}, {"#FF0000", RGB(15, 240, 0)}, {"\xc3\xa9\xc3\xa9", RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CScriptFile::ParseHexColor(S(c.value)), c.colour) << c.value;
    EXPECT_EQ(CScriptFile::HexDigitValue('A'), 10);
    EXPECT_EQ(CScriptFile::HexDigitValue('F'), 15);
    EXPECT_EQ(CScriptFile::HexDigitValue('9'), 9);
    EXPECT_EQ(CScriptFile::HexDigitValue('G'), 0);
    EXPECT_EQ(CScriptFile::HexDigitValue('a'), 0) << "the colour is upper-cased first";
}

TEST(ScriptFileTags, ObjectTagsChangeOnlyWhatTheyValidlyName)
{
    struct Case
    {
        const char* source;
        const char* name;
        const char* description;
        int inputs;
        COLORREF back;
        COLORREF text;
    };
    const COLORREF back0 = RGB(1, 2, 3);
    const COLORREF text0 = RGB(4, 5, 6);
    // Only 0, 1 and 2 are taken as input counts; 3, "00", signs, letters, blanks and overflow
    // leave the old 2. A blank name or description keeps the old value. Colours apply as parsed.
    const Case cases[] = {
        {"##INPUTS: 0", "Old", "Desc", 0, back0, text0},
        {"##INPUTS: 2", "Old", "Desc", 2, back0, text0},
        {"##INPUTS: 1", "Old", "Desc", 1, back0, text0},
        {"##INPUTS: 3", "Old", "Desc", 2, back0, text0},
        {"##INPUTS: x", "Old", "Desc", 2, back0, text0},
        {"##INPUTS: -1", "Old", "Desc", 2, back0, text0},
        {"##INPUTS: 00", "Old", "Desc", 2, back0, text0},
        {"##INPUTS: 99999999999999999999", "Old", "Desc", 2, back0, text0},
        {"##INPUTS:    ", "Old", "Desc", 2, back0, text0},
        {"##NAME:   \n##DESCRIPTION:\t\n", "Old", "Desc", 2, back0, text0},
        {"##NAME: New\n##DESCRIPTION: About it\n", "New", "About it", 2, back0, text0},
        {"##BGCOLOR: 00ff00\n##TEXTCOLOR: 12", "Old", "Desc", 2, RGB(0, 255, 0), RGB(18, 0, 0)},
        {"// ##NAME: Commented\n##NAME: Real", "Commented", "Desc", 2, back0, text0},
    };
    for (const Case& c : cases)
    {
        CString name = S("Old");
        CString description = S("Desc");
        int inputs = 2;
        COLORREF back = back0;
        COLORREF text = text0;
        CScriptFile::ApplyObjectTags(S(c.source), name, description, inputs, back, text);
        EXPECT_EQ(name, S(c.name)) << c.source;
        EXPECT_EQ(description, S(c.description)) << c.source;
        EXPECT_EQ(inputs, c.inputs) << c.source;
        EXPECT_EQ(back, c.back) << c.source;
        EXPECT_EQ(text, c.text) << c.source;
    }
}

TEST(ScriptFileTags, VariableTagsSetValuesAndNamesAndEnableThem)
{
    double values[6] = {1, 2, 3, 4, 5, 6};
    CString names[6] = {S("a"), S("b"), S("c"), S("d"), S("e"), S("f")};
    int enabled[6] = {0, 0, 0, 0, 1, 0};
    // VAR1 to VAR6 map to indexes 0 to 5, and VAR7 is ignored. A value or name tag also enables
    // that variable. The blank VAR4 value changes nothing, and enabled[4] stays 1 because nothing
    // unsets it. "12abc" gives its leading number, 12.
    CScriptFile::ApplyVariableTags(S("// ##VAR3: 42\r\n"
                                     "// ##VAR1_NAME: Radius\r\n"
                                     "// ##VAR2: 12abc\r\n"
                                     "// ##VAR4:    \r\n"
                                     "// ##VAR6_NAME:   Amount  \r\n"
                                     "// ##VAR7: 9\r\n"),
                                   values, names, enabled);
    const double wantValues[6] = {1, 12, 42, 4, 5, 6};
    const char* wantNames[6] = {"Radius", "b", "c", "d", "e", "Amount"};
    const int wantEnabled[6] = {1, 1, 1, 0, 1, 1};
    for (int i = 0; i < 6; i++)
    {
        EXPECT_DOUBLE_EQ(values[i], wantValues[i]) << i;
        EXPECT_EQ(names[i], S(wantNames[i])) << i;
        EXPECT_EQ(enabled[i], wantEnabled[i]) << i;
    }
}

TEST(ScriptFileTags, NumbersAreDecimalAndFiniteOrZero)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // Only a leading decimal number counts. Infinity, NaN, overflow such as "1e999", a bare sign
    // or point, and "0x10" all give 0; "0x10" gives 0, not 16.
    const Case cases[] = {
        {"42", 42},    {"12abc", 12},   {"  -3.5x", -3.5}, {".5", 0.5},  {"abc", 0},  {"", 0},
        {"inf", 0},    {"nan", 0},      {"0x10", 0},       {"1e999", 0}, {"-", 0},    {".", 0},
        {"+7", 7},     {"33.337", 33.337},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CScriptFile::LeadingNumber(S(c.text)), c.value) << c.text;
}
