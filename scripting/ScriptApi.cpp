#include "scripting/ScriptApi.h"

#include "scripting/ByteImage.h"
#include "scripting/FloatImage.h"
#include "scripting/ScriptMath.h"
#include "scripting/ScriptPixels.h"
#include "scripting/ScriptRandom.h"

#include <angelscript/scriptarray.h>

#include <cstdio>

using namespace AngelScript;

namespace gf::script
{
bool RaiseException(const char* text)
{
    asIScriptContext* ctx = asGetActiveContext();
    if (!ctx)
        return false;
    ctx->SetException(text);
    return true;
}

void Check(int result, const char* what)
{
    // A refused declaration is a fault of ours that no script can mend; the engine has
    // already sent its reason to the message callback.
    if (result < 0)
        std::fprintf(stderr, "script API: registering %s failed (%d)\n", what, result);
}
} // namespace gf::script

void RegisterScriptApi(asIScriptEngine* engine)
{
    // The pixel types come before the images, whose accessors return them.
    CScriptRandom::Register(engine);
    gf::script::RegisterPixelTypes(engine);
    CByteImage::Register(engine);
    CFloatImage::Register(engine);
    gf::script::RegisterMathFunctions(engine);
    RegisterScriptArray(engine, true);
}
