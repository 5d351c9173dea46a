// Math, the expression tokenizer and Math Expression.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/compose/math/GraphMath.h"
#include "objects/compose/math/GraphMathCond.h"
#include "objects/compose/math/StringTokenizer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace objtest;

namespace
{
// Each entry pairs a node type id with a check that the object the harness creates for that id is
// of the expected class.
const ObjectEntry kMathObjects[] = {
    {.type = NODE_MATH, .isClass = IsA<CGraphMath>},
    {.type = NODE_MATHCOND, .isClass = IsA<CGraphMathCond>},
};

TEST(MathObjects, PassTheHarness)
{
    CheckObjects(kMathObjects);
}

// A 1-row image of the given B = G = R values, alpha 77.
void FillGrey(CQuickBitmap& image, const std::vector<int>& values)
{
    // Width is the number of values and height is 1. Pixel i therefore starts at byte i * 4, in B,
    // G, R, A order.
    image.Create(static_cast<int>(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i)
    {
        BYTE* p = image.GetBits() + i * 4;
        p[0] = p[1] = p[2] = static_cast<BYTE>(values[i]);
        // Alpha is set to a marker value so the tests can see that the objects carry alpha through
        // untouched.
        p[3] = 77;
    }
}

// Collects byte c (0 blue, 1 green, 2 red, 3 alpha) of every pixel. It reads width * height pixels
// as one packed run of 4-byte pixels.
std::vector<int> Channel(const CQuickBitmap& image, int c)
{
    std::vector<int> out;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        out.push_back(image.GetBits()[i * 4 + c]);
    return out;
}

// ---- Math ----

TEST(Math, FunctionsOnGreyLevels)
{
    // function is the value written to the Function row and v the value written to the Value row.
    // in and out are grey levels before and after processing.
    struct Case
    {
        int function;
        double v;
        std::vector<int> in, out;
    } cases[] = {
        {8, 1, {0, 100, 200}, {128, 228, 255}},   // add 128, saturating
        {9, 1, {0, 100, 200}, {0, 0, 72}},        // subtract 128, stopping at 0
        {7, 0, {10, 100, 250}, {0, 0, 0}},        // mult by 0: black
        {7, 2, {10, 100, 250}, {20, 200, 255}},   // mult, cut to 255
        {10, 0.5, {10, 20, 30}, {0, 63, 127}},    // normalize onto 0..127.5
        {0, 1, {0, 128, 255}, {0, 64, 255}},      // sqr stretched to 0..255
        {3, 1, {0, 100, 200}, {0, 255, 255}},     // lower half: cut at 50 %
    };
    // Worked rows: add 200 + 128 = 328, which saturates to 255; subtract gives 200 - 128 = 72;
    // mult 2 sends 250 to 500, cut to 255. Norm 0.5 maps 10..30 onto 0..127.5, so 20 gives 63.75
    // and is stored as 63. Sqr stretched gives (128/255)² * 255 = 64.25, stored as 64. Each case
    // gets a fresh object so no parameter leaks between cases.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "function " << c.function << " v " << c.v);
        auto math = MakeObjectAs<CGraphMath>(NODE_MATH);
        math->SetParamValue(CGraphMath::kRowFunction, c.function);
        math->SetParamValue(CGraphMath::kRowValue, c.v);
        CQuickBitmap input;
        FillGrey(input, c.in);
        ASSERT_EQ(math->Process(&input), 1);
        // The input has B = G = R, so blue and red must both equal the expected grey.
        EXPECT_EQ(Channel(math->m_bmpOutput, 0), c.out);
        EXPECT_EQ(Channel(math->m_bmpOutput, 2), c.out);
        EXPECT_EQ(Channel(math->m_bmpOutput, 3), std::vector<int>(c.in.size(), 77)) << "alpha kept";
        // Process must leave its input bitmap as it was.
        EXPECT_EQ(Channel(input, 0), c.in) << "input unchanged";
    }
}

TEST(Math, StretchedFunctionsTurnASingleGreyLevelIntoBlack)
{
    // A flat image has no spread of levels. Each of functions 0 through 6 is expected to give 0 in
    // the green channel for every pixel.
    for (int f = 0; f <= 6; ++f)
    {
        auto math = MakeObjectAs<CGraphMath>(NODE_MATH);
        math->SetParamValue(CGraphMath::kRowFunction, f);
        CQuickBitmap input;
        FillGrey(input, {90, 90, 90, 90});
        ASSERT_EQ(math->Process(&input), 1);
        EXPECT_EQ(Channel(math->m_bmpOutput, 1), std::vector<int>(4, 0)) << "function " << f;
    }
}

TEST(Math, CaptionFollowsTheFunctionAndResetChoosesSqr)
{
    const char16_t* names[] = {u"sqr", u"sqrt", u"exp", u"Lower", u"Upper", u"sin",
                               u"cos", u"mult", u"add", u"subtr", u"norm"};
    // ShortName indexes 11 names. 20 wraps to 20 mod 11 = 9, which gives "subtr".
    for (int f = 0; f < 11; ++f)
        EXPECT_EQ(CString(CGraphMath::ShortName(f)), names[f]);
    EXPECT_EQ(CString(CGraphMath::ShortName(20)), u"subtr") << "index modulo 11";
    auto math = MakeObjectAs<CGraphMath>(NODE_MATH);
    math->SetParamValue(CGraphMath::kRowFunction, 9);
    math->SetParamValue(CGraphMath::kRowValue, 0.3);
    // After drawing, the caption is "Math" even though function 9 is selected.
    DrawOnCanvas(*math);
    EXPECT_EQ(math->m_strName, u"Math");
    // ResetParams puts Function back to 0 (sqr) but leaves Value at 0.3.
    math->ResetParams();
    EXPECT_EQ(math->GetParamValue(CGraphMath::kRowFunction), 0);
    EXPECT_DOUBLE_EQ(math->GetParamValue(CGraphMath::kRowValue), 0.3);
}

// ---- Tokenizer ----

// The tokens of a text: "W:word", "S:string", "I:number" (-2), "D:number" (-3),
// "C:c" (ordinary character), "EOL", ending at "EOF".
std::vector<std::string> Tokens(CStringTokenizer& t)
{
    std::vector<std::string> out;
    // The guard caps a run at 100 tokens. A tokenizer that never reports EOF then gives a list
    // that fails the comparison instead of looping forever.
    for (int guard = 0; guard < 100; ++guard)
    {
        const int code = t.NextToken();
        CString text;
        // ToString gives the printable form of the current token. As the cases show, numbers print
        // with six decimals and ordinary characters print quoted.
        t.ToString(text);
        switch (code)
        {
        case CStringTokenizer::TT_EOF:
            out.push_back("EOF");
            // The EOF token prints as "EOF".
            EXPECT_EQ(text, u"EOF");
            return out;
        case CStringTokenizer::TT_EOL:
            out.push_back("EOL");
            break;
        case CStringTokenizer::TT_INTEGER:
            out.push_back("I:" + text.ToUtf8());
            break;
        case CStringTokenizer::TT_NUMBER:
            out.push_back("D:" + text.ToUtf8());
            break;
        case CStringTokenizer::TT_WORD:
            out.push_back("W:" + text.ToUtf8());
            break;
        case CStringTokenizer::TT_STRING:
            out.push_back("S:" + text.ToUtf8());
            break;
        default:
            out.push_back("C:" + text.ToUtf8());
            break;
        }
    }
    return out;
}

std::vector<std::string> Tokens(const char16_t* text)
{
    CStringTokenizer t;
    t.SetText(text);
    return Tokens(t);
}

TEST(StringTokenizer, SplitsTexts)
{
    using V = std::vector<std::string>;
    struct Case
    {
        const char16_t* text;
        V tokens;
    } cases[] = {
        {u"PIXEL*0.5", {"W:PIXEL", "C:'*'", "D:0.500000", "EOF"}},
        {u"12", {"I:12.000000", "EOF"}},
        {u"1.2.3", {"D:1.200000", "C:'.'", "I:3.000000", "EOF"}},
        {u".5", {"C:'.'", "I:5.000000", "EOF"}},
        {u"-5", {"C:'-'", "I:5.000000", "EOF"}},
        {u"VAR1 1VAR", {"W:VAR1", "I:1.000000", "W:VAR", "EOF"}},
        {u"a // note\nb", {"W:a", "W:b", "EOF"}},
        {u"a /* x\n y */ b", {"W:a", "W:b", "EOF"}},
        {u"a { note } b", {"W:a", "W:b", "EOF"}},
        {u"a /* open", {"W:a", "EOF"}},
        {u"a/b", {"W:a", "C:'/'", "W:b", "EOF"}},
        {u"", {"EOF"}},
        {u"  \t\r\n ", {"EOF"}},
        {u"'it\\'s' \"a\\tb\\101\"", {"S:it's", "S:a\tbA", "EOF"}},
        {u"\u0130", {"C:'\u0130'", "EOF"}}, // no digit 0, no word character
        {u"x\u0130y", {"W:x", "C:'\u0130'", "W:y", "EOF"}},
        {u"\u00e9t\u00e9", {"W:\u00e9t\u00e9", "EOF"}}, // codes 128..255 are word characters
        {u"MIN(3,4)", {"W:MIN", "C:'('", "I:3.000000", "C:','", "I:4.000000", "C:')'", "EOF"}},
    };
    // Each text is split by a fresh tokenizer through the overload that takes a string.
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << CString(c.text).ToUtf8();
}

TEST(StringTokenizer, ResetRepeatsAndPushBackReturnsTheSameToken)
{
    CStringTokenizer t;
    t.SetText(u"A + 2.5");
    const auto first = Tokens(t);
    // Reset(0) rewinds to the start, so the same token list comes out again.
    t.Reset(0);
    EXPECT_EQ(Tokens(t), first);
    t.Reset(0);
    EXPECT_EQ(t.NextToken(), CStringTokenizer::TT_WORD);
    // PushBack makes the next NextToken return the same token again instead of advancing. GetWord
    // then still gives "A".
    t.PushBack();
    EXPECT_EQ(t.NextToken(), CStringTokenizer::TT_WORD);
    EXPECT_EQ(t.GetWord(), u"A");
    // An ordinary character token is returned as its own character code.
    EXPECT_EQ(t.NextToken(), '+');
    t.Reset(-1);
    EXPECT_EQ(t.NextToken(), CStringTokenizer::TT_EOF) << "a negative start ends the text";
}

TEST(StringTokenizer, SignificantLineEndsAndLowerCase)
{
    CStringTokenizer t;
    // With line ends significant, "\r\n" yields one EOL, not two. Lower-case mode lowers word
    // tokens, and GetLine is 3 after the two line ends.
    t.m_bEolSignificant = 1;
    t.m_bLowerCaseMode = 1;
    t.SetText(u"Ab\r\nC\nd");
    EXPECT_EQ(Tokens(t), (std::vector<std::string>{"W:ab", "EOL", "W:c", "EOL", "W:d", "EOF"}));
    EXPECT_EQ(t.GetLine(), 3);
    // With all three comment styles switched off, "{", "/" and "}" come back as ordinary
    // characters instead of opening comments.
    t.m_bSlashSlashComments = t.m_bSlashStarComments = 0;
    t.m_bBraceComments = 0;
    t.SetText(u"{//}");
    t.Reset(0);
    EXPECT_EQ(Tokens(t), (std::vector<std::string>{"C:'{'", "C:'/'", "C:'/'", "C:'}'", "EOF"}));
}

TEST(StringTokenizer, LongNumbersStayFinite)
{
    CStringTokenizer t;
    // The first number is "0." followed by 400 zeros and a 1. The second is 400 nines.
    t.SetText(CString(u"0.") + CString(u'0', 400) + u"1 " + CString(u'9', 400));
    EXPECT_EQ(t.NextToken(), CStringTokenizer::TT_NUMBER);
    // The tiny fraction reads back as exactly 0.0, and the long integer as a value above 1e300.
    EXPECT_EQ(t.GetNumber(), 0.0);
    EXPECT_EQ(t.NextToken(), CStringTokenizer::TT_INTEGER);
    EXPECT_GT(t.GetNumber(), 1e300);
    auto e = MakeObjectAs<CGraphMathCond>(NODE_MATHCOND);
    e->m_Params.SetLabel(CGraphMathCond::kRowThen, CString(u'9', 400) + u" - PIXEL");
    e->BuildTables();
    // The huge THEN value minus PIXEL is clamped to 255 in the table entry for pixel 0.
    EXPECT_EQ(e->m_pThen[0], 255);
}

// ---- Math Expression ----

std::unique_ptr<CGraphMathCond> MakeExpression(const char16_t* thenText, const char16_t* elseText = nullptr)
{
    auto e = MakeObjectAs<CGraphMathCond>(NODE_MATHCOND);
    // A null text leaves that row's default expression in place.
    if (thenText)
        e->m_Params.SetLabel(CGraphMathCond::kRowThen, thenText);
    if (elseText)
        e->m_Params.SetLabel(CGraphMathCond::kRowElse, elseText);
    return e;
}

std::vector<int> Table(const BYTE* table)
{
    // A table holds one output byte for each input level 0..255.
    return std::vector<int>(table, table + 256);
}

TEST(MathExpression, DefaultsMapValuesThroughThenAndElse)
{
    // With every row at its default, levels 100, 200, 127 and 128 map to 80, 55, 102 and 127.
    // Alpha stays 77.
    auto e = MakeExpression(nullptr);
    CQuickBitmap input;
    FillGrey(input, {100, 200, 127, 128});
    ASSERT_EQ(e->Process(&input), 1);
    EXPECT_EQ(Channel(e->m_bmpOutput, 0), (std::vector<int>{80, 55, 102, 127}));
    EXPECT_EQ(Channel(e->m_bmpOutput, 3), std::vector<int>(4, 77));
    EXPECT_EQ(e->GetParamLabel(CGraphMathCond::kRowErrors), u"No Errors");
    EXPECT_EQ(e->GetParamLabel(CGraphMathCond::kRowChannel),
              u"RGB|Red Channel|Green Channel|Blue Channel|Alpha Channel");
}

TEST(MathExpression, ErrorsAreReportedVerbatim)
{
    struct Case
    {
        const char16_t* thenText;
        const char16_t* elseText;
        const char16_t* message;
    } cases[] = {
        {u"PIXEL / (PIXEL - 10)", nullptr, u"THEN: Divizion by zero"},
        {u"PIXEL % (PIXEL - 10)", nullptr, u"THEN: Divizion by zero"},
        {u"MIN(PIXEL)", nullptr, u"THEN: Expecting ','\nThis function needs 2 parameters"},
        {u"SIN PIXEL", nullptr, u"THEN: Expecting '(' after function call: PIXEL"},
        {u"(PIXEL + 1", nullptr, u"THEN: Missing matching ')' !"},
        {u"ABS(PIXEL", nullptr, u"THEN: Missing end of function ')' !"},
        {u"PIXEL +", nullptr, u"THEN: Syntax error. Expecting number or string: EOF"},
        {u"- 5", nullptr, u"THEN: Syntax error. Expecting number or string: '-'"},
        {u"PIXEL * FOO", nullptr, u"THEN: Syntax error. Expecting number or string: FOO"},
        {u"1 +", u"2 +", u"THEN: Syntax error. Expecting number or string: EOF"},
        {u"PIXEL", u"(1", u"ELSE: Missing matching ')' !"},
    };
    // Each case builds its expression on a fresh object and compares the Errors row text exactly.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.thenText).ToUtf8());
        auto e = MakeExpression(c.thenText, c.elseText);
        e->BuildTables();
        EXPECT_EQ(e->GetParamLabel(CGraphMathCond::kRowErrors), c.message);
        // The message prefix shows which expression failed, and that expression's table must be
        // all zeros. When both fail, as in "1 +" and "2 +", only the THEN error is reported.
        const bool thenFailed = CString(c.message).Left(4) == u"THEN";
        EXPECT_EQ(Table(thenFailed ? e->m_pThen : e->m_pElse), std::vector<int>(256, 0));
    }
}

