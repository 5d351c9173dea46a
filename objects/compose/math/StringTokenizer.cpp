/*
 * Turns the text given to SetText into tokens, one per NextToken call, which the expression
 * evaluator of "Math Expression" reads. The constructor fills the 256-entry class table. NextToken
 * reads characters through ReadChar and keeps the one character it read ahead in m_nPeek, so a
 * token never loses the character that ended it. Reset rewinds to a position and clears the
 * push-back flag and the look-ahead, so the next call scans from that position. ToString renders
 * the last token for messages.
 */
#include "objects/compose/math/StringTokenizer.h"

#include <cmath>
#include <cstring>

CStringTokenizer::CStringTokenizer()
    : m_bSlashSlashComments(1), m_bSlashStarComments(1), m_bBraceComments(1), m_bEolSignificant(0),
      m_bLowerCaseMode(0), m_bPushedBack(0), m_nPeek(' '), m_nTokenType(TT_EOF), m_nPosition(0), m_nStart(0),
      m_bLineSeen(0), m_nLine(1), m_dNumber(0)
{
    std::memset(m_Classes, 0, sizeof m_Classes);
    // Codes 0 to 32 count as white space, which includes tab, line feed and carriage return; the
    // line handling in NextToken depends on that.
    for (int c = 0; c <= 32; ++c)
        m_Classes[c] = kWhite;
    for (int c = '0'; c <= '9'; ++c)
        m_Classes[c] = kDigit;
    for (int c = 'a'; c <= 'z'; ++c)
        m_Classes[c] = kWord;
    for (int c = 'A'; c <= 'Z'; ++c)
        m_Classes[c] = kWord;
    // Bytes 128 to 255 are word characters. Codes above 255 get class 0 from ClassOf and come back
    // as single-character tokens.
    for (int c = 128; c < 256; ++c)
        m_Classes[c] = kWord;
    m_Classes[int('"')] = kQuote;
    m_Classes[int('\'')] = kQuote;
}

void CStringTokenizer::Reset(int position)
{
    m_bPushedBack = 0;
    m_nLine = 1;
    m_nPosition = m_nStart = position;
    // A space as look-ahead counts as white space, so the next NextToken starts by reading the
    // character at the new position.
    m_nPeek = ' ';
}

int CStringTokenizer::ReadChar()
{
    // Returns -1 at the end of the text or for a negative position, and NextToken treats any
    // negative value as the end.
    if (m_nStart < 0 || m_nPosition < 0 || m_nPosition >= m_strText.GetLength())
        return -1;
    return m_strText.GetAt(m_nPosition++);
}

