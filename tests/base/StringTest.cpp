/*
 * Checks CString on char16_t text: printf-style Format, length and concatenation, searching,
 * substrings with clamped arguments, case conversion and comparison, trimming, replacing,
 * inserting and deleting, buffer access, tokenizing, conversion to and from UTF-8 and
 * Windows-1252, and gf::IsValidUtf8. Most tests build a table whose results are computed as the
 * table is built, then compare each in a loop, naming the case index or text on failure.
 */
#include "platform/base/String.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <vector>

namespace
{
// Turns a char16_t literal into a CString so a table entry can call a member such as Trim on the
// temporary.
CString S(const char16_t* s)
{
    return CString(s);
}
} // namespace

TEST(CString, FormatPrintfForms)
{
    struct Case
    {
        CString got;
        const char16_t* expected;
    };
    // Formats into a fresh CString so each case's result is ready when the table is built.
    auto F = [](const char16_t* fmt, auto... args)
    {
        CString s;
        s.Format(fmt, args...);
        return s;
    };
    const CString name(_T("Blur"));
    // The cases pin edge rules: an all-ones DWORD under %d reads -1 and -1 under %u reads
    // 4294967295, and %0X without a width pads nothing. -0.04 at one place keeps its sign, a null
    // string prints (null), and %d with no argument gives 0.
    const Case cases[] = {
        {F(u"%d", 42), u"42"},
        {F(u"%d", -7), u"-7"},
        {F(u"%5d|%-5d|%05d", 3, 3, -3), u"    3|3    |-0003"},
        {F(u"%d", static_cast<DWORD>(0xFFFFFFFF)), u"-1"},
        {F(u"%u", -1), u"4294967295"},
        {F(u"%i%%", 50), u"50%"},
        {F(u"%s is %s", name, _T("on")), u"Blur is on"},
        {F(u"[%6s][%-6s][%.2s]", _T("ab"), _T("ab"), _T("abc")), u"[    ab][ab    ][ab]"},
        {F(u"%c%c", u'A', 'b'), u"Ab"},
        {F(u"%x %X %0X", 255, 255, 10), u"ff FF A"},
        {F(u"%08X", 0xBEEF), u"0000BEEF"},
        {F(u"%02x%02x%02x", 1, 171, 255), u"01abff"},
        {F(u"%x", -1), u"ffffffff"},
        {F(u"%f", 1.5), u"1.500000"},
        {F(u"%.2f", 2.345678), u"2.35"},
        {F(u"%.0f", 2.7), u"3"},
        {F(u"%.1f", -0.04), u"-0.0"},
        {F(u"%6.1f|%-6.1f|", 3.14159, 3.14159), u"   3.1|3.1   |"},
        {F(u"%.3f", 1.0f / 3.0f), u"0.333"},
        {F(u"%I64d %lld", static_cast<LONGLONG>(1) << 40, -(static_cast<LONGLONG>(1) << 40)),
         u"1099511627776 -1099511627776"},
        {F(u"%d%%", 100), u"100%"},
        {F(u"100%%"), u"100%"},
        {F(u"%*d", 4, 7), u"   7"},
        {F(u"no args"), u"no args"},
        {F(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {F(u"%d"), u"0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << CString(c.expected).ToUtf8();

    CString s(_T("x="));
    s.AppendFormat(_T("%d;"), 5);
    EXPECT_EQ(s, _T("x=5;"));
}

TEST(CString, LengthEmptyAndConcatenation)
{
    CString s;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetLength(), 0);
    s = _T("ab");
    s += _T('c');
    s += CString(_T("de"));
    EXPECT_EQ(s, _T("abcde"));
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(_T("<") + s + _T(">"), _T("<abcde>"));
    EXPECT_EQ(CString(_T('-'), 3), _T("---"));
    EXPECT_EQ(CString(_T("abcdef"), 3), _T("abc"));
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, FindAndReverseFind)
{
    // Start positions at or past the end, and negative ones, give -1 rather than being clamped,
    // while an empty pattern is found at 0.
    const CString s(_T("a.b.c"));
    struct Case
    {
        int got, expected;
    } cases[] = {
        {s.Find(u'.'), 1},
        {s.Find(u'.', 2), 3},
        {s.Find(u'.', 4), -1},
        {s.Find(u'.', 5), -1},
        {s.Find(u'.', 99), -1},
        {s.Find(u'.', -1), -1},
        {s.Find(u'z'), -1},
        {s.Find(_T("b.c")), 2},
        {s.Find(_T("b.c"), 3), -1},
        {s.Find(_T("c"), 4), 4},
        {s.Find(_T("c"), 5), -1},
        {s.Find(_T("")), 0},
        {s.Find(_T("a.b.c.d")), -1},
        {s.ReverseFind(u'.'), 3},
        {s.ReverseFind(u'z'), -1},
        {CString().Find(u'a'), -1},
        {CString().ReverseFind(u'a'), -1},
        {s.FindOneOf(_T("cb")), 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(CString, LeftMidRightClampTheirArguments)
{
    // A negative start counts as 0 (Mid(-1, 2) gives he), and counts beyond the end stop at the
    // end. Mid(2, INT_MAX) gives llo without overflowing.
    const CString s(_T("hello"));
    struct Case
    {
        CString got;
        const char16_t* expected;
    } cases[] = {
        {s.Left(2), u"he"},    {s.Left(0), u""},
        {s.Left(-3), u""},     {s.Left(99), u"hello"},
        {s.Mid(1), u"ello"},   {s.Mid(5), u""},
        {s.Mid(7), u""},       {s.Mid(-2), u"hello"},
        {s.Mid(1, 3), u"ell"}, {s.Mid(3, 99), u"lo"},
        {s.Mid(-1, 2), u"he"}, {s.Mid(2, -1), u""},
        {s.Mid(9, 2), u""},    {s.Mid(2, INT_MAX), u"llo"},
        {s.Right(2), u"lo"},   {s.Right(0), u""},
        {s.Right(-1), u""},    {s.Right(9), u"hello"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(CString, CaseConversion)
{
    // The expectations keep ß and final ς unchanged in upper case and İ unchanged in lower case,
    // while the other Latin, Greek and Cyrillic letters change case.
    CString s(u"Straße ÄÖÜ àé Ÿÿ Łł Ĺĺ Źź ΣΑς Жж Ёё İ 123");
    CString lower = s;
    lower.MakeLower();
    EXPECT_EQ(lower, u"straße äöü àé ÿÿ łł ĺĺ źź σας жж ёё İ 123");
    CString upper = s;
    upper.MakeUpper();
    EXPECT_EQ(upper, u"STRAßE ÄÖÜ ÀÉ ŸŸ ŁŁ ĹĹ ŹŹ ΣΑς ЖЖ ЁЁ İ 123");
    // Multiplication and division signs have no case.
    CString signs(u"×÷");
    EXPECT_EQ(CString(signs).MakeLower(), u"×÷");
    EXPECT_EQ(CString(signs).MakeUpper(), u"×÷");
}

TEST(CString, CompareAndCompareNoCase)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int exact, noCase;
    } cases[] = {
        {u"abc", u"abc", 0, 0},      {u"abc", u"ABC", 1, 0},
        {u"abc", u"abd", -1, -1},    {u"ab", u"abc", -1, -1},
        {u"abc", u"ab", 1, 1},       {u"", u"", 0, 0},
        {u"", u"a", -1, -1},         {u"Photo.JPG", u"photo.jpg", -1, 0},
        {u"ÄRGER", u"ärger", -1, 0}, {u"_", u"A", 1, -1},
    };
    // Compare orders by code unit: '_' is 0x5F, after 'A' at 0x41, so 1. CompareNoCase acts as if
    // both were lower-cased, and 'a' at 0x61 comes after '_', so -1.
    for (const Case& c : cases)
    {
        const CString a(c.a);
        EXPECT_EQ(a.Compare(c.b), c.exact) << a.ToUtf8() << " vs " << CString(c.b).ToUtf8();
        EXPECT_EQ(a.CompareNoCase(c.b), c.noCase) << a.ToUtf8() << " vs " << CString(c.b).ToUtf8();
    }
}

// Trimming by a set strips any of its characters in any order ("yx" and "xy" act alike), and text
// of only spaces trims to empty.
TEST(CString, Trim)
{
    struct Case
    {
        CString got;
        const char16_t* expected;
    } cases[] = {
        {S(u" \t a b \r\n").Trim(), u"a b"},
        {S(u"  a ").TrimLeft(), u"a "},
        {S(u"  a ").TrimRight(), u"  a"},
        {S(u"xxaxx").Trim(u'x'), u"a"},
        {S(u"xyaxy").TrimLeft(_T("xy")), u"axy"},
        {S(u"xyaxy").TrimRight(_T("yx")), u"xya"},
        {S(u"   ").Trim(), u""},
        {S(u"").Trim(), u""},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

// Replace scans left to right without overlap and never rescans what it inserted. "aaa" with aa to
// b gives ba and count 1, and "xx" with x to xx gives xxxx and count 2. An empty search text
// replaces nothing and returns 0.
TEST(CString, ReplaceReturnsTheCount)
{
    struct Case
    {
        const char16_t* s;
        const char16_t* from;
        const char16_t* to;
        int count;
        const char16_t* result;
    } cases[] = {
        {u"a\\b\\c", u"\\", u"/", 2, u"a/b/c"}, {u"aaa", u"aa", u"b", 1, u"ba"},
        {u"abcabc", u"abc", u"", 2, u""},       {u"abc", u"x", u"y", 0, u"abc"},
        {u"abc", u"", u"y", 0, u"abc"},         {u"a.b", u".", u"...", 1, u"a...b"},
        {u"xx", u"x", u"xx", 2, u"xxxx"},
    };
    for (const Case& c : cases)
    {
        CString s(c.s);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << CString(c.s).ToUtf8();
        EXPECT_EQ(s, c.result);
    }
    CString s(_T("a,b,,c"));
    EXPECT_EQ(s.Replace(u',', u';'), 3);
    EXPECT_EQ(s, _T("a;b;;c"));
    EXPECT_EQ(s.Remove(u';'), 3);
    EXPECT_EQ(s, _T("abc"));
}

TEST(CString, InsertAndDelete)
{
    // Both return the new length. An index past the end inserts at the end and a negative one at
    // the start; Delete with no count removes one character, and a start past the end removes
    // nothing.
    CString s(_T("ac"));
    EXPECT_EQ(s.Insert(1, u'b'), 3);
    EXPECT_EQ(s, _T("abc"));
    EXPECT_EQ(s.Insert(99, _T("de")), 5);
    EXPECT_EQ(s, _T("abcde"));
    EXPECT_EQ(s.Insert(-4, _T(">")), 6);
    EXPECT_EQ(s, _T(">abcde"));
    EXPECT_EQ(s.Delete(0), 5);
    EXPECT_EQ(s.Delete(3, 99), 3);
    EXPECT_EQ(s, _T("abc"));
    EXPECT_EQ(s.Delete(9, 1), 3);
}

TEST(CString, BufferAndTokenize)
{
    CString s;
    // GetBuffer gives room for at least 8 characters, and ReleaseBuffer takes the length from the
    // terminator written at p[2].
    LPTSTR p = s.GetBuffer(8);
    p[0] = u'h';
    p[1] = u'i';
    p[2] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, _T("hi"));

    const CString list(_T("a, b,,c"));
    int pos = 0;
    std::vector<CString> tokens;
    // Empty tokens between adjacent separators are skipped, and the loop ends once Tokenize sets
    // pos below 0.
    for (CString t = list.Tokenize(_T(", "), pos); pos >= 0; t = list.Tokenize(_T(", "), pos))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<CString>{S(u"a"), S(u"b"), S(u"c")}));
}

// Each call gives the next token and the position after it and its separator; the call
// that finds no token left gives an empty text and -1, which later calls keep.
TEST(CString, TokenizePositionBecomesMinusOneOnceNothingIsLeft)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::pair<std::u16string, int>> calls; // token and position after each call
    };
    // A token at the very end leaves pos at the length (3 for "a b"), and leading separators are
    // skipped (" ,ab" gives ab and 4). Text made only of separators ends on the first call.
    const Case cases[] = {
        {u"a b", {{u"a", 2}, {u"b", 3}, {u"", -1}, {u"", -1}}},
        {u"a, b,,", {{u"a", 2}, {u"b", 5}, {u"", -1}}},
        {u" ,ab", {{u"ab", 4}, {u"", -1}}},
        {u", ,", {{u"", -1}}},
        {u"", {{u"", -1}}},
    };
    for (const Case& c : cases)
    {
        const CString text(c.text);
        int pos = 0;
        for (const auto& [token, after] : c.calls)
        {
            EXPECT_EQ(std::u16string(text.Tokenize(_T(", "), pos)), token) << std::string(text.ToUtf8());
            EXPECT_EQ(pos, after) << std::string(text.ToUtf8()) << " after " << std::string(CString(token.c_str()).ToUtf8());
        }
    }
    // A start already past the end gives an empty token and -1.
    int past = 7;
    EXPECT_TRUE(CString(_T("ab")).Tokenize(_T(" "), past).IsEmpty());
    EXPECT_EQ(past, -1);
}

TEST(CString, Utf8RoundTrip)
{
    // The surrogate pair becomes one four-byte sequence, and converting back restores the pair.
    const CString s(u"A\u00E9\u20AC\xD83D\xDE00z");
    const std::string utf8 = s.ToUtf8();
    EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(CString::FromUtf8(utf8), s);
    // Built from a const char*, plain ASCII text equals the wide literal.
    EXPECT_EQ(CString("plain"), _T("plain"));
}

TEST(CString, BadUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},                     // overlong
        {"\xE2\x82", u"\uFFFD\uFFFD"},                     // cut short
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    // The expectations give one U+FFFD per offending byte: two for the two-byte overlong form, two
    // for the cut three-byte form, four for the form above U+10FFFF.
    for (const Case& c : cases)
        EXPECT_EQ(CString::FromUtf8(c.bytes).str(), c.expected);
    // A lone surrogate cannot be written as UTF-8.
    EXPECT_EQ(CString(u"x\xD800y").ToUtf8(), "x\xEF\xBF\xBDy");
}

TEST(CString, Windows1252RoundTripsEveryByte)
{
    std::string all;
    // Bytes 1 to 255, each of which must map to its own character and back to the same byte.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const CString s = CString::FromCp1252(all);
    ASSERT_EQ(s.GetLength(), 255);
    EXPECT_EQ(s.ToCp1252(), all);

    EXPECT_EQ(CString::FromCp1252("\x80"), u"\u20AC");
    EXPECT_EQ(CString::FromCp1252("\x93q\x94"), u"\u201Cq\u201D");
    EXPECT_EQ(CString::FromCp1252("\xE9\xFF"), u"\u00E9\u00FF");
    // Letters from the 0x80 to 0x9F range map back to their single bytes. Characters outside the
    // code page give one '?' per UTF-16 unit, so the Cyrillic letter and the two halves of the
    // surrogate pair give three.
    EXPECT_EQ(CString(u"\u20AC \u0152 \u017E").ToCp1252(), "\x80 \x8C \x9E");
    // Characters outside the code page.
    EXPECT_EQ(CString(u"\u0416\xD83D\xDE00").ToCp1252(), "???");
}

TEST(Utf8, WellFormedTextIsToldFromOtherBytes)
{
    struct Case
    {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},              // two bytes
        {"\xE2\x82\xAC", true},             // euro sign, three bytes
        {"\xF0\x9F\x98\x80", true},         // four bytes
        {"caf\xE9", false},                 // a Windows-1252 letter
        {"\xC3", false},                    // cut short
        {"\xE2\x82", false},                // cut short
        {"\xC0\xAF", false},                // overlong
        {"\xE0\x80\xAF", false},            // overlong
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xF4\x90\x80\x80", false},        // above U+10FFFF
        {"\x80", false},                    // a lone continuation byte
        {"\xC3\x28", false},                // a continuation byte missing
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf::IsValidUtf8(c.bytes), c.valid) << c.bytes;
}