TEST(MathExpression, DeepNestingStopsWithAMessage)
{
    // 100000 nested openings of each kind stop with the nesting message and an all-zero THEN
    // table.
    for (const char16_t* unit : {u"(", u"ABS(", u"2^("})
    {
        std::u16string text;
        for (int i = 0; i < 100000; ++i)
            text += unit;
        text += u"1";
        auto e = MakeExpression(text.c_str());
        e->BuildTables();
        EXPECT_EQ(e->GetParamLabel(CGraphMathCond::kRowErrors), u"THEN: Expression nested too deeply");
        EXPECT_EQ(Table(e->m_pThen), std::vector<int>(256, 0));
    }
    // Nesting up to the limit still evaluates.
    std::u16string text(CGraphMathCond::kMaxNesting, u'(');
    // Exactly kMaxNesting parentheses around PIXEL still parse, giving the identity table, so
    // entry 77 is 77.
    text += u"PIXEL" + std::u16string(CGraphMathCond::kMaxNesting, u')');
    auto e = MakeExpression(text.c_str());
    e->BuildTables();
    EXPECT_EQ(e->GetParamLabel(CGraphMathCond::kRowErrors), u"No Errors");
    EXPECT_EQ(e->m_pThen[77], 77);
}

TEST(MathExpression, ValuesOfTheLanguage)
{
    struct Case
    {
        const char16_t* text;
        int pixel, expected;
    } cases[] = {
        {u"pixel * var1", 100, 80},      // lower case reads as upper case
        {u"PIXEL 5", 40, 40},            // a number after the expression is ignored
        {u"0 - PIXEL", 40, 0},           // negative, clamped
        {u"2 + 3 * 4", 0, 14},
        {u"(2 + 3) * 4", 0, 20},
        {u"20 - 5 - 3", 0, 12},          // left associative
        {u"2 ^ 3 ^ 2", 0, 64},           // (2^3)^2
        {u"2 * 3 ^ 2", 0, 18},           // ^ binds tighter
        {u"PIXEL % 7 + 100", 10, 103},
        {u"MAX(PIXEL, 30) + MIN(1, 2)", 10, 31},
        {u"ABS(0 - PIXEL)", 9, 9},
        {u"100 * SIN(0) + 50 * COS(0)", 0, 50},
        {u"PIXEL / 2", 5, 3},            // 2.5 rounds up
        {u"1e", 0, 1},                   // the word e is not read
        {u"PIXEL * 1000", 200, 255},
        {u"0 - 2 ^ 0.5 * 0 + (0 - 1) ^ 0.5", 0, 0}, // NaN gives 0
        {u"VAR2 * 200", 0, 200},
    };
    // Worked values: "pixel * var1" gives 80 at pixel 100, so Var1 starts at 0.8. "VAR2 * 200"
    // gives 200, so Var2 starts at 1. "2 ^ 3 ^ 2" gives (2^3)^2 = 64. "PIXEL % 7 + 100" gives 10 %
    // 7 + 100 = 103. MAX(10, 30) + MIN(1, 2) = 31. 5 / 2 = 2.5 is stored as 3. (0 - 1) ^ 0.5 is
    // NaN, and the entry becomes 0.
    for (const Case& c : cases)
    {
        auto e = MakeExpression(c.text);
        e->BuildTables();
        EXPECT_EQ(e->GetParamLabel(CGraphMathCond::kRowErrors), u"No Errors") << CString(c.text).ToUtf8();
        EXPECT_EQ(e->m_pThen[c.pixel], c.expected) << CString(c.text).ToUtf8();
    }
}

