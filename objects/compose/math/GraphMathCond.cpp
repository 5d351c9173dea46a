/*
 * Evaluates two user expressions over PIXEL, VAR1 and VAR2 into 256-entry byte tables, then
 * applies them to pixels according to a one- or two-part comparison. BuildTables reads the rows
 * and calls BuildTable, which runs a recursive-descent evaluator (ParseExpression, ParseTerm,
 * ParsePower, ParsePrimary, ParseAtom) once for each byte value, with m_nPixel set to that value.
 * Errors from either table are written into the Errors row. Process rebuilds the tables when
 * OnParamChanged has cleared m_bTablesValid or when a value or slider has changed. It then merges
 * Then and Else into one map through TestValue and applies that map to the chosen channels over
 * parallel ranges.
 */
#include "objects/compose/math/GraphMathCond.h"

#include "objects/common/PixelLoop.h"
#include "objects/common/ToneObjectSupport.h"
#include "platform/base/Rand.h"

#include <cmath>
#include <cstring>

GF_REGISTER_NODE(NODE_MATHCOND, CGraphMathCond)

namespace
{
constexpr const char16_t* kDivisionByZero = u"Divizion by zero";
constexpr const char16_t* kTooDeep = u"Expression nested too deeply";

// trunc(v + 0.5) limited to 0..255; NaN gives 0.
BYTE RoundToByte(float v)
{
    const float r = v + 0.5f;
    // Rounds half up before truncating: 2.4 becomes 2.9 and then 2, while 254.6 becomes 255.1 and
    // is limited to 255.
    if (!(r > 0.0f))
        return 0;
    if (r >= 255.0f)
        return 255;
    return static_cast<BYTE>(static_cast<int>(r));
}

bool Compare(int test, int v, int against)
{
    // The test numbers follow the combo order: 0 Always, 1 Equal, 2 Smaller, 3 Larger, 4 Not.
    switch (test)
    {
    case 0:
        return true;
    case 1:
        return v == against;
    case 2:
        return v < against;
    case 3:
        return v > against;
    case 4:
        return v != against;
    default:
        return false;
    }
}
} // namespace

namespace
{
constexpr NodeFrame kMathCondFrame{
    .category = CATEGORY_BUILDINGBLOCK, .width = 80, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMathCondRows[] = {
    {u"All Channels|Red Channel|Green Channel|Blue Channel|Alpha Channel", TYPE_COMBO, 0, 0, 4},
    {u"If PIXEL Value", TYPE_LABEL, 0, 0, 1},
    {u"Always|is Equal to|is Smaller than|is Larger than|is Not", TYPE_COMBO, 2, 0, 4},
    {u"Value", TYPE_INTEGER, 128, 0, 255},
    {u"AND|OR", TYPE_ONEOFMANY, 0, 0, 1},
    {u"<Skip>|is Equal to|is Smaller than|is Larger than|is Not", TYPE_COMBO, 0, 0, 4},
    {u"Value", TYPE_INTEGER, 0, 0, 255},
    {u"Then PIXEL = ", TYPE_LABEL, 0, 0, 1},
    {u"PIXEL * VAR1", TYPE_MULTIEDIT, 0, 0, 0},
    {u"Else PIXEL =", TYPE_LABEL, 0, 0, 1},
    {u"255 - PIXEL * VAR2", TYPE_MULTIEDIT, 0, 0, 0},
    {u"No Errors", TYPE_TEXT, 0, 0, 0},
    {u"VAR1", TYPE_SLIDER, 0.8, 0, 1},
    {u"VAR2", TYPE_SLIDER, 1, 0, 1},
};
} // namespace

CGraphMathCond::CGraphMathCond()
    : CGraphNode(u"Math Expression",
                 u"Simple Math Expression. The current pixel value variable is PIXEL. You can use sliders VAR1 and "
                 u"VAR2 in the expression",
                 u"expression"),
      m_nPixel(0), m_bTablesValid(0), m_nValue1(0), m_nValue2(0), m_nTest1(0), m_nAndOr(0), m_nTest2(0),
      m_dVar1(0), m_dVar2(0), m_pThen(new BYTE[256]), m_pElse(new BYTE[256])
{
    ApplyFrame(*this, kMathCondFrame);
    AddRows(*this, kMathCondRows);
    for (int i = 0; i < 256; ++i)
        m_pThen[i] = m_pElse[i] = static_cast<BYTE>(i);
}

CGraphMathCond::~CGraphMathCond()
{
    delete[] m_pThen;
    delete[] m_pElse;
}

void CGraphMathCond::ResetParams()
{
    // Channel, the first test and the first value take their declared defaults.
    ResetToDefaults(*this, kMathCondRows, {kRowChannel, kRowTest1, kRowValue1});
    // Not the declared defaults:
    ResetRows(*this, {{kRowAndOr, 1}, {kRowTest2, 1}, {kRowValue2, 128}});
}

void CGraphMathCond::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Expression", u"Math Expression", dc, sx, sy, selectedId, z);
}

