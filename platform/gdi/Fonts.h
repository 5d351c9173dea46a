#pragma once
// Fonts: Windows face names resolved through fontconfig, and the system's fonts.

#include "platform/base/String.h"
#include "platform/gdi/GdiTypes.h"

#include <string>
#include <vector>

namespace gf
{
// The family fontconfig is asked for in place of a Windows face name: the common
// user-interface faces map to "Liberation Sans", the Courier faces to
// "Liberation Mono", the Times faces to "Liberation Serif"; other names pass as
// they are.
std::string MapFaceName(const CString& face);

// The file of the installed font that a face name, weight and slant resolve to.
std::string ResolveFontFile(const CString& face, int weight, bool italic);

// The system fonts: caption, small caption, menu, status and message fonts
// ("Segoe UI", character height 12 pixels, normal weight).
LOGFONT SystemFont();

// The family names of the installed outline fonts (the fonts a screen offers
// for drawing text at any size), each name once, in fontconfig's order.
std::vector<CString> InstalledFontFamilies();
} // namespace gf