TEST(MathExpression, RandomValuesAreFixedUntilTheTablesAreRebuilt)
{
    // With Test1 at 0 every pixel takes THEN, so the table is filled entirely by RND(255).
    auto e = MakeExpression(u"RND(255)");
    e->SetParamValue(CGraphMathCond::kRowTest1, 0); // always THEN
    CQuickBitmap input;
    FillGrey(input, {5, 6, 7, 8});
    ASSERT_EQ(e->Process(&input), 1);
    const std::vector<int> first = Table(e->m_pThen);
    // More than 100 distinct values among the 256 entries show that each entry is drawn
    // separately.
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 100u);
    ASSERT_EQ(e->Process(&input), 1);
    // A second Process with no parameter change reuses the table built before.
    EXPECT_EQ(Table(e->m_pThen), first) << "no parameter changed";
    // Reporting a change to the THEN row makes the next Process rebuild the table, drawing new
    // random values.
    e->OnParamChanged(CGraphMathCond::kRowThen);
    ASSERT_EQ(e->Process(&input), 1);
    EXPECT_NE(Table(e->m_pThen), first);
}

TEST(MathExpression, TestsChooseBetweenThenAndElse)
{
    struct Case
    {
        int test1, value1, andOr, test2, value2;
        // Per the case notes, test 0 always passes, 1 is equal, 2 smaller, 3 larger and 4 not
        // equal. AndOr 0 combines with AND and 1 with OR. Example: larger than 9 AND not 11 passes
        // 10 and 200 only.
        std::vector<int> passing; // of the values 9, 10, 11, 200
    } cases[] = {
        {0, 0, 0, 0, 0, {1, 1, 1, 1}},
        {1, 10, 0, 0, 0, {0, 1, 0, 0}},
        {3, 9, 0, 4, 11, {0, 1, 0, 1}},     // larger than 9 AND not 11
        {2, 10, 1, 1, 200, {1, 0, 0, 1}},   // smaller than 10 OR equal to 200
    };
    for (const Case& c : cases)
    {
        auto e = MakeExpression(u"1", u"0");
        e->SetParamValue(CGraphMathCond::kRowTest1, c.test1);
        e->SetParamValue(CGraphMathCond::kRowValue1, c.value1);
        e->SetParamValue(CGraphMathCond::kRowAndOr, c.andOr);
        e->SetParamValue(CGraphMathCond::kRowTest2, c.test2);
        e->SetParamValue(CGraphMathCond::kRowValue2, c.value2);
        CQuickBitmap input;
        FillGrey(input, {9, 10, 11, 200});
        ASSERT_EQ(e->Process(&input), 1);
        // THEN is "1" and ELSE is "0", so each output byte marks whether that input value passed.
        EXPECT_EQ(Channel(e->m_bmpOutput, 1), c.passing) << c.test1 << " " << c.test2;
    }
}

