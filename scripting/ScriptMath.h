#pragma once
// The scripts' global math functions: IEEE bit conversions, min, max, clamp, clamp255
// and the usual single-precision functions.

#include "scripting/AngelScript.h"

#include "platform/base/Types.h"

#include <cstdint>

namespace gf::script
{
float FloatFromIEEE(UINT bits);
UINT FloatToIEEE(float value);
double DoubleFromIEEE(uint64_t bits);
uint64_t DoubleToIEEE(double value);
// b when a >= b, else a: a NaN in either gives a.
float Min(float a, float b);
// a when a > b, else b: a NaN in either gives b.
float Max(float a, float b);
// high above high, x from low up, else low (so a NaN x gives low).
float Clamp(float x, float low, float high);
UINT Clamp255(UINT v);
// x minus its integral part towards zero: the sign of x.
float Fraction(float x);

// Registers the functions in their fixed order; an engine built for maximum portability
// gets the generic forms of the single-precision functions only.
void RegisterMathFunctions(AngelScript::asIScriptEngine* engine);
} // namespace gf::script