int CGraphMathCond::OnParamChanged(int)
{
    // Any row change, including Channel, forces a full table rebuild on the next Process.
    m_bTablesValid = 0;
    return 0;
}

bool CGraphMathCond::TestValue(int v) const
{
    const bool first = Compare(m_nTest1, v, m_nValue1);
    // Test2 0 is "<Skip>", so AndOr is then ignored. Example: Test1 Smaller 128, OR, Test2 Larger
    // 200; v = 210 passes through the second test.
    if (m_nTest2 == 0)
        return first;
    const bool second = Compare(m_nTest2, v, m_nValue2);
    return m_nAndOr == 0 ? (first && second) : (first || second);
}

// ---- The evaluator ----

void CGraphMathCond::SetErrorText(LPCTSTR text)
{
    // Apart from this case, a later error overwrites an earlier one within the same evaluation.
    if (!m_bTooDeep) // the nesting error ends the evaluation and stays
        m_strErrorMessage = text;
}

bool CGraphMathCond::EnterNesting()
{
    if (m_bTooDeep)
        return false;
    // Depth counts every open parenthesis, including function argument lists and parenthesised
    // exponents. Each caller decrements m_nNesting once its inner ParseExpression returns.
    if (m_nNesting >= kMaxNesting)
    {
        m_strErrorMessage = kTooDeep;
        m_bTooDeep = true;
        return false;
    }
    ++m_nNesting;
    return true;
}

float CGraphMathCond::ParseExpression()
{
    // Once the depth error is set, each new expression level returns 0 without parsing.
    if (m_bTooDeep)
        return 0;
    float v = ParseTerm();
    for (;;)
    {
        // Left-associative: "10 - 3 - 2" gives (10 - 3) - 2 = 5. Any other token, such as the ')'
        // that ParsePrimary expects, is pushed back for the caller.
        const int t = m_Tokenizer.NextToken();
        if (t == '+')
            v = v + ParseTerm();
        else if (t == '-')
            v = v - ParseTerm();
        else
        {
            m_Tokenizer.PushBack();
            return v;
        }
    }
}

float CGraphMathCond::ParseTerm()
{
    float v = ParsePower();
    for (;;)
    {
        const int t = m_Tokenizer.NextToken();
        if (t == '*')
            v = v * ParsePower();
        else if (t == '/' || t == '%')
        {
            const float r = ParsePower();
            // With a zero divisor the left value is kept and the error is set, which zeroes the
            // whole table. "PIXEL / (PIXEL - 5)" fails at byte value 5.
            if (r == 0.0f)
                SetErrorText(kDivisionByZero);
            else
                v = t == '/' ? v / r : std::fmod(v, r);
        }
        else
        {
            m_Tokenizer.PushBack();
            return v;
        }
    }
}

float CGraphMathCond::ParsePower()
{
    // '^' binds tighter than '*' and chains left to right: "2^3^2" is (2^3)^2 = 64. A negative
    // base with a fractional exponent gives NaN, which RoundToByte turns into 0.
    float v = ParsePrimary();
    for (;;)
    {
        int t = m_Tokenizer.NextToken();
        if (t != '^')
        {
            m_Tokenizer.PushBack();
            return v;
        }
        float e = 0;
        t = m_Tokenizer.NextToken();
        if (t == '(')
        {
            // On depth overflow the base is returned unchanged; the error already set fails the
            // table.
            if (!EnterNesting())
                return v;
            e = ParseExpression();
            --m_nNesting;
            if (m_Tokenizer.NextToken() != ')')
            {
                SetErrorText(u"Missing matching ')' !");
                // The missing ')' is reported, and the token is pushed back so parsing can go on.
                m_Tokenizer.PushBack();
            }
        }
        else
        {
            m_Tokenizer.PushBack();
            e = ParseAtom();
        }
        v = std::pow(v, e);
    }
}

float CGraphMathCond::ParsePrimary()
{
    // Only '(' opens a group. A bare '-' token goes to ParseAtom, where it is a syntax error.
    if (m_Tokenizer.NextToken() != '(')
    {
        m_Tokenizer.PushBack();
        return ParseAtom();
    }
    if (!EnterNesting())
        return 0;
    const float v = ParseExpression();
    --m_nNesting;
    if (m_Tokenizer.NextToken() != ')')
    {
        SetErrorText(u"Missing matching ')' !");
        m_Tokenizer.PushBack();
    }
    return v;
}

