#include "scripting/FastPathProgram.h"

using namespace AngelScript;

namespace gf::script::fastpath
{
namespace
{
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
} // namespace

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
} // namespace gf::script::fastpath
