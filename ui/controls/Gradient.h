#pragma once
// The gradient fill, the outline, the disc and the colour blend of the themed controls.

#include "platform/base/Types.h"
#include "platform/gdi/DC.h"

// Each channel: b × (1 − weight) + a × weight in single precision, truncated,
// at most 255.
COLORREF MixColor(COLORREF a, COLORREF b, float weight);
// Fills rect (within the clip box) one line at a time: columns when
// horizontal, else rows; the first gets exactly `from`, the colour moving
// towards `to` over the span of rect.
void DrawGradient(CDC* dc, const RECT& rect, COLORREF from, COLORREF to, int horizontal);
// A one-pixel frame of colour c around r.
void OutlineRect(CDC* dc, const RECT& r, COLORREF c);
// A filled disc of diameter d in colour c, without anti-aliasing, its bounding
// square starting at (x - d / 2, y - d / 2); mirror-symmetric both ways, so
// capsules and round thumbs built from two discs and a rectangle meet cleanly.
void DrawDisc(CDC* dc, int d, int x, int y, COLORREF c);
