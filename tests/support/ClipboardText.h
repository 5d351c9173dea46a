#pragma once
// The text the program's clipboard holds, as a test reads it back.
#include "platform/ui/Clipboard.h"

#include <string>

namespace gf::testing
{
// The clipboard's text, "(none)" when it holds none, "(busy)" when it cannot be opened.
inline std::u16string ClipboardText()
{
    if (!OpenClipboard(nullptr))
        return u"(busy)";
    const auto* text = static_cast<const char16_t*>(GetClipboardData(CF_UNICODETEXT));
    std::u16string got = text ? text : u"(none)";
    CloseClipboard();
    return got;
}
} // namespace gf::testing
