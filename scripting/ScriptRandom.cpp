/*
 * Implements the script reference type "rndgen" on CScriptRandom. The factory creates an object
 * whose count starts at one for the handle it returns. The engine's AddRef and Release behaviours
 * adjust that count, and Release deletes the object when it reaches zero. Each generator keeps a
 * single 32-bit seed: the constructor or Randomize sets it from the tick count, SetSeed sets it
 * directly, and assignment copies it. Each GetFloat call advances the seed once.
 */
#include "scripting/ScriptRandom.h"

#include "scripting/ScriptApi.h"

#include "platform/base/Time.h"

#include <new>

using namespace AngelScript;

namespace
{
CScriptRandom* RandomFactory()
{
    return gf::script::NewObject<CScriptRandom>();
}
} // namespace

CScriptRandom::CScriptRandom()
{
    Randomize();
}

void CScriptRandom::Release()
{
    // The object is deleted at zero, so nothing may touch its members after the last Release.
    if (--m_nRefCount == 0)
        delete this;
}

CScriptRandom& CScriptRandom::operator=(const CScriptRandom& other)
{
    // Only the seed: the reference count belongs to the object.
    m_nSeed = other.m_nSeed;
    return *this;
}

void CScriptRandom::Randomize()
{
    // The seed depends only on the tick count, so generators seeded within the same tick get the
    // same seed.
    m_nSeed = static_cast<UINT>(GetTickCount()) * 475559465u + 69070u;
}

float CScriptRandom::GetFloat()
{
    // Unsigned arithmetic wraps modulo 2^32. From seed 0 the next seed is 1 and the result is
    // 1/32768. The low 15 bits give results from 0 to 32767/32768, never 1.
    m_nSeed = m_nSeed * 69069u + 1u;
    return static_cast<float>(m_nSeed & 0x7FFF) / 32768.0f;
}

void CScriptRandom::Register(asIScriptEngine* engine)
{
    using gf::script::Check;
    // A reference type: scripts hold handles, which the factory, AddRef and Release behaviours
    // registered next create and count.
    Check(engine->RegisterObjectType("rndgen", sizeof(CScriptRandom), asOBJ_REF), "rndgen");
    Check(engine->RegisterObjectBehaviour("rndgen", asBEHAVE_FACTORY, "rndgen@ f()", asFUNCTION(RandomFactory),
                                          asCALL_CDECL),
          "rndgen factory");
    Check(engine->RegisterObjectBehaviour("rndgen", asBEHAVE_ADDREF, "void f()", asMETHOD(CScriptRandom, AddRef),
                                          asCALL_THISCALL),
          "rndgen addref");
    Check(engine->RegisterObjectBehaviour("rndgen", asBEHAVE_RELEASE, "void f()", asMETHOD(CScriptRandom, Release),
                                          asCALL_THISCALL),
          "rndgen release");
    Check(engine->RegisterObjectMethod("rndgen", "rndgen &opAssign(const rndgen&in)",
                                       asMETHODPR(CScriptRandom, operator=, (const CScriptRandom&), CScriptRandom&),
                                       asCALL_THISCALL),
          "rndgen opAssign");
    Check(engine->RegisterObjectMethod("rndgen", "void Randomize()", asMETHOD(CScriptRandom, Randomize),
                                       asCALL_THISCALL),
          "rndgen Randomize");
    Check(engine->RegisterObjectMethod("rndgen", "void SetSeed(uint)", asMETHOD(CScriptRandom, SetSeed),
                                       asCALL_THISCALL),
          "rndgen SetSeed");
    Check(engine->RegisterObjectMethod("rndgen", "uint GetSeed()", asMETHOD(CScriptRandom, GetSeed),
                                       asCALL_THISCALL),
          "rndgen GetSeed");
    Check(engine->RegisterObjectMethod("rndgen", "float GetFloat()", asMETHOD(CScriptRandom, GetFloat),
                                       asCALL_THISCALL),
          "rndgen GetFloat");
}
