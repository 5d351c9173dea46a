#pragma once
// The HSL colours of the workspace controls and the themed widgets: hue in
// degrees, lightness and saturation on a 0..360 scale, channels as floats
// 0..255. Single precision throughout, so that every caller gets the same
// colours to the last bit.

// One channel from the two HSL bounds m1 and m2 and a hue on the 0..360 scale;
// a hue one turn outside is brought back once.
float HueToRGB(float m1, float m2, float hue);

// Channels of the colour (hue, lightness, saturation); saturation 0 gives grey.
void HSLToRGB(float hue, float lightness, float saturation, float& r, float& g, float& b);
