#pragma once
// Fonts: Windows face names resolved through fontconfig, and the system's fonts.

#include "platform/base/String.h"
#include "platform/gdi/GdiTypes.h"

#include <mutex>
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

// Cairo keeps one set of fonts for the whole process: scaled fonts and their glyph
// caches, the faces fontconfig resolves, the FreeType faces under them and the limit on
// how many of those stay open. Cairo 1.16 does not keep them whole when several threads
// make, use or let go of fonts at once (a thread can be handed a face another is
// closing), and whatever a thread draws text with, another may be drawing with too. So
// every making, use and release of a Cairo font (a context with a font chosen included,
// until it is destroyed), and the font lookups of this layer, happen under this lock;
// pixels are blended outside it. The thread that holds it may take it again.
[[nodiscard]] std::unique_lock<std::recursive_mutex> LockText();
} // namespace gf
