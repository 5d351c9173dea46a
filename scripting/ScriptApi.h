#pragma once
// RegisterScriptApi: everything the program adds to the script language, registered into
// each new engine: rndgen, the pixel types, image, fimage, the math functions and the
// array template. Also the helpers the script types share.

#include "scripting/AngelScript.h"

#include <new>

namespace gf::script
{
// Raises a script exception in the context running on this thread; false (and nothing
// raised) when no script runs.
bool RaiseException(const char* text);
// Stops at the first registration the engine refuses: a program fault, reported once.
void Check(int result, const char* what);
// The arguments of a function in AngelScript's generic form whose arguments are all 32-bit
// values: one stack word each, the i-th i words after the first. Asking the library for an
// argument by number walks the types before it, which a per-pixel call cannot afford.
inline const AngelScript::asDWORD* WordArgs(AngelScript::asIScriptGeneric* gen)
{
    return static_cast<const AngelScript::asDWORD*>(gen->GetAddressOfArg(0));
}
// A new script object, or null after raising "Out of memory" in the running script.
template <class T> T* NewObject()
{
    try
    {
        return new T;
    }
    catch (const std::bad_alloc&)
    {
        RaiseException("Out of memory");
        return nullptr;
    }
}
} // namespace gf::script

void RegisterScriptApi(AngelScript::asIScriptEngine* engine);
