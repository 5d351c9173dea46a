/*
 * Registers the three pixel value types with a script engine and gives them constructors that take
 * colour channels in red, green, blue order while storing them blue first. "fpixel" gets its four
 * float members at byte offsets 0, 4, 8 and 12. "pixel" and "RGBQUAD" go through one shared
 * helper, so they have the same byte layout and constructors and differ only in their member
 * names.
 */
#include "scripting/ScriptPixels.h"

#include "scripting/ScriptApi.h"

#include <new>

using namespace AngelScript;

namespace gf::script
{
namespace
{
// Constructors: red, green, blue (and alpha) as a script writes them; the object's memory last.
void BytePixelRGB(BYTE r, BYTE g, BYTE b, void* mem)
{
    // pixel(10, 20, 30) stores b 30, g 20, r 10 and an alpha of 255; the float form uses 1.0f as
    // its alpha.
    new (mem) BytePixel{b, g, r, 255};
}
void BytePixelRGBA(BYTE r, BYTE g, BYTE b, BYTE a, void* mem)
{
    new (mem) BytePixel{b, g, r, a};
}
void FloatPixelRGB(float r, float g, float b, void* mem)
{
    new (mem) FloatPixel{b, g, r, 1.0f};
}
void FloatPixelRGBA(float r, float g, float b, float a, void* mem)
{
    new (mem) FloatPixel{b, g, r, a};
}

void RegisterBytePixel(asIScriptEngine* engine, const char* name, const char* const members[4])
{
    // asOBJ_POD lets the engine copy the value as raw bytes of the struct's size.
    Check(engine->RegisterObjectType(name, sizeof(BytePixel), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS), name);
    for (int i = 0; i < 4; i++)
        Check(engine->RegisterObjectProperty(name, members[i], i), members[i]);
    Check(engine->RegisterObjectBehaviour(name, asBEHAVE_CONSTRUCT, "void f(uint8, uint8, uint8)",
                                          asFUNCTION(BytePixelRGB), asCALL_CDECL_OBJLAST),
          name);
    Check(engine->RegisterObjectBehaviour(name, asBEHAVE_CONSTRUCT, "void f(uint8, uint8, uint8, uint8)",
                                          asFUNCTION(BytePixelRGBA), asCALL_CDECL_OBJLAST),
          name);
}
} // namespace

void RegisterPixelTypes(asIScriptEngine* engine)
{
    Check(engine->RegisterObjectType("fpixel", sizeof(FloatPixel), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS),
          "fpixel");
    const char* const floats[4] = {"float b", "float g", "float r", "float a"};
    for (int i = 0; i < 4; i++)
        Check(engine->RegisterObjectProperty("fpixel", floats[i], i * 4), floats[i]);
    Check(engine->RegisterObjectBehaviour("fpixel", asBEHAVE_CONSTRUCT, "void f(float, float, float)",
                                          asFUNCTION(FloatPixelRGB), asCALL_CDECL_OBJLAST),
          "fpixel");
    Check(engine->RegisterObjectBehaviour("fpixel", asBEHAVE_CONSTRUCT, "void f(float, float, float, float)",
                                          asFUNCTION(FloatPixelRGBA), asCALL_CDECL_OBJLAST),
          "fpixel");

    const char* const pixel[4] = {"uint8 b", "uint8 g", "uint8 r", "uint8 a"};
    RegisterBytePixel(engine, "pixel", pixel);
    const char* const quad[4] = {"uint8 rgbBlue", "uint8 rgbGreen", "uint8 rgbRed", "uint8 rgbAlpha"};
    RegisterBytePixel(engine, "RGBQUAD", quad);
}
} // namespace gf::script
