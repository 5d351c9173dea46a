#pragma once
// Readable CString values in test failure messages.

#include "platform/base/String.h"

#include <ostream>

inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.ToUtf8() << '"';
}