int CStringTokenizer::NextToken()
{
    // After PushBack, the same token is returned once more without scanning; its number and word
    // are still stored.
    if (m_bPushedBack)
    {
        m_bPushedBack = 0;
        return m_nTokenType;
    }
    int c = m_nPeek;
    for (;;)
    {
        m_bLineSeen = 0;
        m_nStart = m_nPosition;
        // The word is cleared for every token, so GetWord is empty after numbers and single
        // characters.
        m_strWord.Empty();
        if (c < 0)
            return m_nTokenType = TT_EOF;
        while (c >= 0 && (ClassOf(c) & kWhite))
        {
            if (c == '\r')
            {
                ++m_nLine;
                m_bLineSeen = 1;
                c = ReadChar();
                // A CR LF pair counts as one line end.
                if (c == '\n')
                    c = ReadChar();
                if (m_bEolSignificant)
                {
                    // The character after the line end is already read, so it becomes the
                    // look-ahead.
                    m_nPeek = c;
                    return m_nTokenType = TT_EOL;
                }
            }
            else if (c == '\n')
            {
                ++m_nLine;
                m_bLineSeen = 1;
                if (m_bEolSignificant)
                {
                    m_nPeek = ' ';
                    return m_nTokenType = TT_EOL;
                }
                c = ReadChar();
            }
            else
                c = ReadChar();
        }
        if (c < 0)
        {
            m_nPeek = c;
            return m_nTokenType = TT_EOF;
        }
        const BYTE cls = ClassOf(c);
        if (cls & kDigit)
        {
            double v = 0;
            int decimals = 0;
            bool point = false;
            for (;;)
            {
                // Only the first '.' joins the number: "1.2.3" gives 1.2, and the second '.' is
                // left as the look-ahead. A leading '.' is not a digit, so it comes back as a
                // character token.
                if (c == '.' && !point)
                    point = true;
                else if (ClassOf(c) & kDigit)
                {
                    v = v * 10 + (c - '0');
                    if (point)
                        ++decimals;
                }
                else
                    break;
                c = ReadChar();
            }
            m_nPeek = c;
            if (decimals > 0)
            {
                double denominator = 10;
                // The denominator is 10 to the power of the number of digits after the point. For
                // "1.23", v is 123 and decimals is 2, so it stops at 100 and gives 1.23. The isinf
                // check stops the loop once the power overflows.
                while (--decimals > 0 && !std::isinf(denominator))
                    denominator *= 10;
                v /= denominator;
            }
            m_dNumber = v;
            // "5." has a point but no decimals, so it is TT_NUMBER with the value 5.
            return m_nTokenType = point ? TT_NUMBER : TT_INTEGER;
        }
        if (cls & kWord)
        {
            std::u16string word;
            do
            {
                word += static_cast<char16_t>(c);
                c = ReadChar();
            } while (c >= 0 && (ClassOf(c) & (kDigit | kWord)));
            m_nPeek = c;
            m_strWord = CString(std::move(word));
            if (m_bLowerCaseMode)
                m_strWord.MakeLower();
            return m_nTokenType = TT_WORD;
        }
        if (cls & kQuote)
        {
            const int quote = c;
            std::u16string text;
            c = ReadChar();
            // A string ends at its matching quote or at a line end or the end of the text. An
            // unclosed string does not cause an error.
            while (c >= 0 && c != quote && c != '\n' && c != '\r')
            {
                if (c == '\\')
                {
                    c = ReadChar();
                    switch (c)
                    {
                    case 'a': c = 7; break;
                    case 'b': c = 8; break;
                    case 'f': c = 12; break;
                    case 'n': c = 10; break;
                    case 'r': c = 13; break;
                    case 't': c = 9; break;
                    case 'v': c = 11; break;
                    default:
                        if (c >= '0' && c <= '7')
                        {
                            // Up to three octal digits are read. The loop has already read the
                            // character after them, so the continue skips the read at the bottom.
                            int code = c - '0';
                            c = ReadChar();
                            for (int more = 0; more < 2 && c >= '0' && c <= '7'; ++more)
                            {
                                code = code * 8 + (c - '0');
                                c = ReadChar();
                            }
                            text += static_cast<char16_t>(code);
                            continue; // c already holds the next character
                        }
                        break;
                    }
                    if (c < 0)
                        break;
                }
                text += static_cast<char16_t>(c);
                c = ReadChar();
            }
            m_nPeek = ' ';
            m_strWord = CString(std::move(text));
            return m_nTokenType = TT_STRING;
        }
        if (cls & kComment)
        {
            while ((c = ReadChar()) >= 0 && c != '\n' && c != '\r')
            {
            }
            continue;
        }
        if (c == '{' && m_bBraceComments)
        {
            while ((c = ReadChar()) >= 0 && c != '}')
                if (c == '\n')
                    ++m_nLine;
            if (c < 0)
            {
                m_nPeek = c;
                return m_nTokenType = TT_EOF;
            }
            // The comment counts as white space. An unclosed comment ends the scan with TT_EOF.
            c = ' ';
            continue;
        }
        if (c == '/' && (m_bSlashSlashComments || m_bSlashStarComments))
        {
            c = ReadChar();
            if (c == '*' && m_bSlashStarComments)
            {
                int previous = 0;
                while ((c = ReadChar()) >= 0 && !(c == '/' && previous == '*'))
                {
                    if (c == '\n')
                        ++m_nLine;
                    previous = c;
                }
                if (c < 0)
                {
                    m_nPeek = c;
                    return m_nTokenType = TT_EOF;
                }
                c = ' ';
                continue;
            }
            if (c == '/' && m_bSlashSlashComments)
            {
                while ((c = ReadChar()) >= 0 && c != '\n' && c != '\r')
                {
                }
                continue;
            }
            // A '/' that does not start a comment is returned as itself, and the character after
            // it is kept as the look-ahead.
            m_nPeek = c;
            return m_nTokenType = '/';
        }
        m_nPeek = ' ';
        return m_nTokenType = c;
    }
}

void CStringTokenizer::ToString(CString& out) const
{
    switch (m_nTokenType)
    {
    case TT_EOL:
        out = u"EOL";
        break;
    case TT_EOF:
        out = u"EOF";
        break;
    case TT_INTEGER:
    case TT_NUMBER:
        // Integer tokens are also printed with decimals, because the value is always held as a
        // double.
        out.Format(u"%f", m_dNumber);
        break;
    case TT_WORD:
    case TT_STRING:
        out = m_strWord;
        break;
    default:
        out = CString(u"'") + static_cast<TCHAR>(m_nTokenType) + u"'";
        break;
    }
}
