#pragma once
// Character classes of the editor's UTF-8 text, shared by the editor's files.

#include "platform/base/String.h"

#include <string>

namespace gf::codeedit
{
inline bool CodeEditorWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

inline unsigned char CodeEditorLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

inline bool CodeEditorContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

inline std::string CodeEditorUtf8(char32_t c)
{
    std::string out;
    gf::AppendUtf8(out, c);
    return out;
}
} // namespace gf::codeedit
