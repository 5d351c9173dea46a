#pragma once
// Starting other programs: without a shell, each argument handed over as one
// word, so that nothing in a path or an argument text can change what runs.
// Tests replace the starter, so that no program is ever started by them.

#include "platform/base/String.h"

#include <functional>
#include <vector>

namespace gf
{
// Splits a command-line text into words: blanks and tabs separate words, and a
// pair of double quotes makes the blanks between them part of a word (the
// quotes themselves are dropped). Nothing else is interpreted: no variables,
// wildcards, escapes or redirections.
std::vector<CString> SplitArgumentWords(const CString& text);

// Starts program with args as its argument words (after the program's own
// name), without waiting for it. A program name without a '/' is looked up on
// PATH. 0 when it was started, else an errno value.
int StartProgram(const CString& program, const std::vector<CString>& args);

// As StartProgram, but the program starts only once every program started
// before it this way has ended: for tools that must not run side by side.
int StartProgramInTurn(const CString& program, const std::vector<CString>& args);

using ProgramStarter = std::function<int(const CString& program, const std::vector<CString>& args)>;
// Replaces what StartProgram does (empty: the real start); returns the previous one.
ProgramStarter SetProgramStarter(ProgramStarter starter);

// The system's text for an errno value.
CString SystemErrorText(int code);
} // namespace gf
