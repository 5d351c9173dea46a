#include "scripting/ScriptFastPath.h"

#include "scripting/FastPathProgram.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

using namespace AngelScript;

namespace gf::script
{
namespace
{
using namespace fastpath;

// User-data slot of ours on script functions: their Program.
constexpr asPWORD kProgramSlot = 0x4766'5047;

std::atomic<bool> g_wanted{true};

// The loop guard checked on this thread, and the passes of guarded loops made here.
thread_local const FastPathGuard* t_guard = nullptr;
thread_local unsigned t_guardedPasses = 0;
constexpr unsigned kPassesPerVisit = 1024; // the VM takes every 1024th pass
constexpr unsigned kPassesPerCheck = 64;   // the deadline is read on every 64th

// Whether a suspend instruction may pass without the VM: only the guard's line callback
// is pending, it would do nothing, and this is not the pass on which the VM looks in.
bool GuardLetsPass(const asSVMRegisters* regs)
{
    const FastPathGuard* guard = t_guard;
    if (!guard || guard->context != regs->ctx)
        return false;
    const unsigned pass = ++t_guardedPasses;
    if (pass % kPassesPerVisit == 0)
        return false;
    return pass % kPassesPerCheck != 0 || !guard->expired(guard->arg);
}

// How the library stores true (its booleans are one byte).
constexpr asDWORD kTrue = 1;

// The comparison result as the VM leaves it: -1, 0 or 1 in the register's low 32 bits.
template <class T> void Compare(asQWORD& vr, T x, T y)
{
    const int r = x == y ? 0 : (x < y ? -1 : 1);
    vr = (vr & ~asQWORD(0xFFFFFFFF)) | asDWORD(r);
}

int LowInt(asQWORD vr)
{
    return int(asDWORD(vr));
}

// A boolean test: the VM writes the whole register, the value in its lowest byte.
asQWORD Bool(bool value)
{
    return value ? kTrue : 0;
}

// Whether the conditional jump `code` is taken on the register's value.
bool Taken(Code code, asQWORD vr)
{
    const int v = LowInt(vr);
    switch (code)
    {
    case kJz:
        return v == 0;
    case kJnz:
        return v != 0;
    case kJs:
        return v < 0;
    case kJns:
        return v >= 0;
    case kJp:
        return v > 0;
    case kJnp:
        return v <= 0;
    case kJLowZ:
        return asBYTE(vr) == 0;
    default:
        return asBYTE(vr) != 0;
    }
}

// The address of the sample a Sample call names, or null where the image's accessor raises.
[[gnu::always_inline]] inline void* SampleAddress(const FastCall& call, const void* object, const asDWORD* args)
{
    const char* o = static_cast<const char*>(object);
    const bool channelArg = call.channel < 0;
    const asUINT ch = channelArg ? args[0] : asUINT(call.channel);
    const asUINT x = args[channelArg ? 1 : 0], y = args[channelArg ? 2 : 1];
    asUINT w, h;
    std::memcpy(&w, o + call.widthOffset, sizeof w);
    std::memcpy(&h, o + call.heightOffset, sizeof h);
    if (x >= w || y >= h || ch > 3)
        return nullptr;
    char* bits;
    std::memcpy(&bits, o + call.bitsOffset, sizeof bits);
    return bits + ((size_t(y) * w + x) * 4 + ch) * call.sampleBytes;
}

// A call's end as the library's generic call leaves it: its result in the value register,
// no object, and the called function's return type.
[[gnu::always_inline]] inline void Returned(asSVMRegisters* regs, asQWORD& vr, asQWORD result, const Op& op)
{
    vr = result;
    regs->objectRegister = nullptr;
    regs->objectType = op.returnType;
}

// The byte a kFusedReadB or kFusedWriteB names, or null where the image's accessor raises
// (or the handle is null): SampleAddress for a byte of a fixed channel at x and y in
// variables.
[[gnu::always_inline]] inline asBYTE* ByteSample(const Op& op, asDWORD* fp)
{
    const char* object = Var<const char*>(fp, op.c);
    if (!object)
        return nullptr;
    const FastCall& call = *op.call;
    const asUINT x = *(fp - op.argVar[0]), y = *(fp - op.argVar[1]);
    asUINT w, h;
    std::memcpy(&w, object + call.widthOffset, sizeof w);
    std::memcpy(&h, object + call.heightOffset, sizeof h);
    if (x >= w || y >= h)
        return nullptr;
    asBYTE* bits;
    std::memcpy(&bits, object + call.bitsOffset, sizeof bits);
    return bits + (size_t(y) * w + x) * 4 + asUINT(call.channel);
}

// A fused call's arguments, in order.
[[gnu::always_inline]] inline void GatherArgs(const Op& op, const asDWORD* fp, asDWORD* args)
{
    for (int j = 0; j < op.call->argWords; ++j)
        args[j] = (op.argIsVar >> j) & 1 ? *(fp - op.argVar[j]) : op.argConst[j];
}

// Runs from the entry point `jitArg` (an instruction of the program) until an instruction
// the VM must run; leaves the VM's registers as the VM would have them there.
// Run's handler addresses in code order, which it gives when called without registers.
const void* const* g_handlers = nullptr;

void Run(asSVMRegisters* regs, asPWORD jitArg)
{
    // Each instruction's handler ends in its own jump to the next one's.
    static const void* const kHandlers[] = {
        &&L_kExit,        &&L_kNop,       &&L_kSuspend,    &&L_kPshC4,      &&L_kPshV4,        &&L_kPshVPtr,
        &&L_kPSF,         &&L_kSetV4,     &&L_kCpyVtoV4,   &&L_kCpyVtoV8,   &&L_kCpyVtoR4,     &&L_kCpyRtoV4,
        &&L_kRDR1,        &&L_kRDR2,      &&L_kRDR4,       &&L_kWRTV1,      &&L_kWRTV2,        &&L_kWRTV4,
        &&L_kLoadRObjR,   &&L_kSbToI,     &&L_kSwToI,      &&L_kUbToI,      &&L_kUwToI,        &&L_kIToB,
        &&L_kIToW,        &&L_kIToF,      &&L_kFToI,       &&L_kUToF,       &&L_kFToU,         &&L_kNegI,
        &&L_kNegF,        &&L_kIncVi,     &&L_kDecVi,      &&L_kNot,        &&L_kBNot,         &&L_kAddI,
        &&L_kSubI,        &&L_kMulI,      &&L_kDivI,       &&L_kModI,       &&L_kDivU,         &&L_kModU,
        &&L_kAddIi,       &&L_kSubIi,     &&L_kMulIi,      &&L_kAddF,       &&L_kSubF,         &&L_kMulF,
        &&L_kDivF,        &&L_kAddIf,     &&L_kSubIf,      &&L_kMulIf,      &&L_kBAnd,         &&L_kBOr,
        &&L_kBXor,        &&L_kBSll,      &&L_kBSrl,       &&L_kBSra,       &&L_kCmpI,         &&L_kCmpU,
        &&L_kCmpF,        &&L_kCmpIi,     &&L_kCmpIu,      &&L_kCmpIf,      &&L_kJmp,          &&L_kJz,
        &&L_kJnz,         &&L_kJs,        &&L_kJns,        &&L_kJp,         &&L_kJnp,          &&L_kJLowZ,
        &&L_kJLowNz,      &&L_kTz,        &&L_kTnz,        &&L_kTs,         &&L_kTns,          &&L_kTp,
        &&L_kTnp,         &&L_kClrHi,     &&L_kCallSample, &&L_kCallValue,  &&L_kPshRPtr,      &&L_kPopRPtr,
        &&L_kAddSi,       &&L_kLoadVObjR, &&L_kPshV8,      &&L_kCpyVtoR8,   &&L_kCpyRtoV8,     &&L_kIToI64,
        &&L_kUToI64,      &&L_kI64ToI,    &&L_kAddI64,     &&L_kSubI64,     &&L_kMulI64,       &&L_kCmpI64,
        &&L_kCmpU64,      &&L_kSetV8,     &&L_kVar,        &&L_kGetRef,     &&L_kCopy,         &&L_kPopPtr,
        &&L_kFusedSample, &&L_kFusedRead, &&L_kFusedWrite, &&L_kFusedValue, &&L_kFusedValueTo, &&L_kIncThen,
        &&L_kDivUK,       &&L_kModUK,     &&L_kDivIK,      &&L_kModIK,        &&L_kFusedReadB,   &&L_kFusedWriteB,
        &&L_kSetThen,
    };
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kCodeCount);
    if (!regs)
    {
        g_handlers = kHandlers;
        return;
    }
#define DISPATCH() goto* op->handler
#define NEXT()                                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        op += op->next;                                                                                      \
        DISPATCH();                                                                                          \
    } while (false)

