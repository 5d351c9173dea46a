#pragma once
// CGraphMathCond, "Math Expression": maps channel values through two expressions
// of a small language (PIXEL, VAR1, VAR2, numbers, + - * / % ^, parentheses, RND,
// ABS, SIN, COS, MIN, MAX), chosen per value by one or two comparisons. Each
// expression is evaluated once per value 0..255 into a table.

#include "objects/common/ObjectFrame.h"
#include "objects/compose/math/StringTokenizer.h"

class CGraphMathCond : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowChannel,
        kRowIfCaption,
        kRowTest1,
        kRowValue1,
        kRowAndOr,
        kRowTest2,
        kRowValue2,
        kRowThenCaption,
        kRowThen,
        kRowElseCaption,
        kRowElse,
        kRowErrors,
        kRowVar1,
        kRowVar2,
    };

    CGraphMathCond();
    ~CGraphMathCond() override;
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnParamChanged(int param) override;
    GF_FULL_SIZE_INFO_STORE

    // Rebuilds the THEN and ELSE tables from the rows and writes row 11.
    void BuildTables();
    // Whether value v passes the comparisons of rows 2 to 6.
    bool TestValue(int v) const;

    // The evaluator: each level reads tokens from m_Tokenizer.
    float ParseExpression();
    float ParseTerm();
    float ParsePower();
    float ParsePrimary();
    float ParseAtom();
    float EvalWord(const CString& word);
    // Reads "(" a [, b] ")" for a function of n arguments into args.
    void ParseArguments(int n, float* args);

    // Parentheses and function calls nested deeper than this stop the evaluation.
    static constexpr int kMaxNesting = 64;

    CString m_strErrorMessage;
    int m_nPixel;
    int m_bTablesValid;
    int m_nValue1, m_nValue2;
    int m_nTest1, m_nAndOr, m_nTest2;
    double m_dVar1, m_dVar2;
    CStringTokenizer m_Tokenizer;
    CSizeInfo m_Size;
    BYTE* m_pThen;
    BYTE* m_pElse;

private:
    // Fills a table from an expression text; false when the evaluation failed.
    bool BuildTable(const CString& text, BYTE* table);
    void SetErrorText(LPCTSTR text);
    // Counts one level of nesting; false (with the error set) past the limit.
    bool EnterNesting();

    int m_nNesting = 0;
    bool m_bTooDeep = false;
};