float CGraphMathCond::ParseAtom()
{
    if (m_bTooDeep)
        return 0;
    const int t = m_Tokenizer.NextToken();
    if (t == CStringTokenizer::TT_INTEGER)
    {
        const double n = m_Tokenizer.GetNumber();
        // Integers are whole already; out of the int range the value is kept as it is.
        return n < 2147483647.0 ? static_cast<float>(static_cast<int>(n)) : static_cast<float>(n);
    }
    if (t == CStringTokenizer::TT_NUMBER)
        return static_cast<float>(m_Tokenizer.GetNumber());
    if (t == CStringTokenizer::TT_WORD)
        return EvalWord(m_Tokenizer.GetWord());
    CString text;
    m_Tokenizer.ToString(text);
    // The message quotes the offending token as the tokenizer renders it.
    SetErrorText(CString(u"Syntax error. Expecting number or string: ") + text);
    return 0;
}

float CGraphMathCond::EvalWord(const CString& word)
{
    CString w = word;
    // Names are matched case-insensitively, so "pixel", "Var1" and "sin" all work.
    w.MakeUpper();
    if (w == u"PIXEL")
        return static_cast<float>(m_nPixel);
    if (w == u"VAR1")
        return static_cast<float>(m_dVar1);
    if (w == u"VAR2")
        return static_cast<float>(m_dVar2);
    float a[2] = {0, 0};
    if (w == u"RND")
    {
        ParseArguments(1, a);
        // RND is evaluated afresh for each of the 256 byte values, so each table entry gets its
        // own draw. That draw stays fixed until the tables are rebuilt.
        return static_cast<float>(GfRand() * 3.051850947599719e-05 * a[0]);
    }
    if (w == u"ABS")
    {
        ParseArguments(1, a);
        return std::fabs(a[0]);
    }
    if (w == u"SIN")
    {
        ParseArguments(1, a);
        // SIN and COS take their argument in radians.
        return std::sin(a[0]);
    }
    if (w == u"COS")
    {
        ParseArguments(1, a);
        return std::cos(a[0]);
    }
    if (w == u"MIN")
    {
        ParseArguments(2, a);
        return a[0] < a[1] ? a[0] : a[1];
    }
    if (w == u"MAX")
    {
        ParseArguments(2, a);
        return a[0] > a[1] ? a[0] : a[1];
    }
    // An unknown name is an error and evaluates to 0.
    SetErrorText(CString(u"Syntax error. Expecting number or string: ") + word);
    return 0;
}

void CGraphMathCond::ParseArguments(int n, float* args)
{
    // Arguments not reached keep the 0 their caller gave them; the error that stopped parsing
    // fails the table anyway.
    int t = m_Tokenizer.NextToken();
    if (t != '(')
    {
        CString text;
        m_Tokenizer.ToString(text);
        SetErrorText(CString(u"Expecting '(' after function call: ") + text);
        m_Tokenizer.PushBack();
        return;
    }
    if (!EnterNesting())
        return;
    args[0] = ParseExpression();
    t = m_Tokenizer.NextToken();
    // Only two-argument functions read a ','. A ',' after the single argument of SIN or ABS falls
    // through to the ')' check and is reported there.
    if (n == 2)
    {
        if (t == ',')
        {
            args[1] = ParseExpression();
            t = m_Tokenizer.NextToken();
        }
        else
        {
            CString text(u"Expecting ','\nThis function needs ");
            text.AppendFormat(u"%d parameters", n);
            SetErrorText(text);
        }
    }
    // The depth is restored before the ')' check, so it is correct even when the ')' is missing.
    --m_nNesting;
    if (t != ')')
    {
        SetErrorText(u"Missing end of function ')' !");
        m_Tokenizer.PushBack();
    }
}

bool CGraphMathCond::BuildTable(const CString& text, BYTE* table)
{
    // Parsing restarts from the start of the text for each byte value, with position, nesting and
    // the depth flag reset. The caller must empty m_strErrorMessage first, because the check below
    // sees any message that is already there.
    m_Tokenizer.SetText(text);
    for (int i = 0; i < 256; ++i)
    {
        m_Tokenizer.Reset(0);
        m_nPixel = i;
        m_nNesting = 0;
        m_bTooDeep = false;
        const float r = ParseExpression();
        if (!m_strErrorMessage.IsEmpty())
        {
            // The first error zeroes the whole table, so a failed expression maps every byte to 0.
            std::memset(table, 0, 256);
            return false;
        }
        table[i] = RoundToByte(r);
    }
    return true;
}

