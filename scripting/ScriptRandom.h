#pragma once
// CScriptRandom: the script type "rndgen", a linear congruential generator of floats in
// 0 .. 32767/32768. Reference counted.

#include "scripting/AngelScript.h"

#include "platform/base/Types.h"

class CScriptRandom
{
public:
    // Seeded from the tick count.
    CScriptRandom();

    void AddRef() { ++m_nRefCount; }
    void Release();

    CScriptRandom& operator=(const CScriptRandom& other);
    void Randomize();
    void SetSeed(UINT seed) { m_nSeed = seed; }
    UINT GetSeed() const { return m_nSeed; }
    float GetFloat();

    static void Register(AngelScript::asIScriptEngine* engine);

    UINT m_nSeed = 0;
    int m_nRefCount = 1;
};