    const Op* op = reinterpret_cast<const Op*>(jitArg);
    const Op* const base = op - op->target; // the entry's own index, set by Compile
    asDWORD* const fp = regs->stackFramePointer;
    asDWORD* sp = regs->stackPointer;
    asQWORD vr = regs->valueRegister;
    NEXT(); // the entry point itself does nothing
L_kExit:
    goto exit;
L_kNop:
    NEXT();
L_kSuspend:
    // A line callback or a suspension is pending: the VM runs the instruction, unless the
    // callback is the loop guard, which this pass would not trip.
    if (*static_cast<volatile bool*>(&regs->doProcessSuspend) && !GuardLetsPass(regs))
        goto exit;
    NEXT();
L_kPshC4:
    *--sp = op->k;
    NEXT();
L_kPshV4:
    --sp;
    *sp = *(fp - op->a);
    NEXT();
L_kPshVPtr:
    sp -= AS_PTR_SIZE;
    At<asPWORD>(sp) = Var<asPWORD>(fp, op->a);
    NEXT();
L_kPSF:
    sp -= AS_PTR_SIZE;
    At<asPWORD>(sp) = asPWORD(fp - op->a);
    NEXT();
L_kSetV4:
    Var<asDWORD>(fp, op->a) = op->k;
    NEXT();
L_kCpyVtoV4:
    Var<asDWORD>(fp, op->a) = Var<asDWORD>(fp, op->b);
    NEXT();
L_kCpyVtoV8:
    Var<asQWORD>(fp, op->a) = Var<asQWORD>(fp, op->b);
    NEXT();
L_kCpyVtoR4:
    vr = (vr & ~asQWORD(0xFFFFFFFF)) | Var<asDWORD>(fp, op->a);
    NEXT();
L_kCpyRtoV4:
    Var<asDWORD>(fp, op->a) = asDWORD(vr);
    NEXT();
L_kRDR1:
    Var<asDWORD>(fp, op->a) = At<asBYTE>(reinterpret_cast<asDWORD*>(asPWORD(vr)));
    NEXT();
L_kRDR2:
    Var<asDWORD>(fp, op->a) = At<asWORD>(reinterpret_cast<asDWORD*>(asPWORD(vr)));
    NEXT();
L_kRDR4:
    Var<asDWORD>(fp, op->a) = At<asDWORD>(reinterpret_cast<asDWORD*>(asPWORD(vr)));
    NEXT();
L_kWRTV1:
    At<asBYTE>(reinterpret_cast<asDWORD*>(asPWORD(vr))) = Var<asBYTE>(fp, op->a);
    NEXT();
L_kWRTV2:
    At<asWORD>(reinterpret_cast<asDWORD*>(asPWORD(vr))) = Var<asWORD>(fp, op->a);
    NEXT();
L_kWRTV4:
    At<asDWORD>(reinterpret_cast<asDWORD*>(asPWORD(vr))) = Var<asDWORD>(fp, op->a);
    NEXT();
L_kLoadRObjR:
{
    const asPWORD object = Var<asPWORD>(fp, op->a);
    if (object == 0)
        goto exit; // the VM raises the null pointer exception
    vr = object + asPWORD(intptr_t(op->b));
    NEXT();
}
L_kSbToI:
    Var<int>(fp, op->a) = Var<signed char>(fp, op->a);
    NEXT();
L_kSwToI:
    Var<int>(fp, op->a) = Var<short>(fp, op->a);
    NEXT();
L_kUbToI:
    Var<asDWORD>(fp, op->a) = Var<asBYTE>(fp, op->a);
    NEXT();
L_kUwToI:
    Var<asDWORD>(fp, op->a) = Var<asWORD>(fp, op->a);
    NEXT();
L_kIToB:
    Var<asDWORD>(fp, op->a) = asBYTE(Var<asDWORD>(fp, op->a));
    NEXT();
L_kIToW:
    Var<asDWORD>(fp, op->a) = asWORD(Var<asDWORD>(fp, op->a));
    NEXT();
L_kIToF:
    Var<float>(fp, op->a) = float(Var<int>(fp, op->a));
    NEXT();
L_kFToI:
    Var<int>(fp, op->a) = int(Var<float>(fp, op->a));
    NEXT();
L_kUToF:
    Var<float>(fp, op->a) = float(Var<asDWORD>(fp, op->a));
    NEXT();
L_kFToU:
    Var<asDWORD>(fp, op->a) = asUINT(int(Var<float>(fp, op->a)));
    NEXT();
L_kNegI:
    // Integer arithmetic wraps, as it does in the VM on this processor.
    Var<asDWORD>(fp, op->a) = 0u - Var<asDWORD>(fp, op->a);
    NEXT();
L_kNegF:
    Var<float>(fp, op->a) = -Var<float>(fp, op->a);
    NEXT();
L_kIncVi:
    ++Var<asDWORD>(fp, op->a);
    NEXT();
L_kDecVi:
    --Var<asDWORD>(fp, op->a);
    NEXT();
L_kNot:
    Var<asDWORD>(fp, op->a) = Var<asBYTE>(fp, op->a) == 0 ? kTrue : 0;
    NEXT();
L_kBNot:
    Var<asDWORD>(fp, op->a) = ~Var<asDWORD>(fp, op->a);
    NEXT();
L_kAddI:
    Var<int>(fp, op->a) = int(unsigned(Var<int>(fp, op->b)) + unsigned(Var<int>(fp, op->c)));
    NEXT();
L_kSubI:
    Var<int>(fp, op->a) = int(unsigned(Var<int>(fp, op->b)) - unsigned(Var<int>(fp, op->c)));
    NEXT();
L_kMulI:
    Var<int>(fp, op->a) = int(unsigned(Var<int>(fp, op->b)) * unsigned(Var<int>(fp, op->c)));
    NEXT();
L_kDivI:
L_kModI:
{
    // The VM raises on 0 and on the one overflowing quotient.
    const int divider = Var<int>(fp, op->c);
    if (divider == 0 || divider == -1)
        goto exit;
    const int dividend = Var<int>(fp, op->b);
    Var<int>(fp, op->a) = op->code == kDivI ? dividend / divider : dividend % divider;
    NEXT();
}
L_kDivU:
L_kModU:
{
    const asUINT divider = Var<asUINT>(fp, op->c);
    if (divider == 0)
        goto exit;
    const asUINT dividend = Var<asUINT>(fp, op->b);
    Var<asUINT>(fp, op->a) = op->code == kDivU ? dividend / divider : dividend % divider;
    NEXT();
}
L_kAddIi:
    Var<int>(fp, op->a) = int(unsigned(Var<int>(fp, op->b)) + op->k);
    NEXT();
L_kSubIi:
    Var<int>(fp, op->a) = int(unsigned(Var<int>(fp, op->b)) - op->k);
    NEXT();
L_kMulIi:
    Var<int>(fp, op->a) = int(unsigned(Var<int>(fp, op->b)) * op->k);
    NEXT();
L_kAddF:
    Var<float>(fp, op->a) = Var<float>(fp, op->b) + Var<float>(fp, op->c);
    NEXT();
L_kSubF:
    Var<float>(fp, op->a) = Var<float>(fp, op->b) - Var<float>(fp, op->c);
    NEXT();
L_kMulF:
    Var<float>(fp, op->a) = Var<float>(fp, op->b) * Var<float>(fp, op->c);
    NEXT();
L_kDivF:
{
    const float divider = Var<float>(fp, op->c);
    if (divider == 0)
        goto exit;
    Var<float>(fp, op->a) = Var<float>(fp, op->b) / divider;
    NEXT();
}
L_kAddIf:
L_kSubIf:
L_kMulIf:
{
    float constant;
    std::memcpy(&constant, &op->k, sizeof constant);
    const float x = Var<float>(fp, op->b);
    Var<float>(fp, op->a) = op->code == kAddIf   ? x + constant
                            : op->code == kSubIf ? x - constant
                                                 : x * constant;
    NEXT();
}
L_kBAnd:
    Var<asDWORD>(fp, op->a) = Var<asDWORD>(fp, op->b) & Var<asDWORD>(fp, op->c);
    NEXT();
L_kBOr:
    Var<asDWORD>(fp, op->a) = Var<asDWORD>(fp, op->b) | Var<asDWORD>(fp, op->c);
    NEXT();
L_kBXor:
    Var<asDWORD>(fp, op->a) = Var<asDWORD>(fp, op->b) ^ Var<asDWORD>(fp, op->c);
    NEXT();
L_kBSll:
L_kBSrl:
L_kBSra:
{
    // A shift of 32 or more is left to the VM, whose result the hardware decides.
    const asDWORD count = Var<asDWORD>(fp, op->c);
    if (count >= 32)
        goto exit;
    const asDWORD x = Var<asDWORD>(fp, op->b);
    Var<asDWORD>(fp, op->a) = op->code == kBSll   ? x << count
                              : op->code == kBSrl ? x >> count
                                                  : asDWORD(int(x) >> count);
    NEXT();
}
L_kCmpI:
    Compare(vr, Var<int>(fp, op->a), Var<int>(fp, op->b));
    goto compared;
L_kCmpU:
    Compare(vr, Var<asDWORD>(fp, op->a), Var<asDWORD>(fp, op->b));
    goto compared;
L_kCmpF:
    Compare(vr, Var<float>(fp, op->a), Var<float>(fp, op->b));
    goto compared;
L_kCmpIi:
    Compare(vr, Var<int>(fp, op->a), int(op->k));
    goto compared;
L_kCmpIu:
    Compare(vr, Var<asDWORD>(fp, op->a), op->k);
    goto compared;
L_kCmpIf:
{
    float constant;
    std::memcpy(&constant, &op->k, sizeof constant);
    Compare(vr, Var<float>(fp, op->a), constant);
    goto compared;
}
L_kCmpI64:
    Compare(vr, Var<asINT64>(fp, op->a), Var<asINT64>(fp, op->b));
    goto compared;
L_kCmpU64:
    Compare(vr, Var<asQWORD>(fp, op->a), Var<asQWORD>(fp, op->b));
compared:
    if (op->cond != kExit && Taken(op->cond, vr))
    {
        op = base + op->target;
        DISPATCH();
    }
    NEXT();
L_kJmp:
    op = base + op->target;
    DISPATCH();
L_kJz:
L_kJnz:
L_kJs:
L_kJns:
L_kJp:
L_kJnp:
L_kJLowZ:
L_kJLowNz:
{
    if (Taken(op->code, vr))
    {
        op = base + op->target;
        DISPATCH();
    }
    NEXT();
}
L_kTz:
    vr = Bool(LowInt(vr) == 0);
    NEXT();
L_kTnz:
    vr = Bool(LowInt(vr) != 0);
    NEXT();
L_kTs:
    vr = Bool(LowInt(vr) < 0);
    NEXT();
L_kTns:
    vr = Bool(LowInt(vr) >= 0);
    NEXT();
L_kTp:
    vr = Bool(LowInt(vr) > 0);
    NEXT();
L_kTnp:
    vr = Bool(LowInt(vr) <= 0);
    NEXT();
L_kClrHi:
    vr &= ~asQWORD(0xFFFFFF00);
    NEXT();
L_kCallSample:
{
    // The object, then its arguments; the VM makes the call when the object is null or
    // the sample out of range (it raises the script exception).
    void* object = At<void*>(sp);
    void* address = object ? SampleAddress(*op->call, object, sp + AS_PTR_SIZE) : nullptr;
    if (!address)
        goto exit;
    sp += AS_PTR_SIZE + op->call->argWords;
    Returned(regs, vr, asPWORD(address), *op);
    NEXT();
}
L_kPshRPtr:
    sp -= AS_PTR_SIZE;
    At<asPWORD>(sp) = asPWORD(vr);
    NEXT();
L_kPopRPtr:
    vr = At<asPWORD>(sp);
    sp += AS_PTR_SIZE;
    NEXT();
L_kAddSi:
{
    const asPWORD address = At<asPWORD>(sp);
    if (address == 0)
        goto exit; // the VM raises the null pointer exception
    At<asPWORD>(sp) = address + asPWORD(intptr_t(op->a));
    NEXT();
}
L_kLoadVObjR:
    vr = asPWORD(fp - op->a) + asPWORD(intptr_t(op->b));
    NEXT();
L_kPshV8:
    sp -= 2;
    At<asQWORD>(sp) = Var<asQWORD>(fp, op->a);
    NEXT();
L_kCpyVtoR8:
    vr = Var<asQWORD>(fp, op->a);
    NEXT();
L_kCpyRtoV8:
    Var<asQWORD>(fp, op->a) = vr;
    NEXT();
L_kIToI64:
    Var<asINT64>(fp, op->a) = asINT64(Var<int>(fp, op->b));
    NEXT();
L_kUToI64:
    Var<asINT64>(fp, op->a) = asINT64(Var<asUINT>(fp, op->b));
    NEXT();
L_kI64ToI:
    Var<int>(fp, op->a) = int(Var<asINT64>(fp, op->b));
    NEXT();
L_kAddI64:
    Var<asQWORD>(fp, op->a) = Var<asQWORD>(fp, op->b) + Var<asQWORD>(fp, op->c);
    NEXT();
L_kSubI64:
    Var<asQWORD>(fp, op->a) = Var<asQWORD>(fp, op->b) - Var<asQWORD>(fp, op->c);
    NEXT();
L_kMulI64:
    Var<asQWORD>(fp, op->a) = Var<asQWORD>(fp, op->b) * Var<asQWORD>(fp, op->c);
    NEXT();
L_kPopPtr:
    sp += AS_PTR_SIZE;
    NEXT();
L_kSetV8:
    Var<asQWORD>(fp, op->a) = op->k64;
    NEXT();
L_kVar:
    sp -= AS_PTR_SIZE;
    At<asPWORD>(sp) = asPWORD(intptr_t(op->a));
    NEXT();
L_kGetRef:
{
    auto& slot = At<asPWORD>(sp + asBC_WORDARG0(op->at));
    slot = asPWORD(fp - int(slot));
    NEXT();
}
L_kCopy:
{
    void* destination = At<void*>(sp);
    void* source = At<void*>(sp + AS_PTR_SIZE);
    if (!destination || !source)
        goto exit; // the VM raises the null pointer exception
    std::memcpy(destination, source, size_t(asBC_WORDARG0(op->at)) * 4);
    sp += AS_PTR_SIZE;
    At<void*>(sp) = destination;
    NEXT();
}
L_kCallValue:
    Returned(regs, vr, op->call->value(sp), *op);
    sp += op->call->argWords;
    NEXT();
L_kSetThen:
    Var<asDWORD>(fp, op->setVar) = op->setK;
    goto* kHandlers[op->then];
L_kIncThen:
    ++Var<asDWORD>(fp, op->c);
    goto* kHandlers[op->then];
L_kDivUK:
L_kModUK:
{
    Var<asDWORD>(fp, op->c) = op->k;
    const asUINT dividend = Var<asUINT>(fp, op->b);
    Var<asUINT>(fp, op->a) = op->code == kDivUK ? dividend / op->k : dividend % op->k;
    NEXT();
}
L_kDivIK:
L_kModIK:
{
    Var<asDWORD>(fp, op->c) = op->k;
    const int dividend = Var<int>(fp, op->b), divider = int(op->k);
    Var<int>(fp, op->a) = op->code == kDivIK ? dividend / divider : dividend % divider;
    NEXT();
}
L_kFusedSample:
L_kFusedRead:
L_kFusedWrite:
{
    // The narrowing comes first, as it did before the pushes; done again by the VM when it
    // takes over, it changes nothing more.
    if (op->narrow)
        Var<asDWORD>(fp, op->a) = asBYTE(Var<asDWORD>(fp, op->a));
    asDWORD args[3];
    GatherArgs(*op, fp, args);
    const void* object = Var<void*>(fp, op->c);
    void* address = object ? SampleAddress(*op->call, object, args) : nullptr;
    if (!address)
        goto exit; // before the pushes: the VM makes the call
    Returned(regs, vr, asPWORD(address), *op);
    if (op->code == kFusedRead)
        Var<asDWORD>(fp, op->a) = op->call->sampleBytes == 1 ? *static_cast<const asBYTE*>(address)
                                                             : *static_cast<const asDWORD*>(address);
    else if (op->code == kFusedWrite)
    {
        if (op->call->sampleBytes == 1)
            *static_cast<asBYTE*>(address) = Var<asBYTE>(fp, op->a);
        else
            *static_cast<asDWORD*>(address) = Var<asDWORD>(fp, op->a);
    }
    NEXT();
}
L_kFusedReadB:
{
    // As above, with the arguments' places and the sample's size and channel known.
    asBYTE* sample = ByteSample(*op, fp);
    if (!sample)
        goto exit;
    Returned(regs, vr, asPWORD(sample), *op);
    Var<asDWORD>(fp, op->a) = *sample;
    NEXT();
}
L_kFusedWriteB:
{
    if (op->narrow)
        Var<asDWORD>(fp, op->a) = asBYTE(Var<asDWORD>(fp, op->a));
    asBYTE* sample = ByteSample(*op, fp);
    if (!sample)
        goto exit;
    Returned(regs, vr, asPWORD(sample), *op);
    *sample = Var<asBYTE>(fp, op->a);
    NEXT();
}
L_kFusedValue:
L_kFusedValueTo:
{
    asDWORD args[3];
    GatherArgs(*op, fp, args);
    Returned(regs, vr, op->call->value(args), *op);
    if (op->code == kFusedValueTo)
        Var<asDWORD>(fp, op->a) = asDWORD(vr);
    NEXT();
}

exit:
    regs->programPointer = op->at;
    regs->stackPointer = sp;
    regs->valueRegister = vr;
#undef NEXT
#undef DISPATCH
}

