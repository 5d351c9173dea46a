#include "scripting/ScriptFastPath.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

using namespace AngelScript;

namespace gf::script
{
namespace
{
// User-data slots of ours on the library's functions.
constexpr asPWORD kFastCallSlot = 0x4766'4643; // on registered functions: their FastCall
constexpr asPWORD kProgramSlot = 0x4766'5047;  // on script functions: their Program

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

// The instruction's code here, or kExit.
Code CodeOf(asEBCInstr op)
{
    switch (op)
    {
    case asBC_JitEntry:
        return kNop;
    case asBC_SUSPEND:
        return kSuspend;
    case asBC_PshC4:
        return kPshC4;
    case asBC_PshV4:
        return kPshV4;
    case asBC_PshVPtr:
        return kPshVPtr;
    case asBC_PSF:
        return kPSF;
    case asBC_SetV1:
    case asBC_SetV2:
    case asBC_SetV4:
        return kSetV4;
    case asBC_CpyVtoV4:
        return kCpyVtoV4;
    case asBC_CpyVtoV8:
        return kCpyVtoV8;
    case asBC_CpyVtoR4:
        return kCpyVtoR4;
    case asBC_CpyRtoV4:
        return kCpyRtoV4;
    case asBC_RDR1:
        return kRDR1;
    case asBC_RDR2:
        return kRDR2;
    case asBC_RDR4:
        return kRDR4;
    case asBC_WRTV1:
        return kWRTV1;
    case asBC_WRTV2:
        return kWRTV2;
    case asBC_WRTV4:
        return kWRTV4;
    case asBC_LoadRObjR:
        return kLoadRObjR;
    case asBC_sbTOi:
        return kSbToI;
    case asBC_swTOi:
        return kSwToI;
    case asBC_ubTOi:
        return kUbToI;
    case asBC_uwTOi:
        return kUwToI;
    case asBC_iTOb:
        return kIToB;
    case asBC_iTOw:
        return kIToW;
    case asBC_iTOf:
        return kIToF;
    case asBC_fTOi:
        return kFToI;
    case asBC_uTOf:
        return kUToF;
    case asBC_fTOu:
        return kFToU;
    case asBC_NEGi:
        return kNegI;
    case asBC_NEGf:
        return kNegF;
    case asBC_IncVi:
        return kIncVi;
    case asBC_DecVi:
        return kDecVi;
    case asBC_NOT:
        return kNot;
    case asBC_BNOT:
        return kBNot;
    case asBC_ADDi:
        return kAddI;
    case asBC_SUBi:
        return kSubI;
    case asBC_MULi:
        return kMulI;
    case asBC_DIVi:
        return kDivI;
    case asBC_MODi:
        return kModI;
    case asBC_DIVu:
        return kDivU;
    case asBC_MODu:
        return kModU;
    case asBC_ADDIi:
        return kAddIi;
    case asBC_SUBIi:
        return kSubIi;
    case asBC_MULIi:
        return kMulIi;
    case asBC_ADDf:
        return kAddF;
    case asBC_SUBf:
        return kSubF;
    case asBC_MULf:
        return kMulF;
    case asBC_DIVf:
        return kDivF;
    case asBC_ADDIf:
        return kAddIf;
    case asBC_SUBIf:
        return kSubIf;
    case asBC_MULIf:
        return kMulIf;
    case asBC_BAND:
        return kBAnd;
    case asBC_BOR:
        return kBOr;
    case asBC_BXOR:
        return kBXor;
    case asBC_BSLL:
        return kBSll;
    case asBC_BSRL:
        return kBSrl;
    case asBC_BSRA:
        return kBSra;
    case asBC_CMPi:
        return kCmpI;
    case asBC_CMPu:
        return kCmpU;
    case asBC_CMPf:
        return kCmpF;
    case asBC_CMPIi:
        return kCmpIi;
    case asBC_CMPIu:
        return kCmpIu;
    case asBC_CMPIf:
        return kCmpIf;
    case asBC_JMP:
        return kJmp;
    case asBC_JZ:
        return kJz;
    case asBC_JNZ:
        return kJnz;
    case asBC_JS:
        return kJs;
    case asBC_JNS:
        return kJns;
    case asBC_JP:
        return kJp;
    case asBC_JNP:
        return kJnp;
    case asBC_JLowZ:
        return kJLowZ;
    case asBC_JLowNZ:
        return kJLowNz;
    case asBC_TZ:
        return kTz;
    case asBC_TNZ:
        return kTnz;
    case asBC_TS:
        return kTs;
    case asBC_TNS:
        return kTns;
    case asBC_TP:
        return kTp;
    case asBC_TNP:
        return kTnp;
    case asBC_ClrHi:
        return kClrHi;
    case asBC_CALLSYS:
        return kCallSample; // settled by the function's mark
    case asBC_PshRPtr:
        return kPshRPtr;
    case asBC_PopRPtr:
        return kPopRPtr;
    case asBC_ADDSi:
        return kAddSi;
    case asBC_LoadVObjR:
        return kLoadVObjR;
    case asBC_PshV8:
        return kPshV8;
    case asBC_CpyVtoR8:
        return kCpyVtoR8;
    case asBC_CpyRtoV8:
        return kCpyRtoV8;
    case asBC_iTOi64:
        return kIToI64;
    case asBC_uTOi64:
        return kUToI64;
    case asBC_i64TOi:
        return kI64ToI;
    case asBC_ADDi64:
        return kAddI64;
    case asBC_SUBi64:
        return kSubI64;
    case asBC_MULi64:
        return kMulI64;
    case asBC_CMPi64:
        return kCmpI64;
    case asBC_CMPu64:
        return kCmpU64;
    case asBC_SetV8:
        return kSetV8;
    case asBC_VAR:
        return kVar;
    case asBC_GETREF:
        return kGetRef;
    case asBC_COPY:
        return kCopy;
    case asBC_PopPtr:
        return kPopPtr;
    default:
        return kExit;
    }
}

bool IsJump(Code code)
{
    return code >= kJmp && code <= kJLowNz;
}

// The first instruction at or after `i` that is not an entry point.
size_t PastEntries(const std::vector<Op>& ops, size_t i)
{
    while (i < ops.size() && ops[i].code == kNop)
        ++i;
    return i;
}

bool IsComparison(Code code)
{
    return (code >= kCmpI && code <= kCmpIf) || code == kCmpI64 || code == kCmpU64;
}

// A comparison followed by a conditional jump takes the jump on, still leaving its result in
// the register. The jump stays in place behind it.
void FuseComparisons(std::vector<Op>& ops)
{
    for (size_t i = 0; i < ops.size(); ++i)
    {
        Op& cmp = ops[i];
        if (!IsComparison(cmp.code))
            continue;
        const size_t j = PastEntries(ops, i + 1);
        if (j >= ops.size() || !IsJump(ops[j].code) || ops[j].code == kJmp)
            continue;
        cmp.cond = ops[j].code;
        cmp.target = ops[j].target;
        cmp.length = uint8_t(j + 1 - i);
        // A loop's step and test: the increment right before goes with them.
        size_t inc = i;
        while (inc > 0 && ops[inc - 1].code == kNop)
            --inc;
        if (inc == 0 || ops[inc - 1].code != kIncVi)
            continue;
        --inc;
        Op step = cmp;
        step.code = kIncThen;
        step.then = cmp.code;
        step.c = ops[inc].a;
        step.at = ops[inc].at;
        step.length = uint8_t(j + 1 - inc);
        ops[inc] = step;
    }
}

// The code of a division or remainder by a constant k, or kExit where there is none: not a
// division, or a divisor the VM raises on (0, and -1 when signed).
Code DividedByConstant(Code code, asDWORD k)
{
    const bool signedDivision = code == kDivI || code == kModI;
    if (k == 0 || (int(k) == -1 && signedDivision))
        return kExit;
    switch (code)
    {
    case kDivU:
        return kDivUK;
    case kModU:
        return kModUK;
    case kDivI:
        return kDivIK;
    case kModI:
        return kModIK;
    default:
        return kExit;
    }
}

// A constant set into a variable, and the instruction right after it, as one step that
// still sets the variable: a division or remainder by it; else a byte accessor or an integer
// operation, whose handler then runs on ("SetV4 255" before the read in 255 - img.Red(x, y)).
// Only instructions whose handlers do not ask which code they run under follow in this way.
void FuseConstantSets(std::vector<Op>& ops)
{
    for (size_t i = 0; i + 1 < ops.size(); ++i)
    {
        const Op& set = ops[i];
        if (set.code != kSetV4)
            continue;
        const size_t j = PastEntries(ops, i + 1);
        if (j >= ops.size())
            continue;
        const Op& next = ops[j];
        Op step = next;
        step.at = set.at;
        step.length = uint8_t(j - i + next.length);
        const Code divided = next.c == set.a ? DividedByConstant(next.code, set.k) : kExit;
        if (divided != kExit)
        {
            step.code = divided;
            step.k = set.k;
        }
        else if (next.code == kFusedReadB || next.code == kFusedWriteB || next.code == kAddI ||
                 next.code == kSubI || next.code == kMulI)
        {
            step.code = kSetThen;
            step.then = next.code;
            step.setVar = set.a;
            step.setK = set.k;
        }
        else
            continue;
        ops[i] = step;
    }
}

// Where a call's arguments are pushed right before it ("PshV4 y, PshV4 x, PshVPtr img,
// CALLSYS" for img.Red(x, y)), the first push becomes the whole sequence: it reads the
// arguments where they are and calls, writing nothing to the stack, which the call pops
// again anyway. The original instructions stay in place behind it, for a jump or an entry
// into the middle; when the call cannot be made here, the VM takes over at the first push.
void FuseCalls(std::vector<Op>& ops)
{
    for (size_t i = 0; i < ops.size(); ++i)
    {
        const Op& call = ops[i];
        if (call.code != kCallSample && call.code != kCallValue)
            continue;
        const bool method = call.code == kCallSample;
        const size_t words = call.call->argWords;
        const size_t pushes = words + (method ? 1 : 0);
        if (words > 3 || i < pushes)
            continue;
        const size_t first = i - pushes;
        if (method && ops[i - 1].code != kPshVPtr)
            continue;
        Op fused = ops[first];
        bool plain = true;
        for (size_t j = 0; j < words && plain; ++j)
        {
            // The last push before the object (or the call) is the first argument.
            const Op& push = ops[i - (method ? 2 : 1) - j];
            if (push.code == kPshV4)
            {
                fused.argVar[j] = push.a;
                fused.argIsVar |= uint8_t(1u << j);
            }
            else if (push.code == kPshC4)
                fused.argConst[j] = push.k;
            else
                plain = false;
        }
        if (!plain)
            continue;
        fused.code = method ? kFusedSample : kFusedValue;
        fused.c = method ? ops[i - 1].a : 0; // the object's variable
        fused.call = call.call;
        fused.returnType = call.returnType;
        fused.length = uint8_t(pushes + 1);
        if (method)
        {
            // The sample read into a variable or written from one right after the call
            // (past the entry point that follows every call).
            const size_t use = PastEntries(ops, i + 1);
            const Code access = use < ops.size() ? ops[use].code : kExit;
            const bool wide = call.call->sampleBytes == 4;
            if (access == (wide ? kRDR4 : kRDR1) || access == (wide ? kWRTV4 : kWRTV1))
            {
                fused.code = access == kRDR1 || access == kRDR4 ? kFusedRead : kFusedWrite;
                if (!wide && call.call->channel >= 0 && fused.argIsVar == 0x3)
                    fused.code = fused.code == kFusedRead ? kFusedReadB : kFusedWriteB;
                fused.a = ops[use].a;
                fused.length = uint8_t(use + 1 - first);
                // A byte read is already widened: a widening of the same variable after it
                // changes nothing and goes with it.
                const size_t widen = PastEntries(ops, use + 1);
                if (access == kRDR1 && widen < ops.size() && ops[widen].code == kUbToI &&
                    ops[widen].a == fused.a)
                    fused.length = uint8_t(widen + 1 - first);
                // A byte narrowed right before its pushes and written: the narrowing goes
                // with them, and the VM takes over at it when the call cannot be made here.
                if (access == kWRTV1 && first > 0 && ops[first - 1].code == kIToB &&
                    ops[first - 1].a == fused.a)
                {
                    fused.narrow = true;
                    fused.at = ops[first - 1].at;
                    fused.length = uint8_t(fused.length + 1);
                    ops[first - 1] = fused;
                    continue;
                }
            }
        }
        else
        {
            const size_t use = PastEntries(ops, i + 1);
            if (use < ops.size() && ops[use].code == kCpyRtoV4)
            {
                fused.code = kFusedValueTo;
                fused.a = ops[use].a;
                fused.length = uint8_t(use + 1 - first);
            }
        }
        ops[first] = fused;
    }
}


// The program of one script function; null when its bytecode holds something unexpected.
std::unique_ptr<Program> Decode(asIScriptFunction* function)
{
    asUINT length = 0;
    asDWORD* bc = function->GetByteCode(&length);
    if (!bc || length == 0)
        return nullptr;
    asIScriptEngine* engine = function->GetEngine();
    auto program = std::make_unique<Program>();
    // The instruction starting at each bytecode offset (none: past the end).
    constexpr uint32_t kNone = ~uint32_t(0);
    std::vector<uint32_t> indexOf(length, kNone);
    std::vector<asUINT> offsets;
    for (asUINT pos = 0; pos < length;)
    {
        const auto instr = static_cast<asEBCInstr>(*reinterpret_cast<const asBYTE*>(bc + pos));
        const int size = asBCTypeSize[asBCInfo[instr].type];
        if (size <= 0 || pos + size > length)
            return nullptr;
        Op op;
        op.code = CodeOf(instr);
        op.at = bc + pos;
        op.a = asBC_SWORDARG0(op.at);
        if (size >= 2)
        {
            op.b = asBC_SWORDARG1(op.at);
            op.c = asBC_SWORDARG2(op.at);
        }
        switch (asBCInfo[instr].type)
        {
        case asBCTYPE_DW_ARG:
        case asBCTYPE_wW_DW_ARG:
        case asBCTYPE_rW_DW_ARG:
        case asBCTYPE_W_DW_ARG:
            op.k = asBC_DWORDARG(op.at);
            break;
        case asBCTYPE_wW_rW_DW_ARG:
        case asBCTYPE_rW_W_DW_ARG:
            op.k = asBC_DWORDARG(op.at + 1);
            break;
        default:
            break;
        }
        if (asBCInfo[instr].type == asBCTYPE_wW_QW_ARG)
            op.k64 = At<asQWORD>(op.at + 1);
        if (instr == asBC_CALLSYS)
        {
            asIScriptFunction* called = engine->GetFunctionById(asBC_INTARG(op.at));
            op.call = called ? static_cast<const FastCall*>(called->GetUserData(kFastCallSlot)) : nullptr;
            if (op.call)
                op.returnType = engine->GetTypeInfoById(called->GetReturnTypeId());
            op.code = !op.call ? kExit : op.call->kind == FastCall::Kind::Value ? kCallValue : kCallSample;
        }
        indexOf[pos] = uint32_t(program->ops.size());
        offsets.push_back(pos);
        program->ops.push_back(op);
        pos += size;
    }
    // A jump whose target is not an instruction's start leaves the program at the jump.
    // Entry points do nothing once inside: a jump to one goes straight past it, and so does
    // the instruction before one (see `next`).
    std::vector<Op>& ops = program->ops;
    for (size_t i = 0; i < ops.size(); ++i)
    {
        Op& op = ops[i];
        if (!IsJump(op.code))
            continue;
        const long target = long(offsets[i]) + 2 + asBC_INTARG(op.at);
        const size_t index = target >= 0 && target < long(length) ? indexOf[target] : kNone;
        const size_t past = index == kNone ? ops.size() : PastEntries(ops, index);
        if (past >= ops.size())
            op.code = kExit;
        else
            op.target = uint32_t(past);
    }
    FuseCalls(ops);
    FuseComparisons(ops);
    FuseConstantSets(ops);
    for (size_t i = 0; i < ops.size(); ++i)
    {
        Op& op = ops[i];
        const size_t next = PastEntries(ops, i + op.length);
        if (next >= ops.size() || next - i > 0xFFFF)
            op.code = kExit; // the function's end is never run into; leave it to the VM
        else
            op.next = uint16_t(next - i);
    }
    return program;
}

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
