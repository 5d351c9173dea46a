#pragma once
// The fast path of script execution: a compiler plugged into the script library's JIT
// interface. For each script function it decodes the bytecode once into a table of
// pre-read instructions and runs them with the VM's own semantics, stepping into the
// registered functions it knows (the pixel accessors, clamp255, the math functions)
// directly, without the library's general marshalling.
//
// Whatever it does not handle it hands back to the VM at that very instruction, before
// any of its effects: calls to other functions, object management, a division by zero, an
// accessor out of range (the VM then raises the script exception itself), every suspend
// instruction while a line callback or a suspension is pending. The VM comes back into
// the fast path at the next entry point (after each call and each suspend instruction).

#include "scripting/AngelScript.h"

#include <cstdint>

namespace gf::script
{
// What a registered function computes, for the calls the fast path makes itself. A call
// must have no effect other than its result, and must leave the VM's registers as the
// library's generic call does.
struct FastCall
{
    enum class Kind : uint8_t
    {
        // "T &f(uint x, uint y)" or "T &f(uint ch, uint x, uint y)" on an image that keeps 4
        // samples a pixel in rows without gaps: the address of sample `channel` (or of the
        // sample the first argument names) of pixel (x, y). Where the image's own accessor
        // would raise a script exception (out of range), the VM makes the call instead.
        Sample,
        // A global function of 32-bit arguments: `value` gives the value register.
        Value,
    };
    Kind kind;
    uint8_t argWords;    // the arguments' 32-bit words on the script stack
    uint8_t sampleBytes; // Sample: 1 or 4
    int8_t channel;      // Sample: 0 to 3, or -1 for the first argument
    // Sample: where the image object keeps its buffer, its width and its height.
    uint16_t bitsOffset, widthOffset, heightOffset;
    AngelScript::asQWORD (*value)(const AngelScript::asDWORD* args);
};

// Marks the registered function `functionId` (what a Register* call returned) as computing
// `call`, which must outlive the engine. A negative id is ignored.
void SetFastCall(AngelScript::asIScriptEngine* engine, int functionId, const FastCall* call);

// Turns the fast path on for scripts built by `engine` from now on (with the release of the
// script library whose instructions it knows; with another, the VM runs alone).
void EnableFastPath(AngelScript::asIScriptEngine* engine);

// A loop guard the fast path checks itself at a loop's suspend instruction, while
// `context` runs with a line callback that does nothing but end the run once `expired(arg)`
// is true. Without it every pass of a guarded loop goes back to the VM, which calls the
// line callback. With it, `expired` is asked on every 64th pass of a thread's guarded
// loops (a deadline in seconds does not need more), and the VM takes every 1024th pass,
// so that a stop or suspension asked of the context from outside is seen within that
// many passes.
struct FastPathGuard
{
    AngelScript::asIScriptContext* context;
    bool (*expired)(void* arg);
    void* arg;
};

// Makes `guard` the one the fast path checks on this thread for its lifetime.
class ScopedFastPathGuard
{
public:
    explicit ScopedFastPathGuard(const FastPathGuard* guard);
    ~ScopedFastPathGuard();
    ScopedFastPathGuard(const ScopedFastPathGuard&) = delete;
    ScopedFastPathGuard& operator=(const ScopedFastPathGuard&) = delete;

private:
    const FastPathGuard* m_previous;
};

// Whether engines created from now on take the fast path (they do unless told otherwise);
// the tests and benchmarks compare runs with and without it.
bool FastPathWanted();
void SetFastPathWanted(bool wanted);
} // namespace gf::script
