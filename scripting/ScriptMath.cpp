/*
 * Gives scripts their global math functions and registers them with an AngelScript engine in a
 * fixed order. Most functions have two forms built from one plain float function. One is a generic
 * wrapper that reads its 32-bit argument words and sets the return value. The other is a fast-path
 * descriptor whose function returns the result as a zero-extended register value, and
 * RegisterMathFunctions attaches it to the id the generic form was registered under. The four IEEE
 * bit conversions are registered as native cdecl functions instead, and only when the library was
 * not built with AS_MAX_PORTABILITY; in that build, only the single-precision table is registered.
 */
#include "scripting/ScriptMath.h"

#include "scripting/ScriptApi.h"
#include "scripting/ScriptFastPath.h"

#include <bit>
#include <cmath>
#include <cstring>

using namespace AngelScript;

namespace gf::script
{
// Each of the four conversions reinterprets the bits rather than converting a number, so
// FloatFromIEEE(1) gives the smallest positive subnormal float, not 1.0f.
float FloatFromIEEE(UINT bits)
{
    return std::bit_cast<float>(bits);
}
UINT FloatToIEEE(float value)
{
    return std::bit_cast<UINT>(value);
}
double DoubleFromIEEE(uint64_t bits)
{
    return std::bit_cast<double>(bits);
}
uint64_t DoubleToIEEE(double value)
{
    return std::bit_cast<uint64_t>(value);
}
// With equal arguments both Min and Max return b, so Min(-0.0f, +0.0f) and Max(-0.0f, +0.0f) both
// give +0.0f.
float Min(float a, float b)
{
    return a >= b ? b : a;
}
float Max(float a, float b)
{
    return a > b ? a : b;
}
// high is tested first, so when low exceeds high the result depends on x: with low 5 and high 1, x
// 3 gives 1 but x 0 gives 5.
float Clamp(float x, float low, float high)
{
    if (x > high)
        return high;
    return x >= low ? x : low;
}
// v is unsigned, so only the upper bound applies: 300 gives 255 and 42 stays 42.
UINT Clamp255(UINT v)
{
    return v < 256 ? v : 255;
}
float Fraction(float x)
{
    // modf writes the integral part to whole, which is dropped: 2.75 gives 0.75 and -1.25 gives
    // -0.25.
    float whole;
    return std::modf(x, &whole);
}

namespace
{
using Unary = float (*)(float);
using Binary = float (*)(float, float);

// The wrappers give each std function one fixed float signature whose address can be a template
// argument; because x is a float, the float overloads are the ones called.
float Cos(float x) { return std::cos(x); }
float Sin(float x) { return std::sin(x); }
float Tan(float x) { return std::tan(x); }
float Acos(float x) { return std::acos(x); }
float Asin(float x) { return std::asin(x); }
float Atan(float x) { return std::atan(x); }
float Atan2(float y, float x) { return std::atan2(y, x); }
float Cosh(float x) { return std::cosh(x); }
float Sinh(float x) { return std::sinh(x); }
float Tanh(float x) { return std::tanh(x); }
float Log(float x) { return std::log(x); }
float Log10(float x) { return std::log10(x); }
float Pow(float x, float y) { return std::pow(x, y); }
float Sqrt(float x) { return std::sqrt(x); }
float Ceil(float x) { return std::ceil(x); }
float Abs(float x) { return std::fabs(x); }
float Floor(float x) { return std::floor(x); }

// The functions as scripts call them, in AngelScript's generic form with the arguments
// read straight from the script's stack: a script calls them for every pixel, and the
// library's native call on x86-64 costs several times this (see ScriptImageHelpers.h).
template <class T> T Arg(const asDWORD* args, asUINT i)
{
    // Each int-sized argument fills one 32-bit word, so argument i is word i; memcpy reads the
    // float or uint from it without breaking aliasing rules.
    static_assert(sizeof(T) == sizeof(asDWORD));
    T value;
    std::memcpy(&value, args + i, sizeof value);
    return value;
}
template <Unary F> void GenericUnary(asIScriptGeneric* gen)
{
    gen->SetReturnFloat(F(Arg<float>(WordArgs(gen), 0)));
}
template <Binary F> void GenericBinary(asIScriptGeneric* gen)
{
    const asDWORD* args = WordArgs(gen);
    gen->SetReturnFloat(F(Arg<float>(args, 0), Arg<float>(args, 1)));
}
void GenericClamp(asIScriptGeneric* gen)
{
    const asDWORD* args = WordArgs(gen);
    gen->SetReturnFloat(Clamp(Arg<float>(args, 0), Arg<float>(args, 1), Arg<float>(args, 2)));
}
void GenericClamp255(asIScriptGeneric* gen)
{
    // The uint result goes back through SetReturnDWord, not SetReturnFloat.
    gen->SetReturnDWord(Clamp255(Arg<UINT>(WordArgs(gen), 0)));
}

// The same functions for the script fast path: the value register as the generic call
// leaves it (the result in its low 32 bits, the rest zero).
template <class T> asQWORD Register(T value)
{
    static_assert(sizeof(T) == sizeof(asDWORD));
    asDWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Returning the word as asQWORD zero-fills the upper 32 bits, and the float's bit pattern is
    // copied unchanged into the low half.
    return bits;
}
template <Unary F> asQWORD FastUnary(const asDWORD* args)
{
    return Register(F(Arg<float>(args, 0)));
}
template <Binary F> asQWORD FastBinary(const asDWORD* args)
{
    return Register(F(Arg<float>(args, 0), Arg<float>(args, 1)));
}
asQWORD FastClamp(const asDWORD* args)
{
    return Register(Clamp(Arg<float>(args, 0), Arg<float>(args, 1), Arg<float>(args, 2)));
}
asQWORD FastClamp255(const asDWORD* args)
{
    return Register(Clamp255(Arg<UINT>(args, 0)));
}
// argWords counts the 32-bit argument words the function reads: 1 for unary functions and
// clamp255, 2 for binary ones and 3 for clamp. The descriptor's other fields stay zero, and the
// function pointer goes last.
constexpr FastCall ValueCall(uint8_t argWords, asQWORD (*value)(const asDWORD*))
{
    return {FastCall::Kind::Value, argWords, 0, 0, 0, 0, 0, value};
}
// Each variable template gives one constant descriptor per wrapped function, with static storage,
// so the tables can keep its address.
template <Unary F> constexpr FastCall kFastUnary = ValueCall(1, &FastUnary<F>);
template <Binary F> constexpr FastCall kFastBinary = ValueCall(2, &FastBinary<F>);
constexpr FastCall kFastClamp = ValueCall(3, &FastClamp);
constexpr FastCall kFastClamp255 = ValueCall(1, &FastClamp255);

// One registration entry: the script declaration, the generic function registered for it, and the
// fast-path descriptor attached to the resulting id.
struct MathFunction
{
    const char* decl;
    asGENFUNC_t generic;
    const FastCall* fast;
};

// Functions 9 to 26, in registration order.
const MathFunction kFloatFunctions[] = {
    {"float cos(float)", GenericUnary<Cos>, &kFastUnary<Cos>},
    {"float sin(float)", GenericUnary<Sin>, &kFastUnary<Sin>},
    {"float tan(float)", GenericUnary<Tan>, &kFastUnary<Tan>},
    {"float acos(float)", GenericUnary<Acos>, &kFastUnary<Acos>},
    {"float asin(float)", GenericUnary<Asin>, &kFastUnary<Asin>},
    {"float atan(float)", GenericUnary<Atan>, &kFastUnary<Atan>},
    {"float atan2(float,float)", GenericBinary<Atan2>, &kFastBinary<Atan2>},
    {"float cosh(float)", GenericUnary<Cosh>, &kFastUnary<Cosh>},
    {"float sinh(float)", GenericUnary<Sinh>, &kFastUnary<Sinh>},
    {"float tanh(float)", GenericUnary<Tanh>, &kFastUnary<Tanh>},
    {"float log(float)", GenericUnary<Log>, &kFastUnary<Log>},
    {"float log10(float)", GenericUnary<Log10>, &kFastUnary<Log10>},
    {"float pow(float, float)", GenericBinary<Pow>, &kFastBinary<Pow>},
    {"float sqrt(float)", GenericUnary<Sqrt>, &kFastUnary<Sqrt>},
    {"float ceil(float)", GenericUnary<Ceil>, &kFastUnary<Ceil>},
    {"float abs(float)", GenericUnary<Abs>, &kFastUnary<Abs>},
    {"float floor(float)", GenericUnary<Floor>, &kFastUnary<Floor>},
    {"float fraction(float)", GenericUnary<Fraction>, &kFastUnary<Fraction>},
};
} // namespace

void RegisterMathFunctions(asIScriptEngine* engine)
{
    const char* options = asGetLibraryOptions();
    // Both branches share this lambda, so the table is registered in the same order either way:
    // after the eight other functions normally, and alone under maximum portability.
    const auto registerAll = [engine]
    {
        for (const MathFunction& f : kFloatFunctions)
        {
            const int id = engine->RegisterGlobalFunction(f.decl, asFUNCTION(f.generic), asCALL_GENERIC);
            Check(id, f.decl);
            // The id just returned keys the descriptor, which pairs the fast path with the generic
            // form of the same function.
            SetFastCall(engine, id, f.fast);
        }
    };
    // A null options string takes the full path.
    if (options && std::strstr(options, "AS_MAX_PORTABILITY"))
    {
        registerAll();
        return;
    }
    // The conversions are native calls. Each script name is overloaded by parameter type: uint for
    // float and uint64 for double.
    Check(engine->RegisterGlobalFunction("float fpFromIEEE(uint)", asFUNCTION(FloatFromIEEE), asCALL_CDECL),
          "fpFromIEEE");
    Check(engine->RegisterGlobalFunction("uint fpToIEEE(float)", asFUNCTION(FloatToIEEE), asCALL_CDECL),
          "fpToIEEE");
    Check(engine->RegisterGlobalFunction("double fpFromIEEE(uint64)", asFUNCTION(DoubleFromIEEE), asCALL_CDECL),
          "fpFromIEEE");
    Check(engine->RegisterGlobalFunction("uint64 fpToIEEE(double)", asFUNCTION(DoubleToIEEE), asCALL_CDECL),
          "fpToIEEE");
    // min, max, clamp and clamp255 are registered the same way as the table, but only outside the
    // portability build and ahead of it.
    const MathFunction limits[] = {
        {"float min(float, float)", GenericBinary<Min>, &kFastBinary<Min>},
        {"float max(float, float)", GenericBinary<Max>, &kFastBinary<Max>},
        {"float clamp(float, float, float)", GenericClamp, &kFastClamp},
        {"uint clamp255(uint)", GenericClamp255, &kFastClamp255},
    };
    for (const MathFunction& f : limits)
    {
        const int id = engine->RegisterGlobalFunction(f.decl, asFUNCTION(f.generic), asCALL_GENERIC);
        Check(id, f.decl);
        SetFastCall(engine, id, f.fast);
    }
    registerAll();
}
} // namespace gf::script