TEST(MathExpression, ChannelChoiceAndSplitChannels)
{
    CQuickBitmap input;
    input.Create(1, 1);
    BYTE* p = input.GetBits();
    // The pixel is B 10, G 20, R 30, A 40.
    p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 40;
    const int expected[5][4] = {
        {11, 21, 31, 40}, {10, 20, 31, 40}, {10, 21, 30, 40}, {11, 20, 30, 40}, {10, 20, 30, 41}};
    // Channel 0 adds 1 to all three colours and leaves alpha. Channels 1, 2 and 3 touch only red
    // (byte 2), green (byte 1) and blue (byte 0). Channel 4 touches alpha (byte 3).
    for (int k = 0; k < 5; ++k)
    {
        auto e = MakeExpression(u"PIXEL + 1");
        e->SetParamValue(CGraphMathCond::kRowTest1, 0);
        e->SetParamValue(CGraphMathCond::kRowChannel, k);
        ASSERT_EQ(e->Process(&input), 1);
        const BYTE* q = e->m_bmpOutput.GetBits();
        EXPECT_EQ((std::vector<int>{q[0], q[1], q[2], q[3]}),
                  (std::vector<int>(expected[k], expected[k] + 4)))
            << "channel " << k;
    }
    // With the input marked as a grey image made from one channel, the channel choice collapses.
    // Its label becomes "R Channel", its value is forced to 0, and all three colour bytes get the
    // +1.
    input.m_nChannel = 1; // a grey image made from R
    auto e = MakeExpression(u"PIXEL + 1");
    e->SetParamValue(CGraphMathCond::kRowTest1, 0);
    e->SetParamValue(CGraphMathCond::kRowChannel, 3);
    ASSERT_EQ(e->Process(&input), 1);
    EXPECT_EQ(e->GetParamLabel(CGraphMathCond::kRowChannel), u"R Channel");
    EXPECT_EQ(e->GetParamValue(CGraphMathCond::kRowChannel), 0);
    const BYTE* q = e->m_bmpOutput.GetBits();
    EXPECT_EQ((std::vector<int>{q[0], q[1], q[2], q[3]}), (std::vector<int>{11, 21, 31, 40}));
}

TEST(MathExpression, ResetAndTitle)
{
    auto e = MakeExpression(nullptr);
    e->SetParamValue(CGraphMathCond::kRowVar1, 0.3);
    // ResetParams restores channel, tests and test values (0, 2, 128, 1, 1, 128) but keeps Var1 at
    // 0.3.
    e->ResetParams();
    EXPECT_EQ((std::vector<double>{
                  e->GetParamValue(CGraphMathCond::kRowChannel), e->GetParamValue(CGraphMathCond::kRowTest1),
                  e->GetParamValue(CGraphMathCond::kRowValue1), e->GetParamValue(CGraphMathCond::kRowAndOr),
                  e->GetParamValue(CGraphMathCond::kRowTest2), e->GetParamValue(CGraphMathCond::kRowValue2)}),
              (std::vector<double>{0, 2, 128, 1, 1, 128}));
    EXPECT_DOUBLE_EQ(e->GetParamValue(CGraphMathCond::kRowVar1), 0.3);
    DrawOnCanvas(*e);
    EXPECT_EQ(e->m_strName, u"Math Expression");
}
} // namespace
