#include "scripting/ScriptMath.h"

#include "scripting/ScriptApi.h"

#include <bit>
#include <cmath>
#include <cstring>

using namespace AngelScript;

namespace gf::script
{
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
float Min(float a, float b)
{
    return a >= b ? b : a;
}
float Max(float a, float b)
{
    return a > b ? a : b;
}
float Clamp(float x, float low, float high)
{
    if (x > high)
        return high;
    return x >= low ? x : low;
}
UINT Clamp255(UINT v)
{
    return v < 256 ? v : 255;
}
float Fraction(float x)
{
    float whole;
    return std::modf(x, &whole);
}

namespace
{
using Unary = float (*)(float);
using Binary = float (*)(float, float);

struct MathFunction
{
    const char* decl;
    Unary unary;   // one argument
    Binary binary; // two arguments
};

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

// Functions 9 to 26, in registration order.
const MathFunction kFloatFunctions[] = {
    {"float cos(float)", Cos, nullptr},
    {"float sin(float)", Sin, nullptr},
    {"float tan(float)", Tan, nullptr},
    {"float acos(float)", Acos, nullptr},
    {"float asin(float)", Asin, nullptr},
    {"float atan(float)", Atan, nullptr},
    {"float atan2(float,float)", nullptr, Atan2},
    {"float cosh(float)", Cosh, nullptr},
    {"float sinh(float)", Sinh, nullptr},
    {"float tanh(float)", Tanh, nullptr},
    {"float log(float)", Log, nullptr},
    {"float log10(float)", Log10, nullptr},
    {"float pow(float, float)", nullptr, Pow},
    {"float sqrt(float)", Sqrt, nullptr},
    {"float ceil(float)", Ceil, nullptr},
    {"float abs(float)", Abs, nullptr},
    {"float floor(float)", Floor, nullptr},
    {"float fraction(float)", Fraction, nullptr},
};

// The generic calling form: one wrapper per function, found through the table index
// given as the registration's auxiliary pointer.
void GenericMath(asIScriptGeneric* gen)
{
    const MathFunction* f = static_cast<const MathFunction*>(gen->GetAuxiliary());
    const float r = f->unary ? f->unary(gen->GetArgFloat(0)) : f->binary(gen->GetArgFloat(0), gen->GetArgFloat(1));
    gen->SetReturnFloat(r);
}
} // namespace

void RegisterMathFunctions(asIScriptEngine* engine)
{
    const char* options = asGetLibraryOptions();
    if (options && std::strstr(options, "AS_MAX_PORTABILITY"))
    {
        for (const MathFunction& f : kFloatFunctions)
            Check(engine->RegisterGlobalFunction(f.decl, asFUNCTION(GenericMath), asCALL_GENERIC,
                                                 const_cast<MathFunction*>(&f)),
                  f.decl);
        return;
    }
    Check(engine->RegisterGlobalFunction("float fpFromIEEE(uint)", asFUNCTION(FloatFromIEEE), asCALL_CDECL),
          "fpFromIEEE");
    Check(engine->RegisterGlobalFunction("uint fpToIEEE(float)", asFUNCTION(FloatToIEEE), asCALL_CDECL),
          "fpToIEEE");
    Check(engine->RegisterGlobalFunction("double fpFromIEEE(uint64)", asFUNCTION(DoubleFromIEEE), asCALL_CDECL),
          "fpFromIEEE");
    Check(engine->RegisterGlobalFunction("uint64 fpToIEEE(double)", asFUNCTION(DoubleToIEEE), asCALL_CDECL),
          "fpToIEEE");
    Check(engine->RegisterGlobalFunction("float min(float, float)", asFUNCTION(Min), asCALL_CDECL), "min");
    Check(engine->RegisterGlobalFunction("float max(float, float)", asFUNCTION(Max), asCALL_CDECL), "max");
    Check(engine->RegisterGlobalFunction("float clamp(float, float, float)", asFUNCTION(Clamp), asCALL_CDECL),
          "clamp");
    Check(engine->RegisterGlobalFunction("uint clamp255(uint)", asFUNCTION(Clamp255), asCALL_CDECL), "clamp255");
    for (const MathFunction& f : kFloatFunctions)
    {
        if (f.unary)
            Check(engine->RegisterGlobalFunction(f.decl, asFUNCTION(f.unary), asCALL_CDECL), f.decl);
        else
            Check(engine->RegisterGlobalFunction(f.decl, asFUNCTION(f.binary), asCALL_CDECL), f.decl);
    }
}
} // namespace gf::script
