#pragma once
// The fast path's program of one script function: its instructions, each read once from
// the bytecode and fused with its neighbours where they run as one (see ScriptFastPath.h).

#include "scripting/ScriptFastPath.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gf::script::fastpath
{
using namespace AngelScript;

// User-data slot of ours on registered functions: their FastCall.
constexpr asPWORD kFastCallSlot = 0x4766'4643;

// The instructions run here. Every other one is kExit: back to the VM at that instruction.
enum Code : uint8_t
{
    kExit,
    kNop,
    kSuspend,
    kPshC4,
    kPshV4,
    kPshVPtr,
    kPSF,
    kSetV4,
    kCpyVtoV4,
    kCpyVtoV8,
    kCpyVtoR4,
    kCpyRtoV4,
    kRDR1,
    kRDR2,
    kRDR4,
    kWRTV1,
    kWRTV2,
    kWRTV4,
    kLoadRObjR,
    kSbToI,
    kSwToI,
    kUbToI,
    kUwToI,
    kIToB,
    kIToW,
    kIToF,
    kFToI,
    kUToF,
    kFToU,
    kNegI,
    kNegF,
    kIncVi,
    kDecVi,
    kNot,
    kBNot,
    kAddI,
    kSubI,
    kMulI,
    kDivI,
    kModI,
    kDivU,
    kModU,
    kAddIi,
    kSubIi,
    kMulIi,
    kAddF,
    kSubF,
    kMulF,
    kDivF,
    kAddIf,
    kSubIf,
    kMulIf,
    kBAnd,
    kBOr,
    kBXor,
    kBSll,
    kBSrl,
    kBSra,
    kCmpI,
    kCmpU,
    kCmpF,
    kCmpIi,
    kCmpIu,
    kCmpIf,
    kJmp,
    kJz,
    kJnz,
    kJs,
    kJns,
    kJp,
    kJnp,
    kJLowZ,
    kJLowNz,
    kTz,
    kTnz,
    kTs,
    kTns,
    kTp,
    kTnp,
    kClrHi,
    kCallSample,
    kCallValue,
    kPshRPtr,
    kPopRPtr,
    kAddSi,
    kLoadVObjR,
    kPshV8,
    kCpyVtoR8,
    kCpyRtoV8,
    kIToI64,
    kUToI64,
    kI64ToI,
    kAddI64,
    kSubI64,
    kMulI64,
    kCmpI64,
    kCmpU64,
    kSetV8,
    kVar,
    kGetRef,
    kCopy,
    kPopPtr,
    // A call with its pushes, as one: the arguments read from their variables and
    // constants, the stack untouched (see FuseCalls).
    kFusedSample,
    kFusedRead,  // ... and the read of the sample into a variable (RDR1 or RDR4)
    kFusedWrite, // ... and the write of a variable into the sample (WRTV1 or WRTV4)
    kFusedValue,
    kFusedValueTo, // ... and the copy of its result into a variable (CpyRtoV4)
    kIncThen,      // an increment of a variable, then the comparison `then` stored in the same entry
    kDivUK,        // a constant set into a variable, and a division or remainder by it
    kModUK,
    kDivIK,
    kModIK,
    // kFusedRead and kFusedWrite of the usual accessor, img.Red(x, y): a byte sample of a
    // fixed channel at a pixel whose x and y are variables.
    kFusedReadB,
    kFusedWriteB,
    kSetThen, // a constant set into a variable, then the instruction `then` stored in the same entry
    kCodeCount
};

// One instruction, read once: its variable offsets, its constant, where a jump goes (as
// an index into the table), the call it makes, and its own place in the bytecode, where
// the VM takes over when it exits there.
struct Op
{
    // Where Run handles the instruction (its code's handler, filled in once decoded).
    const void* handler = nullptr;
    Code code = kExit;
    short a = 0, b = 0, c = 0;
    asDWORD k = 0;
    asQWORD k64 = 0;
    uint32_t target = 0;
    const FastCall* call = nullptr;
    asITypeInfo* returnType = nullptr; // the called function's, as the VM leaves it after a call
    asDWORD* at = nullptr;
    // A fused call: its arguments in order (a variable's offset, or a constant), and the
    // instructions it stands for.
    short argVar[3] = {};
    asDWORD argConst[3] = {};
    uint8_t argIsVar = 0;
    uint8_t length = 1;
    // How far the next instruction to run lies: past this one and the entry points after it.
    uint16_t next = 1;
    // A comparison fused with the conditional jump after it: the jump's condition (kJz to
    // kJLowNz); kExit for a comparison alone.
    Code cond = kExit;
    // kIncThen: what runs after the increment.
    Code then = kExit;
    // A fused write: the byte variable is first narrowed (iTOb) as the instruction before did.
    bool narrow = false;
    // kSetThen: the variable set and its constant.
    short setVar = 0;
    asDWORD setK = 0;
};

struct Program
{
    std::vector<Op> ops;
};

// The script stack and the bytecode hold 64-bit values and pointers on 32-bit boundaries,
// and a reference may point anywhere: every access goes through a type that says so.
template <class T> struct Loose
{
    typedef T __attribute__((aligned(1), may_alias)) Type;
};

// A slot of the script stack, or an argument of the bytecode, as a T.
template <class T> typename Loose<T>::Type& At(asDWORD* p)
{
    return *reinterpret_cast<typename Loose<T>::Type*>(p);
}
template <class T> const typename Loose<T>::Type& At(const asDWORD* p)
{
    return *reinterpret_cast<const typename Loose<T>::Type*>(p);
}

// The variable at `offset` in the frame.
template <class T> typename Loose<T>::Type& Var(asDWORD* fp, short offset)
{
    return At<T>(fp - offset);
}

// The program of one script function; null when its bytecode holds something unexpected.
std::unique_ptr<Program> Decode(asIScriptFunction* function);
} // namespace gf::script::fastpath
