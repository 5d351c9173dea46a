#pragma once
// CStringTokenizer: a stream tokenizer over a text held in the object, for the
// expression language of "Math Expression". A 256-entry class table tells white
// space, digits, word characters and quotes apart; numbers with an optional
// decimal point, words, quoted strings and three kinds of comments are
// recognised; one token can be pushed back and the scan rewound to a position.
// UTF-16 units above 255 are ordinary characters.

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CStringTokenizer : public CObject
{
public:
    // Token codes; an ordinary character is returned as its code (0 or above).
    enum
    {
        TT_EOF = -1,
        TT_INTEGER = -2, // a number without a decimal point
        TT_NUMBER = -3,  // a number with a decimal point
        TT_WORD = -4,
        TT_STRING = -5, // a quoted string
        TT_EOL = -6,    // a line end, only when line ends are significant
    };

    CStringTokenizer();

    virtual void ToString(CString& out) const;
    virtual void PushBack() { m_bPushedBack = 1; }
    virtual int NextToken();

    void SetText(const CString& text) { m_strText = text; }
    void Reset(int position);
    double GetNumber() const { return m_dNumber; }
    const CString& GetWord() const { return m_strWord; }
    int GetTokenType() const { return m_nTokenType; }
    int GetLine() const { return m_nLine; }

    int m_bSlashSlashComments;
    int m_bSlashStarComments;
    int m_bBraceComments;
    int m_bEolSignificant;
    int m_bLowerCaseMode;

private:
    enum
    {
        kWhite = 1,
        kDigit = 2,
        kWord = 4,
        kQuote = 8,
        kComment = 16,
    };
    int ReadChar();
    BYTE ClassOf(int c) const { return c >= 0 && c < 256 ? m_Classes[c] : 0; }

    CString m_strText;
    int m_bPushedBack;
    int m_nPeek;
    BYTE m_Classes[256];
    int m_nTokenType;
    int m_nPosition;
    int m_nStart;
    int m_bLineSeen;
    int m_nLine;
    CString m_strWord;
    double m_dNumber;
};
