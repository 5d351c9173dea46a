#pragma once
// What an exception that nobody could hand on was: its type and its text, kept
// for the code that owns the work, with one line written to standard error.

#include "platform/base/String.h"

#include <optional>
#include <string>

namespace gf
{
struct ErrorRecord
{
    std::string type; // "std::bad_alloc", "CMemoryException", ...
    std::string what; // what() of a standard exception, the message of a framework one
};

// Describes the exception being handled; call it inside a catch block. Never
// throws: when memory is too short to describe it, the fields stay short.
ErrorRecord DescribeCurrentException() noexcept;

// The text a user is shown for the exception being handled; call it inside a catch
// block: "Out of memory." for a failed allocation, a framework exception's own message,
// `unknown` for anything else.
CString CurrentExceptionMessage(const CString& unknown);

// Writes "GlowFurnace: <context>: <type>: <what>" as one line to standard error.
void WriteErrorLine(const char* context, const ErrorRecord& error) noexcept;
} // namespace gf
