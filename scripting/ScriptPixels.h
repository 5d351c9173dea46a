#pragma once
// The script value types the pixel accessors return: "pixel" and "RGBQUAD" (4 bytes,
// B, G, R, A) and "fpixel" (4 floats, B, G, R, A). Plain data: a script reads or writes
// a whole pixel or one member of it in place.

#include "scripting/AngelScript.h"

#include "platform/base/Types.h"

namespace gf::script
{
struct BytePixel
{
    BYTE b, g, r, a;
};
struct FloatPixel
{
    float b, g, r, a;
};
static_assert(sizeof(BytePixel) == 4 && sizeof(FloatPixel) == 16);

// Registers "fpixel", "pixel" and "RGBQUAD", in that order.
void RegisterPixelTypes(AngelScript::asIScriptEngine* engine);
} // namespace gf::script
