#pragma once
// The blending functions of Blend Layers: F(a, b) of a top channel a and a
// bottom channel b, and the straight-alpha composition of a top pixel over a
// bottom pixel. The mode index is a stored format: the order never changes.

#include "platform/base/Types.h"

namespace blend
{
inline constexpr int kModeCount = 31;
inline constexpr int kFirstColorMode = 27; // Hue, Saturation, Color, Luminosity

// F(a, b) of modes 0..26; may lie outside 0..255 (Subtract).
int BlendChannel(int mode, int a, int b);

// F of the three channels (B, G, R order, as stored) of modes 27..30.
void BlendColor(int mode, const BYTE* top, const BYTE* bottom, int* f);

// Blends top over bottom (4-byte B, G, R, A pixels) at opacity o (0..1) into out.
void BlendPixel(int mode, double o, const BYTE* top, const BYTE* bottom, BYTE* out);
} // namespace blend