void CGraphMathCond::BuildTables()
{
    // Copies of the rows let Process spot changed values and sliders, and they are what TestValue
    // reads.
    m_nValue1 = static_cast<int>(GetParamValue(kRowValue1));
    m_nValue2 = static_cast<int>(GetParamValue(kRowValue2));
    m_nTest1 = static_cast<int>(GetParamValue(kRowTest1));
    m_nAndOr = static_cast<int>(GetParamValue(kRowAndOr));
    m_nTest2 = static_cast<int>(GetParamValue(kRowTest2));
    m_dVar1 = GetParamValue(kRowVar1);
    m_dVar2 = GetParamValue(kRowVar2);

    m_strErrorMessage.Empty();
    const bool thenOk = BuildTable(GetParamLabel(kRowThen), m_pThen);
    const CString thenError = m_strErrorMessage;
    m_strErrorMessage.Empty();
    const bool elseOk = BuildTable(GetParamLabel(kRowElse), m_pElse);
    const CString elseError = m_strErrorMessage;
    // If both expressions fail, only the THEN error is shown.
    if (!thenOk)
        m_Params.SetLabel(kRowErrors, CString(u"THEN: ") + thenError);
    else if (!elseOk)
        m_Params.SetLabel(kRowErrors, CString(u"ELSE: ") + elseError);
    else
        m_Params.SetLabel(kRowErrors, u"No Errors");
    m_bTablesValid = 1;
}

int CGraphMathCond::Process(CQuickBitmap* input)
{
    // Every byte of the output is written below, from the input.
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    int k = 0;
    // A multi-channel input offers All, its three colour channels and Alpha. A single-channel
    // input fixes the row at 0, so k stays 0 and B, G and R are all mapped.
    if (input->m_nChannel < 1)
    {
        m_Params.SetLabel(kRowChannel,
                          GetChannelList(input->m_nColorModel, TRUE, FALSE) + u"|Alpha Channel");
        m_Params.SetRange(kRowChannel, 0, 4);
        k = static_cast<int>(GetParamValue(kRowChannel));
    }
    else
    {
        m_Params.SetLabel(kRowChannel, GetChannelCaption(input->m_nColorModel, input->m_nChannel) + u" Channel");
        m_Params.SetRange(kRowChannel, 0, 0);
        SetParamValue(kRowChannel, 0);
    }
    // This compares the rows with the copies from the last build, so a changed value or slider
    // forces a rebuild even while m_bTablesValid is set.
    if (static_cast<int>(GetParamValue(kRowValue1)) != m_nValue1 ||
        static_cast<int>(GetParamValue(kRowValue2)) != m_nValue2 || GetParamValue(kRowVar1) != m_dVar1 ||
        GetParamValue(kRowVar2) != m_dVar2)
        m_bTablesValid = 0;
    if (!m_bTablesValid)
        BuildTables();

    BYTE map[256];
    // The test depends only on the byte value, so both tables fold into one map. With Test1
    // Smaller 128, bytes 0..127 take Then and bytes 128..255 take Else.
    for (int b = 0; b < 256; ++b)
        map[b] = TestValue(b) ? m_pThen[b] : m_pElse[b];
    // The combo indices map to byte offsets as follows: 1 Red maps offset 2, 2 Green offset 1, 3
    // Blue offset 0, and 4 Alpha offset 3.
    const bool mapped[4] = {k == 0 || k == 3, k == 0 || k == 2, k == 0 || k == 1, k == 4}; // B, G, R, A
    const BYTE* src = input->GetBits();
    tone::ForPixels(static_cast<size_t>(m_bmpOutput.GetWidth()) * m_bmpOutput.GetHeight(),
                    [&](size_t first, size_t end)
                    {
                        // The all-channel path maps the three colour bytes and copies alpha
                        // unchanged.
                        if (k == 0)
                        {
                            for (size_t i = first; i < end; ++i)
                            {
                                const BYTE* s = src + i * 4;
                                BYTE* d = out + i * 4;
                                d[0] = map[s[0]];
                                d[1] = map[s[1]];
                                d[2] = map[s[2]];
                                d[3] = s[3];
                            }
                            return;
                        }
                        for (size_t i = first; i < end; ++i)
                            for (int c = 0; c < 4; ++c)
                                out[i * 4 + c] = mapped[c] ? map[src[i * 4 + c]] : src[i * 4 + c];
                    });
    return 1;
}
