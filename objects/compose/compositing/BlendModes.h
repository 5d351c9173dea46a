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

// The mixed channel trunc(clamp(F(a, b) x o + b x (1 - o), 0, 255)) of modes 0..30
// that blend channel by channel (0..26), for every a and b: table[a * 256 + b].
void BuildMixTable(int mode, double o, BYTE* table);

// The alpha composition of an already mixed colour over the bottom pixel.
void ComposePixel(const BYTE* mixed, const BYTE* top, const BYTE* bottom, BYTE* out);

// Blends top over bottom (4-byte B, G, R, A pixels) at opacity o (0..1) into out.
void BlendPixel(int mode, double o, const BYTE* top, const BYTE* bottom, BYTE* out);
} // namespace blend