class FastPathCompiler final : public asIJITCompiler
{
public:
    int CompileFunction(asIScriptFunction* function, asJITFunction* output) override
    {
        std::unique_ptr<Program> program = Decode(function);
        if (!program)
            return asERROR;
        // Each entry point's argument is its own instruction; its `target` holds its index,
        // from which Run finds the start of the table.
        bool any = false;
        for (size_t i = 0; i < program->ops.size(); ++i)
        {
            Op& op = program->ops[i];
            if (*reinterpret_cast<const asBYTE*>(op.at) != asBC_JitEntry)
                continue;
            op.target = uint32_t(i);
            At<asPWORD>(op.at + 1) = reinterpret_cast<asPWORD>(&op);
            any = true;
        }
        if (!any)
            return asERROR;
        static const void* const* const handlers = []
        {
            Run(nullptr, 0);
            return g_handlers;
        }();
        for (Op& op : program->ops)
            op.handler = handlers[op.code];
        // The function owns its program from now on (freed with it, see ReleaseProgram).
        delete static_cast<Program*>(function->SetUserData(program.release(), kProgramSlot));
        *output = &Run;
        return asSUCCESS;
    }
    void ReleaseJITFunction(asJITFunction) override {}
};

FastPathCompiler g_compiler;

void ReleaseProgram(asIScriptFunction* function)
{
    delete static_cast<Program*>(function->GetUserData(kProgramSlot));
}
} // namespace

