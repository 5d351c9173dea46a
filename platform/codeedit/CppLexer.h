#pragma once
// The C-like lexer of the code-editor control: comments, numbers, keywords of
// three word lists, strings and characters, operators and preprocessor lines,
// written as style numbers into the document, line by line from where the text
// changed until the lines after the change end in the state they ended in before.

#include <set>
#include <string>
#include <string_view>

namespace gf::codeedit
{
class CodeDocument;

class CppLexer
{
public:
    // list 0: keywords (style 5), 1: second keywords (16), 3: global names (19).
    void SetKeywords(int list, std::string_view words);
    // "styling.within.preprocessor": "1" styles only the directive of a
    // preprocessor line as preprocessor, the rest as code.
    void SetProperty(std::string_view key, std::string_view value);
    // Styles the lines from firstLine on; past lastChangedLine it stops at the
    // first line whose end state did not change.
    void Lex(CodeDocument& doc, size_t firstLine, size_t lastChangedLine) const;

private:
    int WordStyle(std::string_view word) const;
    // Styles one line; returns the state at its end.
    int LexLine(CodeDocument& doc, size_t line, int state) const;

    std::set<std::string, std::less<>> m_words[4];
    bool m_stylingWithinPreprocessor = false;
};
} // namespace gf::codeedit
