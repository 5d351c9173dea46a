/*
 * Lex walks the lines from the first changed one, handing each line the end state stored for the
 * line before it in doc.LineStates(). LexLine writes one style byte per character into
 * doc.Styles() and returns the line's end state, which Lex stores back. Only an open block comment
 * carries over to the next line; every other construct ends at the line's end. SetKeywords fills
 * the word sets that WordStyle checks for identifiers, and SetProperty chooses how preprocessor
 * lines are styled.
 */
#include "platform/codeedit/CppLexer.h"

#include "platform/codeedit/CodeDocument.h"
#include "platform/codeedit/CodeEdit.h"

#include <algorithm>

namespace gf::codeedit
{
namespace
{
bool CppLexerWordStart(unsigned char c)
{
    // Bytes 0x80 and above count as word characters, so UTF-8 sequences stay inside identifiers.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool CppLexerWordChar(unsigned char c)
{
    return CppLexerWordStart(c) || (c >= '0' && c <= '9');
}

bool CppLexerDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool CppLexerEol(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

void CppLexer::SetKeywords(int list, std::string_view words)
{
    // Numbers outside 0..3 are ignored; each call replaces the whole list.
    if (list < 0 || list > 3)
        return;
    std::set<std::string, std::less<>>& set = m_words[list];
    set.clear();
    size_t i = 0;
    while (i < words.size())
    {
        // Words are split on spaces, tabs, CR and LF, so "int  char\n" gives {"int", "char"}; a
        // repeated word is kept once by the set.
        while (i < words.size() && (words[i] == ' ' || words[i] == '\t' || CppLexerEol(words[i])))
            ++i;
        size_t j = i;
        while (j < words.size() && !(words[j] == ' ' || words[j] == '\t' || CppLexerEol(words[j])))
            ++j;
        if (j > i)
            set.emplace(words.substr(i, j - i));
        i = j;
    }
}

void CppLexer::SetProperty(std::string_view key, std::string_view value)
{
    if (key == "styling.within.preprocessor")
        m_stylingWithinPreprocessor = !value.empty() && value != "0";
}

int CppLexer::WordStyle(std::string_view word) const
{
    // The order sets precedence: a word in lists 0 and 3 gets SCE_C_WORD.
    if (m_words[0].count(word))
        return SCE_C_WORD;
    if (m_words[1].count(word))
        return SCE_C_WORD2;
    if (m_words[3].count(word))
        return SCE_C_GLOBALCLASS;
    return SCE_C_IDENTIFIER;
}

int CppLexer::LexLine(CodeDocument& doc, size_t line, int state) const
{
    const std::string& t = doc.Text();
    uint8_t* st = doc.Styles().data();
    const size_t start = doc.LineStart(line);
    const size_t eol = doc.LineEnd(line);
    const size_t end = doc.LineEndWithEol(line);
    const auto fill = [st](size_t a, size_t b, int style)
    { std::fill(st + a, st + b, static_cast<uint8_t>(style)); };
    size_t i = start;
    // A directive is recognised only when the line starts outside a comment, after leading blanks.
    if (state == SCE_C_DEFAULT)
    {
        size_t k = start;
        while (k < eol && (t[k] == ' ' || t[k] == '\t'))
            ++k;
        if (k < eol && t[k] == '#')
        {
            fill(start, k, SCE_C_DEFAULT);
            if (!m_stylingWithinPreprocessor)
            {
                fill(k, end, SCE_C_PREPROCESSOR);
                return SCE_C_DEFAULT;
            }
            size_t w = k + 1;
            while (w < eol && (t[w] == ' ' || t[w] == '\t'))
                ++w;
            // Only "#", optional blanks and the directive name are styled here (for example "#
            // include"); lexing goes on from w as ordinary code.
            while (w < eol && CppLexerWordChar(static_cast<unsigned char>(t[w])))
                ++w;
            fill(k, w, SCE_C_PREPROCESSOR);
            i = w;
        }
    }
    while (i < end)
    {
        if (state == SCE_C_COMMENT || state == SCE_C_COMMENTDOC)
        {
            const size_t close = t.find("*/", i);
            if (close == std::string::npos || close + 2 > end)
            {
                fill(i, end, state);
                return state;
            }
            fill(i, close + 2, state);
            i = close + 2;
            state = SCE_C_DEFAULT;
            continue;
        }
        const auto c = static_cast<unsigned char>(t[i]);
        // next is '\0' at or past eol, so EOL characters never pair with '/'.
        const char next = i + 1 < eol ? t[i + 1] : '\0';
        if (c == '/' && next == '/')
        {
            const bool doc3 = i + 2 < eol && (t[i + 2] == '/' || t[i + 2] == '!');
            fill(i, end, doc3 ? SCE_C_COMMENTLINEDOC : SCE_C_COMMENTLINE);
            return SCE_C_DEFAULT;
        }
        if (c == '/' && next == '*')
        {
            const bool doc3 =
                i + 2 < eol && (t[i + 2] == '!' || (t[i + 2] == '*' && !(i + 3 < eol && t[i + 3] == '/')));
            state = doc3 ? SCE_C_COMMENTDOC : SCE_C_COMMENT;
            fill(i, i + 2, state);
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            size_t j = i + 1;
            bool closed = false;
            while (j < eol)
            {
                // A backslash skips the next character so \" does not close. An unclosed literal
                // stops at eol and gets SCE_C_STRINGEOL.
                if (t[j] == '\\' && j + 1 < eol)
                    j += 2;
                else if (static_cast<unsigned char>(t[j]) == c)
                {
                    ++j;
                    closed = true;
                    break;
                }
                else
                    ++j;
            }
            fill(i, j, closed ? (c == '"' ? SCE_C_STRING : SCE_C_CHARACTER) : SCE_C_STRINGEOL);
            i = j;
            continue;
        }
        if (CppLexerDigit(c) || (c == '.' && CppLexerDigit(static_cast<unsigned char>(next))))
        {
            size_t j = i + 1;
            while (j < eol)
            {
                const auto d = static_cast<unsigned char>(t[j]);
                // Letters, digits and dots are absorbed, so "0x1Fu" and "1.2.3" are one number
                // each.
                if (CppLexerWordChar(d) || d == '.')
                    ++j;
                else if ((d == '+' || d == '-') && (t[j - 1] == 'e' || t[j - 1] == 'E'))
                    ++j;
                else
                    break;
            }
            fill(i, j, SCE_C_NUMBER);
            i = j;
            continue;
        }
        if (CppLexerWordStart(c))
        {
            size_t j = i + 1;
            while (j < eol && CppLexerWordChar(static_cast<unsigned char>(t[j])))
                ++j;
            fill(i, j, WordStyle(std::string_view(t).substr(i, j - i)));
            i = j;
            continue;
        }
        fill(i, i + 1,
             (c == ' ' || c == '\t' || CppLexerEol(static_cast<char>(c)) || c < 0x20) ? SCE_C_DEFAULT
                                                                                      : SCE_C_OPERATOR);
        ++i;
    }
    return state;
}

void CppLexer::Lex(CodeDocument& doc, size_t firstLine, size_t lastChangedLine) const
{
    std::vector<int>& states = doc.LineStates();
    const size_t count = doc.LineCount();
    // count - 1 assumes at least one line; a firstLine past the end is clamped to the last line.
    for (size_t line = std::min(firstLine, count - 1); line < count; ++line)
    {
        const int in = line > 0 ? states[line - 1] : SCE_C_DEFAULT;
        const int out = LexLine(doc, line, in);
        const bool same = states[line] == out;
        states[line] = out;
        if (same && line >= lastChangedLine)
            break;
    }
}
} // namespace gf::codeedit
