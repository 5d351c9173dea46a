#pragma once
// The toolbar pictures in the dark look's colours: the classic colours of a
// toolbar bitmap's palette are swapped for brighter ones that read on the dark bars.

#include "platform/gdi/Win32Gdi.h"

namespace gf::theme
{
// Maps each of count colours at most once through the recolouring table; a colour
// equal to mask (the image manager's transparent colour) is left alone.
void RecolorPalette(COLORREF* colours, int count, COLORREF mask);
// The bitmap resource id with its palette recoloured; null when it is missing. The caller owns it.
HBITMAP LoadRecoloredBitmap(UINT id);
} // namespace gf::theme

// Registers the recoloured bitmap of toolbar resource id as the icons of that
// toolbar's commands in the toolkit's image manager; 0 when the bitmap (or the
// toolbar) is missing.
BOOL LoadToolbarBitmapIcons(UINT id);