void SetFastCall(asIScriptEngine* engine, int functionId, const FastCall* call)
{
    if (functionId < 0)
        return;
    if (asIScriptFunction* function = engine->GetFunctionById(functionId))
        function->SetUserData(const_cast<FastCall*>(call), kFastCallSlot);
}

void EnableFastPath(asIScriptEngine* engine)
{
    // The instructions are run as this release of the library defines them; another
    // release's VM runs alone.
    if (ANGELSCRIPT_VERSION / 100 != 235 ||
        std::strcmp(asGetLibraryVersion(), ANGELSCRIPT_VERSION_STRING) != 0)
        return;
    engine->SetFunctionUserDataCleanupCallback(ReleaseProgram, kProgramSlot);
    engine->SetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS, 1);
    engine->SetJITCompiler(&g_compiler);
}

ScopedFastPathGuard::ScopedFastPathGuard(const FastPathGuard* guard) : m_previous(t_guard)
{
    t_guard = guard;
}

ScopedFastPathGuard::~ScopedFastPathGuard()
{
    t_guard = m_previous;
}

bool FastPathWanted()
{
    return g_wanted.load(std::memory_order_relaxed);
}

void SetFastPathWanted(bool wanted)
{
    g_wanted.store(wanted, std::memory_order_relaxed);
}
} // namespace gf::script
