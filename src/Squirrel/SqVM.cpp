/*
 * Runs one thread's script code as a register-based interpreter over a shared value stack, a
 * vector of call frames, a list of try-block traps and a var-args vector. Calls from outside enter
 * through apiCall or wakeup, which save the thread's per-call state and then run callValue or
 * execute. Script-to-script calls push and pop frames inside the execute loop, while natives run
 * through callNative in a frame of their own. Errors travel as SQScriptError exceptions: execute
 * sends them to a trap of its own invocation, or cleans its frames and rethrows to apiCall.
 * Releasing any value may run a release hook whose script code reallocates the stack or the
 * frames, so registers are found by index and pointers are reloaded after each such store.
 */
#include "SqFloatOrder.h"
#include "SqVM.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {
// Upper bound on the frames vector: setUpScriptFrame, callNative and pushGeneratorFrame raise
// "stack overflow" at this depth, and the interpreter's in-place call falls back to the general
// path when it is reached.
constexpr size_t kMaxFrames = 20000;
// Largest number of value slots that ensureStack will grow the stack to; a request above it raises
// "stack overflow" instead of resizing.
constexpr int32_t kMaxStack = 4 * 1024 * 1024;
// Limit on shared->nativeDepth. It is checked by checkNativeStack and at the start of execute, so
// deep recursion through natives and nested loops raises "Native stack overflow" instead of
// running out of C++ stack.
constexpr int32_t kMaxExecuteDepth = 400;
// Bytes of C++ stack that markNativeStackLimit allows below the address where the outermost native
// level entered.
constexpr size_t kNativeStackBudget = 3 * 1024 * 1024;
// Spare slots kept above a frame's registers, so that natives called from the frame, and the
// arguments pushed for hooks and handlers, find room in the common case without a resize.
constexpr int32_t kNativeMinStack = 20;
} // namespace

// A thread that owns its shared state passes no shared state to its collectable base; ownsShared
// records which of the two cases holds.
SQVM::SQVM(SQSharedState* ss, bool owns) : SQCollectable(owns ? nullptr : ss), shared(ss), ownsShared(owns)
{
    // Initial size of 64 slots; ensureStack doubles from the current size, so capacities stay at
    // 64 times a power of two.
    stack.resize(64);
}

SQVM::~SQVM() { endGeneratorsRunning(); }

// Runs from the destructor, so every generator still running in one of this thread's frames ends
// up Dead and loses the frame's reference.
void SQVM::endGeneratorsRunning()
{
    // A thread dropped while suspended never returns to the generators its
    // frames run: they end, as an error would end them, and the frames give
    // up their references (a release may run a hook, which may push frames,
    // so the frames are read first).
    std::vector<SQGenerator*> running;
    // std::exchange clears each frame's generator pointer as it is collected, so by the time any
    // release runs no frame names a generator.
    for (SQCallFrame& f : frames) {
        if (f.generator) running.push_back(std::exchange(f.generator, nullptr));
    }
    for (SQGenerator* g : running) {
        // Marked Dead before the release, so a generator that outlives this thread raises
        // "resuming dead generator" if something resumes it later.
        g->state = SQGenerator::Dead;
        g->release();
    }
}

// Grows the stack to at least size slots by doubling: with 64 slots and size 200 it goes 128, then
// 256, and resizes to 256. The resize may reallocate, so any pointer into the stack that is held
// across a call reaching here must be recomputed afterwards, which is why callers keep register
// indexes.
void SQVM::ensureStack(int32_t size)
{
    // Requests that fit the current size return at once and never move the stack.
    if (size <= static_cast<int32_t>(stack.size())) return;
    if (size > kMaxStack) raise("stack overflow");
    size_t n = stack.size();
    while (n < static_cast<size_t>(size)) n *= 2;
    stack.resize(n);
}

// Sets lastError to the message and unwinds with SQScriptError; it never returns. Handlers in
// execute call SAVEIP before it, so currentLine reports the failing instruction.
void SQVM::raise(const std::string& msg)
{
    lastError = sqMakeString(this, msg);
    throw SQScriptError();
}

// The thrown script value itself becomes lastError, so a catch block receives exactly the value
// that was thrown.
void SQVM::raiseValue(const SQObjectPtr& err)
{
    lastError = err;
    throw SQScriptError();
}

// Two guards apply. The address of a local is compared with the limit that markNativeStackLimit
// set (a null limit skips this test), and the nesting count is compared with kMaxExecuteDepth.
void SQVM::checkNativeStack()
{
    char marker;
    char* limit = shared->nativeStackLimit;
    if ((limit && &marker < limit) || shared->nativeDepth > kMaxExecuteDepth) raise("Native stack overflow");
}

// The frame's ip has already moved past the running instruction, so the line is looked up for pc -
// 1; at pc 0, a frame that has not started, instruction 0 is used. Native frames have no proto and
// give -1.
int32_t SQVM::currentLine(const SQCallFrame& f) const
{
    if (!f.proto) return -1;
    size_t pc = static_cast<size_t>(f.ip - f.proto->code.data());
    return f.proto->lineOf(pc > 0 ? pc - 1 : 0);
}

// Nulls the slots [from, to). to is clamped to the stack size, so callers may pass a top from
// before a resize. Slots that are already null are not written.
void SQVM::clearStackRange(int32_t from, int32_t to)
{
    if (to > static_cast<int32_t>(stack.size())) to = static_cast<int32_t>(stack.size());
    for (int32_t i = from; i < to; ++i) {
        SQObjectPtr& s = stack[static_cast<size_t>(i)];
        if (s._type != OT_NULL) s.setNull();
    }
}

// Nulls only the slots in [from, to) that hold reference-counted values; integers, floats and
// bools stay as they are, because later frames write over them anyway.
void SQVM::releaseFrameRegisters(int32_t from, int32_t to)
{
    // Returns mostly leave plain values behind, apart from 'this': one
    // pass reads the types, and only a frame holding references releases.
    SQObjectPtr* slot = stack.data() + from;
    SQObjectPtr* end = stack.data() + to;
    // Slot from is the returning frame's 'this'. Releasing it on its own first means that the
    // common frame, whose only reference is 'this', then finds nothing left in the scan below.
    // Both pointers are recomputed because the release may move the stack.
    if (slot < end && ISREFCOUNTED(slot->_type)) {
        slot->setNull();
        slot = stack.data() + from;
        end = stack.data() + to;
    }
    uint32_t kinds = 0;
    const SQObjectPtr* s = slot;
    // Type tags are ORed four at a time, and one ISREFCOUNTED test on the combined tags tells
    // whether any slot holds a reference. A frame of plain values therefore costs one read pass
    // and no writes.
    for (; s + 4 <= end; s += 4) kinds |= s[0]._type | s[1]._type | s[2]._type | s[3]._type;
    for (; s < end; ++s) kinds |= static_cast<uint32_t>(s->_type);
    if (!ISREFCOUNTED(kinds)) return;
    for (; slot < end; ++slot) {
        if (ISREFCOUNTED(slot->_type)) {
            // A release hook may run script code that moves the stack.
            size_t at = static_cast<size_t>(slot - stack.data());
            slot->setNull();
            slot = stack.data() + at;
            end = stack.data() + to;
        }
    }
}

// Kept apart from pushScriptFrame so that the interpreter's calls pass every
// argument in a register: its loop keeps more of its own in registers then.
SQ_FORCEINLINE void SQVM::setUpScriptFrame(SQClosure* c, int32_t argBase, int32_t nargs, int32_t resultTarget,
                                           bool stopOnReturn, bool replaceTop)
{
    // Builds the callee's frame over registers starting at argBase, where 'this' and the other
    // arguments (nargs counts 'this') already lie. With replaceTop, the top frame is reused for a
    // tail call instead of a new one being pushed, so the depth check counts one frame fewer.
    SQFunctionProto* p = c->proto;
    if (frames.size() - (replaceTop ? 1 : 0) >= kMaxFrames) raise("stack overflow");
    int32_t nparams = static_cast<int32_t>(p->nParams);
    int32_t vargsBase = static_cast<int32_t>(vargs.size());
    int32_t nVargs = 0;
    // Room for the callee's registers plus kNativeMinStack spare slots. ensureStack may move the
    // stack here, which does no harm because nothing in this function holds a pointer into it yet.
    int32_t needed = argBase + static_cast<int32_t>(p->stackSize) + kNativeMinStack;
    if (needed > static_cast<int32_t>(stack.size())) ensureStack(needed);
    // Missing arguments are accepted only as far as trailing defaults cover them: with 4 params
    // and 2 defaults, nargs 2 passes and nargs 1 raises.
    if (nargs < nparams && nparams - nargs > static_cast<int32_t>(c->defaults.size()))
        raise("wrong number of parameters");
    // Extra arguments are accepted only by a var-args function.
    if (nargs > nparams && !p->varParams) raise("wrong number of parameters");
    // Each store below releases what the register held before, and so may run
    // a release hook whose script code grows (moves) the stack: registers are
    // found by index, and that code runs above the new frame's registers.
    top = std::max(top, argBase + static_cast<int32_t>(p->stackSize));
    // Defaults fill the last params. With nparams 4, nargs 2 and three defaults: missing is 2 and
    // firstDefault is 1, so registers argBase+2 and argBase+3 receive defaults[1] and defaults[2].
    if (nargs < nparams) {
        int32_t missing = nparams - nargs;
        size_t firstDefault = c->defaults.size() - static_cast<size_t>(missing);
        for (int32_t i = 0; i < missing; ++i)
            stack[static_cast<size_t>(argBase + nargs + i)] = c->defaults[firstDefault + static_cast<size_t>(i)];
    } else if (nargs > nparams) {
        // Extra arguments are moved out of their registers into the thread's vargs vector, where
        // the frame finds them from vargsBase. With nparams 2 and nargs 5, three values are moved
        // and nVargs becomes 3.
        nVargs = nargs - nparams;
        for (int32_t i = 0; i < nVargs; ++i) vargs.push_back(std::move(stack[static_cast<size_t>(argBase + nparams + i)]));
    }
    // A closure bound to an environment through a weak reference runs with the referenced object
    // as 'this', in place of what the caller passed.
    if (c->env._type == OT_WEAKREF) stack[static_cast<size_t>(argBase)] = c->env._unVal.pWeakRef->obj;
    // Outer values follow the params: outer k goes to the frame's register nparams + k, which is
    // where the callee's code expects it.
    for (size_t k = 0; k < c->outers.size(); ++k)
        stack[static_cast<size_t>(argBase + nparams) + k] = c->outers[k];
    // A replaced frame holds the callee's closure already.
    SQCallFrame& f = replaceTop ? frames.back() : frames.push();
    // A newly pushed frame takes its own reference to the closure, released when the frame goes.
    if (!replaceTop) f.closure.set(OT_CLOSURE, c);
    f.proto = p;
    f.ip = p->code.data();
    f.base = argBase;
    // A tail call's frame keeps the registers its callers used above the
    // callee's: their values go when the frame ends.
    const int32_t frameTop = argBase + static_cast<int32_t>(p->stackSize);
    // With replaceTop, a caller frame reaching slot 40 that tail-calls a function whose registers
    // end at 25 keeps top 40.
    f.top = replaceTop ? std::max(f.top, frameTop) : frameTop;
    f.resultTarget = resultTarget;
    f.vargsBase = vargsBase;
    f.nVargs = nVargs;
    // Traps pushed from here on belong to this frame; returns and tail calls truncate the trap
    // list back to this mark.
    f.trapsBase = static_cast<int32_t>(traps.size());
    f.stopOnReturn = stopOnReturn;
    f.generator = nullptr;
    // The thread's top follows the new frame, so anything pushed later lands above its registers.
    top = f.top;
    // A generator call's frame only lays out its arguments and is removed at once (see callValue),
    // so it reports no call event.
    if (!p->isGenerator && debugHookActive()) callDebugHook('c', frames.size() - 1, p->lineOf(0));
}

// Pushes a new frame for c; setUpScriptFrame does the work.
void SQVM::pushScriptFrame(SQClosure* c, int32_t argBase, int32_t nargs, int32_t resultTarget, bool stopOnReturn)
{
    setUpScriptFrame(c, argBase, nargs, resultTarget, stopOnReturn, false);
}

// General tail call, used when the callee needs defaults, var args, a bound environment or the
// debug hook, or more stack than is free. The caller's frame is handed over and rebuilt for the
// callee at the same base, so the number of frames does not grow.
void SQVM::tailCall(int32_t calleeReg, int32_t nargs)
{
    const SQCallFrame& f = frames.back();
    const int32_t base = f.base;
    // Read before the hand-over, which clears the callee's register.
    SQClosure* c = stack[static_cast<size_t>(base + calleeReg)]._unVal.pClosure;
    // The call's errors come while the caller's frame is whole.
    checkCallArguments(stack[static_cast<size_t>(base + calleeReg)], nargs, base + calleeReg + 1);
    // The stack is grown while the caller's frame is still whole, so a stack overflow raised here
    // leaves that frame intact.
    ensureStack(base + static_cast<int32_t>(c->proto->stackSize) + kNativeMinStack);
    // The debug hook sees a return for each function of a tail chain.
    if (debugHookActive()) ++frames.back().hookedTailCalls;
    SQObjectPtr callerClosure;
    // The reference that handOverFrame returns is held by callerClosure, which goes out of scope
    // only after setUpScriptFrame has built the callee's frame.
    callerClosure.adopt(handOverFrame(calleeReg, nargs));
    const SQCallFrame& handedOver = frames.back();
    // The caller's resultTarget and stopOnReturn carry over, so the callee returns straight to
    // whoever the caller would have returned to.
    setUpScriptFrame(c, base, nargs, handedOver.resultTarget, handedOver.stopOnReturn, true);
}

// True when the callee can run in a frame built in place, without setUpScriptFrame: exact arity,
// not a generator, no bound environment, no debug hook, and room for its registers plus
// kNativeMinStack slots without growing the stack.
SQ_FORCEINLINE bool SQVM::callRunsInline(const SQClosure* c, int32_t nargs, int32_t newTop)
{
    // The general path fills in default parameters and var args, binds the
    // environment, starts generators and tells the debug hook.
    const SQFunctionProto* p = c->proto;
    return nargs == static_cast<int32_t>(p->nParams) && !p->isGenerator && c->env._type == OT_NULL &&
           !debugHookActive() && newTop + kNativeMinStack <= static_cast<int32_t>(stack.size());
}

// Copies c's outer values into consecutive registers starting at dst. A register holding a
// reference is written through the assignment operator, and its position is recomputed afterwards.
// A register holding a plain value is overwritten field by field with an add-ref, which runs no
// hook.
SQ_FORCEINLINE void SQVM::loadOuters(const SQClosure* c, SQObjectPtr* dst)
{
    const SQObjectPtr* outer = c->outers.data();
    const SQObjectPtr* outersEnd = outer + c->outers.size();
    for (; outer != outersEnd; ++outer, ++dst) {
        if (ISREFCOUNTED(dst->_type)) {
            // The release may run a release hook, which may move the stack.
            const size_t at = static_cast<size_t>(dst - stack.data());
            *dst = *outer;
            dst = stack.data() + at;
        } else {
            dst->_type = outer->_type;
            dst->_unVal = outer->_unVal;
            sqAddRef(*dst);
        }
    }
}

// Prepares the top frame for the callee of its tail call: the frame's var
// args go, the callee's closure moves from its register into the frame, and
// this and the arguments move down to the frame's first registers, replacing
// the values there. The caller's other registers keep their values until the
// callee writes them: a function bound to one of them, or a weak reference to
// one, still reaches it, and a tail recursion runs in constant memory.
// Each release may run a release hook's script code, which may move the stack
// and the frames, so the frame is whole before each and found again after.
// Returns the caller's closure when the frame held a reference to it: the
// caller releases it once the callee's frame is set up, the caller's code
// and its function prototype being still in use until then.
SQ_FORCEINLINE SQObject SQVM::handOverFrame(int32_t calleeReg, int32_t nargs)
{
    // The caller's try blocks end with it.
    traps.resize(static_cast<size_t>(frames.back().trapsBase));
    if (frames.back().nVargs > 0) releaseVargs();
    SQCallFrame& f = frames.back();
    const int32_t base = f.base;
    SQObjectPtr* r = stack.data() + base;
    // A borrowed closure, one that the in-place call path put in the frame, owns no reference, so
    // nothing is handed back for the caller to release.
    SQObject callerClosure = f.closure;
    if (f.borrowedClosure) callerClosure._type = OT_NULL;
    // The callee's reference moves from its register into the frame without a count change. The
    // register is then cleared by hand, so the reference is not dropped twice.
    f.closure._type = OT_CLOSURE;
    f.closure._unVal = r[calleeReg]._unVal;
    f.borrowedClosure = false;
    r[calleeReg]._type = OT_NULL;
    r[calleeReg]._unVal.pUserPointer = nullptr;
    // Swapped down, the arguments leave the values they replace where they
    // were, from where those go.
    const int32_t firstArg = calleeReg + 1;
    // Worked case, callee in register 3 with 'this' and one argument (nargs 2): register 0 swaps
    // with 4 and 1 with 5. The new 'this' and argument then sit in 0 and 1, and the old values of
    // 0 and 1 sit in 4 and 5, to be released below.
    for (int32_t n = 0; n < nargs; ++n) {
        const SQObject replaced = r[n];
        r[n]._type = r[firstArg + n]._type;
        r[n]._unVal = r[firstArg + n]._unVal;
        r[firstArg + n]._type = replaced._type;
        r[firstArg + n]._unVal = replaced._unVal;
    }
    // Starting at max(nargs, firstArg) skips the registers that now hold moved arguments. With the
    // callee in register 0, each value shifts down by one, and only register nargs, left null by
    // the last swap, is visited.
    for (int32_t n = std::max(nargs, firstArg); n < firstArg + nargs; ++n) {
        SQObjectPtr& replaced = stack[static_cast<size_t>(base + n)];
        if (ISREFCOUNTED(replaced._type)) replaced.setNull();
    }
    return callerClosure;
}

// Pops the top frame's var args one at a time. The count is lowered before each value is destroyed
// at the end of its turn, so a hook run by that release sees a consistent frame, and frames.back()
// is read again on each turn in case the hook moved the frames.
void SQVM::releaseVargs()
{
    while (frames.back().nVargs > 0) {
        SQObjectPtr gone = std::move(vargs.back());
        vargs.pop_back();
        --frames.back().nVargs;
    }
}

// A zero mask accepts any type; otherwise the value's raw type must be one of the mask's bits.
static bool typeMatches(uint32_t mask, SQObjectType t) { return mask == 0 || (mask & rawType(t)) != 0; }

// The type names a parameter mask accepts, as "integer|float".
static std::string typeMaskText(uint32_t mask)
{
    // Names are listed in this order in the message, whatever order the mask's bits have.
    static const SQObjectType kTypes[] = {OT_NULL,     OT_INTEGER,       OT_FLOAT,     OT_BOOL,        OT_STRING,
                                          OT_TABLE,    OT_ARRAY,         OT_USERDATA,  OT_CLOSURE,     OT_NATIVECLOSURE,
                                          OT_GENERATOR, OT_USERPOINTER,  OT_THREAD,    OT_FUNCPROTO,   OT_CLASS,
                                          OT_INSTANCE, OT_WEAKREF};
    // Each accepted type counts, so closures and native closures read
    // "function|function".
    std::string text;
    for (SQObjectType t : kTypes) {
        if (!(mask & rawType(t))) continue;
        if (!text.empty()) text += '|';
        text += sqTypeName(t);
    }
    return text;
}

// nParamsCheck > 0 demands exactly that many arguments ('this' counted), < 0 demands at least its
// magnitude, and 0 skips the count: -2 accepts 2 or more. Type masks then apply to as many leading
// arguments as both the mask list and the call have, index 0 being 'this'.
void SQVM::checkNativeArguments(const SQNativeClosure* nc, int32_t argBase, int32_t nargs)
{
    if (nc->nParamsCheck != 0) {
        if ((nc->nParamsCheck > 0 && nc->nParamsCheck != nargs) || (nc->nParamsCheck < 0 && nargs < -nc->nParamsCheck))
            raise("wrong number of parameters");
    }
    for (size_t i = 0; i < nc->typeMask.size() && i < static_cast<size_t>(nargs); ++i) {
        SQObjectType t = stack[static_cast<size_t>(argBase) + i]._type;
        if (!typeMatches(nc->typeMask[i], t)) {
            raise("parameter " + std::to_string(i) + " has an invalid type '" + sqTypeName(t) + "' ; expected: '" +
                  typeMaskText(nc->typeMask[i]) + "'");
        }
    }
}

// Raises the error the call itself would raise, without building a frame: native callees get their
// count and type checks, script closures the same arity rule as setUpScriptFrame. Other callees
// pass unchecked here.
void SQVM::checkCallArguments(const SQObjectPtr& fn, int32_t nargs, int32_t base)
{
    if (fn._type == OT_NATIVECLOSURE) {
        checkNativeArguments(fn._unVal.pNativeClosure, base, nargs);
    } else if (fn._type == OT_CLOSURE) {
        const SQClosure* c = fn._unVal.pClosure;
        const int32_t nparams = static_cast<int32_t>(c->proto->nParams);
        // Three params with one default accept nargs 2 or 3; more are accepted only by a var-args
        // function.
        if (nargs < nparams - static_cast<int32_t>(c->defaults.size()) || (nargs > nparams && !c->proto->varParams))
            raise("wrong number of parameters");
    }
}

// Runs a native function in a frame of its own. 'this' and the arguments stay at argBase, the
// native's outer values are pushed after them, and stackBase moves to argBase for the native's
// view of the stack. top and stackBase are restored on every way out. Returns false only when the
// native suspended the thread, which is allowed only with maySuspend.
bool SQVM::callNative(SQNativeClosure* nc, int32_t argBase, int32_t nargs, SQObjectPtr& result, bool maySuspend)
{
    checkNativeArguments(nc, argBase, nargs);
    if (frames.size() >= kMaxFrames) raise("stack overflow");
    int32_t savedTop = top;
    int32_t savedBase = stackBase;
    int32_t nOuters = static_cast<int32_t>(nc->outers.size());
    ensureStack(argBase + nargs + nOuters + kNativeMinStack);
    // A native bound to an environment through a weak reference sees that object as 'this'.
    if (nc->env._type == OT_WEAKREF) stack[static_cast<size_t>(argBase)] = nc->env._unVal.pWeakRef->obj;
    top = argBase + nargs;
    // Outer values go above the arguments, and top ends past them.
    for (int32_t i = 0; i < nOuters; ++i) stack[static_cast<size_t>(top++)] = nc->outers[static_cast<size_t>(i)];
    stackBase = argBase;
    SQCallFrame f;
    f.closure = SQObjectPtr(OT_NATIVECLOSURE, nc);
    f.proto = nullptr;
    f.ip = nullptr;
    f.base = argBase;
    f.top = top;
    f.resultTarget = -1;
    f.vargsBase = static_cast<int32_t>(vargs.size());
    f.nVargs = 0;
    f.trapsBase = static_cast<int32_t>(traps.size());
    f.stopOnReturn = true;
    f.generator = nullptr;
    frames.push() = std::move(f);
    size_t frameIndex = frames.size() - 1;
    const int32_t outerSuspendable = suspendableFrame;
    // While the native runs, suspendableFrame names its frame when it may suspend and is -1
    // otherwise; the previous value comes back on each exit.
    suspendableFrame = maySuspend ? static_cast<int32_t>(frameIndex) : -1;
    SQInteger ret;
    try {
        ret = nc->function(this);
    } catch (...) {
        suspendableFrame = outerSuspendable;
        frames.resize(frameIndex);
        clearStackRange(argBase, top);
        top = savedTop;
        stackBase = savedBase;
        throw;
    }
    suspendableFrame = outerSuspendable;
    frames.resize(frameIndex);
    // A native that suspends without asking sq_suspendvm is refused as it would be.
    if (ret == SQ_SUSPEND_FLAG && !maySuspend) ret = sq_throwerror(this, kSqCannotSuspend);
    bool suspended = false;
    if (ret == SQ_SUSPEND_FLAG) {
        suspended = true;
        // The suspend value is the native's last push if it pushed anything past its arguments and
        // outer values; otherwise it is null.
        result = top > argBase + nargs + nOuters ? stack[static_cast<size_t>(top - 1)] : SQObjectPtr();
    } else if (ret < 0) {
        clearStackRange(argBase, top);
        top = savedTop;
        stackBase = savedBase;
        if (lastError.isNull()) lastError = sqMakeString(this, "unknown error");
        throw SQScriptError();
    } else if (ret > 0 && top > stackBase) {
        result = stack[static_cast<size_t>(top - 1)];
    } else {
        result.setNull();
    }
    // this and the arguments stay in their registers; what the native
    // pushed goes.
    clearStackRange(argBase + nargs, top);
    top = savedTop;
    stackBase = savedBase;
    return !suspended;
}

// Pops frames until fromIndex remain. Each frame's generator is marked Dead, and its frame
// reference is released only after the pop. The frame's var args go too. Registers are left alone
// here; popFrameCleanup clears them.
void SQVM::leaveFrames(int32_t fromIndex)
{
    while (static_cast<int32_t>(frames.size()) > fromIndex) {
        SQCallFrame& f = frames.back();
        f.hookedTailCalls = 0;
        SQGenerator* g = std::exchange(f.generator, nullptr);
        if (g) g->state = SQGenerator::Dead;
        // A release hook may run script code that pushes frames (and so may
        // move them): the frame is found again after each release.
        releaseVargs();
        // Also drops any var-args entries above the frame's base that its count did not cover.
        vargs.resize(static_cast<size_t>(frames.back().vargsBase));
        frames.pop_back();
        if (g) g->release();
    }
}

// Like leaveFrames, but first nulls each frame's registers, one frame at a time from the top. A
// frame whose top lies below its base clears nothing.
void SQVM::popFrameCleanup(int32_t fromIndex)
{
    while (static_cast<int32_t>(frames.size()) > fromIndex) {
        const int32_t base = frames.back().base;
        clearStackRange(base, std::max(frames.back().top, base));
        leaveFrames(static_cast<int32_t>(frames.size()) - 1);
    }
}

// Drops the frames above the trap's frame and continues at the catch. If the catching frame's top
// is 30 and a callee reached 55, slots 30 to 54 are cleared; the error value goes into the trap's
// register, which is an absolute stack index.
void SQVM::unwindTo(const SQTrap& trap)
{
    // The frames the error leaves behave as if they returned: their
    // registers among the catching frame's keep their values, those above go.
    int32_t highest = 0;
    for (size_t i = static_cast<size_t>(trap.frameIndex) + 1; i < frames.size(); ++i)
        highest = std::max(highest, frames[i].top);
    leaveFrames(trap.frameIndex + 1);
    // Reset so that a later error raised by the catching code runs the handler again.
    errorNotified = false;
    SQCallFrame& f = frames.back();
    f.ip = trap.catchIp;
    top = f.top;
    clearStackRange(top, highest);
    stack[static_cast<size_t>(trap.errorReg)] = lastError;
}

// trapped is set when any trap belongs to a frame of the current API call, that is, at or above
// apiEntryFrame. The handler is skipped when the error will be caught and notifyAllExceptions is
// off, or when the API call asked for no error handling.
void SQVM::notifyError()
{
    // Called when an error starts unwinding: run the error handler once if no
    // try block of the current call will catch it.
    if (errorNotified) return;
    bool trapped = false;
    for (const SQTrap& t : traps) {
        if (t.frameIndex >= apiEntryFrame) trapped = true;
    }
    if ((trapped && !shared->notifyAllExceptions) || !apiRaiseError) return;
    errorNotified = true;
    callErrorHandler(lastError);
}

// Calls the shared handler as handler(root table, error) in slots pushed at top. apiRaiseError is
// off during the call, so notifyError ignores errors raised inside the handler. Those errors are
// swallowed, and lastError and top are restored afterwards.
void SQVM::callErrorHandler(const SQObjectPtr& err)
{
    SQObjectPtr handler = shared->errorHandler;
    if (handler.isNull()) return;
    // A copy, because err may be lastError itself, which an error inside the handler would
    // overwrite.
    SQObjectPtr savedError = err;
    int32_t base = top;
    ensureStack(top + 2 + kNativeMinStack);
    push(rootTable);
    push(savedError);
    bool savedRaise = apiRaiseError;
    apiRaiseError = false;
    SQObjectPtr ignored;
    try {
        callValue(handler, 2, base, ignored);
    } catch (SQScriptError&) {
    }
    apiRaiseError = savedRaise;
    clearStackRange(base, top);
    top = base;
    lastError = savedError;
}

// Calls the hook as hook(root table, event, source, line, name), where event is 'c', 'r' or 'l' in
// this code. Source and name come from the frame's proto; a native frame gives only its name. The
// hook is copied into a local, so the call keeps it referenced even if shared->debugHook changes
// meanwhile.
void SQVM::callDebugHook(SQInteger event, size_t frameIndex, SQInteger line)
{
    SQObjectPtr hook = shared->debugHook;
    const SQCallFrame& f = frames[frameIndex];
    SQObjectPtr source, name;
    if (f.proto) {
        source = f.proto->sourceName;
        name = f.proto->name;
    } else if (f.closure._type == OT_NATIVECLOSURE) {
        name = f.closure._unVal.pNativeClosure->name;
    }
    int32_t base = top;
    ensureStack(top + 5 + kNativeMinStack);
    push(rootTable);
    push(SQObjectPtr(event));
    push(source);
    push(SQObjectPtr(line));
    push(name);
    // The hook's own calls and lines are not reported; its errors are ignored.
    inDebugHook = true;
    SQObjectPtr savedError = lastError;
    SQObjectPtr ignored;
    try {
        callValue(hook, 5, base, ignored);
    } catch (SQScriptError&) {
    }
    inDebugHook = false;
    lastError = savedError;
    clearStackRange(base, top);
    top = base;
}

// Calls fn with nargs values at base ('this' first) and stores its result. Closures run in a
// nested execute, natives through callNative, classes construct an instance, and tables, instances
// and userdata go through their _call metamethod; anything else raises. Returns false only when
// the nested run suspended the thread.
bool SQVM::callValue(const SQObjectPtr& fnIn, int32_t nargs, int32_t base, SQObjectPtr& result)
{
    // A local copy, so the callee stays referenced for the whole call even if the slot fnIn refers
    // to is overwritten.
    SQObjectPtr fn = fnIn;
    switch (fn._type) {
    case OT_CLOSURE: {
        SQClosure* c = fn._unVal.pClosure;
        // A generator call builds a frame and removes it at once. This applies the arity checks,
        // defaults, var args and outer values; the laid-out registers and var args are saved in
        // the new generator, which is the call's result, with its code not yet started (pc 0).
        if (c->proto->isGenerator) {
            SQGenerator* g = new SQGenerator(shared, fn);
            SQObjectPtr gen(OT_GENERATOR, g);
            // Park the arguments in the generator until its first resume.
            int32_t savedTop = top;
            pushScriptFrame(c, base, nargs, -1, true);
            SQCallFrame& f = frames.back();
            g->savedStack.assign(stack.begin() + f.base, stack.begin() + f.top);
            g->vargs.assign(vargs.begin() + f.vargsBase, vargs.end());
            g->pc = 0;
            popFrameCleanup(static_cast<int32_t>(frames.size()) - 1);
            top = savedTop;
            result = gen;
            return true;
        }
        // Each nested execute adds a native level, so the depth is checked before the frame is
        // pushed.
        checkNativeStack();
        int32_t savedTop = top;
        pushScriptFrame(c, base, nargs, -1, true);
        ExecResult r = execute(static_cast<int32_t>(frames.size()) - 1, result);
        // A suspended run leaves top and the frames as they are; the thread continues later
        // through wakeup.
        if (r == ExecResult::Suspended) return false;
        top = savedTop;
        return true;
    }
    case OT_NATIVECLOSURE: {
        checkNativeStack();
        // Only the interpreter's own calls may suspend, so this one returns.
        NativeLevel level(this);
        callNative(fn._unVal.pNativeClosure, base, nargs, result);
        return true;
    }
    case OT_CLASS: {
        result = createInstanceAndConstruct(fn._unVal.pClass, nargs, base);
        return true;
    }
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA: {
        SQObjectPtr mm;
        if (getMetaMethod(fn, MT_CALL, mm)) {
            // _call(original_this, params...)
            std::vector<SQObjectPtr> args(stack.begin() + base, stack.begin() + base + nargs);
            result = callMeta(mm, fn, nargs, args.data());
            return true;
        }
        break;
    }
    default: break;
    }
    // Reached by every callee type without a call path, including tables, instances and userdata
    // that lack _call.
    raise(std::string("attempt to call '") + sqTypeName(fn._type) + "'");
}

// The new instance replaces the caller's 'this' at base, so the constructor runs on it with the
// call's arguments, and its return value is ignored. Without a constructor, only a call with no
// arguments beyond 'this' is accepted.
SQObjectPtr SQVM::createInstanceAndConstruct(SQClass* c, int32_t nargs, int32_t base)
{
    SQObjectPtr inst(OT_INSTANCE, SQInstance::create(shared, c));
    SQObjectPtr ctor;
    if (c->get(shared->constructorName, ctor)) {
        stack[static_cast<size_t>(base)] = inst;
        SQObjectPtr ignored;
        callValue(ctor, nargs, base, ignored);
    } else if (nargs > 1) {
        raise("wrong number of parameters");
    }
    return inst;
}

// Entry point for calls made from outside the loop. It saves the per-call state (entry frame,
// raise flag, notified flag, native stack limit, top, stackBase, frame and trap counts) and runs
// callValue. On error it restores frames, traps and stack to that state and returns false with
// lastError set. suspended, when given, reports whether the thread suspended.
bool SQVM::apiCall(const SQObjectPtr& fn, int32_t nargs, int32_t base, SQObjectPtr& result, bool raiseError,
                   bool* suspended)
{
    int32_t savedEntry = apiEntryFrame;
    bool savedRaise = apiRaiseError;
    bool savedNotified = errorNotified;
    char* savedLimit = markNativeStackLimit();
    // Frames from here up belong to this call; notifyError counts only their traps.
    apiEntryFrame = static_cast<int32_t>(frames.size());
    apiRaiseError = raiseError;
    errorNotified = false;
    int32_t savedTop = top;
    int32_t savedBase = stackBase;
    size_t savedFrames = frames.size();
    size_t savedTraps = traps.size();
    bool ok = true;
    try {
        // A script function called from outside the thread by a caller that
        // takes a suspension runs the loop that may suspend it; nothing
        // called from within the thread does.
        const bool outermost = suspended != nullptr && executeDepth == 0 && fn._type == OT_CLOSURE;
        SuspendableEntry entry(this, outermost ? static_cast<int32_t>(savedFrames) : -1);
        bool done = callValue(fn, nargs, base, result);
        if (suspended) *suspended = !done;
    } catch (SQScriptError&) {
        notifyError();
        popFrameCleanup(static_cast<int32_t>(savedFrames));
        traps.resize(savedTraps);
        clearStackRange(savedTop, top);
        top = savedTop;
        stackBase = savedBase;
        ok = false;
    } catch (std::bad_alloc&) {
        popFrameCleanup(static_cast<int32_t>(savedFrames));
        traps.resize(savedTraps);
        clearStackRange(savedTop, top);
        top = savedTop;
        stackBase = savedBase;
        lastError = sqMakeString(this, "out of memory");
        ok = false;
    } catch (std::length_error&) {
        popFrameCleanup(static_cast<int32_t>(savedFrames));
        traps.resize(savedTraps);
        clearStackRange(savedTop, top);
        top = savedTop;
        stackBase = savedBase;
        lastError = sqMakeString(this, "out of memory");
        ok = false;
    }
    // Restored on every path, so a nested API call leaves the outer call's settings as they were.
    apiEntryFrame = savedEntry;
    apiRaiseError = savedRaise;
    errorNotified = savedNotified;
    shared->nativeStackLimit = savedLimit;
    return ok;
}

// Only the outermost native level sets a limit, kNativeStackBudget bytes below a local here;
// nested levels keep the outer limit. Returns the previous limit for the caller to restore. An
// address of 0x500000 with the 0x300000 budget gives a limit of 0x200000; an address below the
// budget gives 0, which disables the address test.
char* SQVM::markNativeStackLimit()
{
    char* saved = shared->nativeStackLimit;
    if (shared->nativeDepth == 0) {
        char marker;
        uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
        shared->nativeStackLimit = reinterpret_cast<char*>(here > kNativeStackBudget ? here - kNativeStackBudget : 0);
    }
    return saved;
}

// Rebuilds a suspended generator's frame at the current top. Its saved registers move back into
// the stack, its var args are appended, and its saved traps become absolute instruction pointers
// and register indexes for this frame; execution continues at the saved pc. The frame holds a
// reference to the generator until it leaves or yields.
void SQVM::pushGeneratorFrame(SQGenerator* g, int32_t resultTarget, bool stopOnReturn)
{
    if (g->state == SQGenerator::Dead) raise("resuming dead generator");
    if (g->state == SQGenerator::Running) raise("resuming active generator");
    if (frames.size() >= kMaxFrames) raise("stack overflow");
    SQClosure* c = g->closure._unVal.pClosure;
    SQFunctionProto* p = c->proto;
    int32_t base = top;
    ensureStack(base + static_cast<int32_t>(p->stackSize) + kNativeMinStack);
    for (size_t i = 0; i < g->savedStack.size(); ++i) stack[static_cast<size_t>(base) + i] = std::move(g->savedStack[i]);
    g->savedStack.clear();
    // The register named by the last yield is cleared before the code continues.
    if (g->resultReg >= 0) stack[static_cast<size_t>(base + g->resultReg)].setNull();
    SQCallFrame f;
    f.closure = g->closure;
    f.proto = p;
    f.ip = p->code.data() + g->pc;
    f.base = base;
    f.top = base + static_cast<int32_t>(p->stackSize);
    f.resultTarget = resultTarget;
    f.vargsBase = static_cast<int32_t>(vargs.size());
    for (SQObjectPtr& v : g->vargs) vargs.push_back(v);
    f.nVargs = static_cast<int32_t>(g->vargs.size());
    f.trapsBase = static_cast<int32_t>(traps.size());
    f.stopOnReturn = stopOnReturn;
    g->addRef();
    f.generator = g;
    int32_t frameIndex = static_cast<int32_t>(frames.size());
    for (const SQGenerator::Trap& t : g->traps) {
        traps.push_back({p->code.data() + t.catchPc, frameIndex, base + static_cast<int32_t>(t.errorReg)});
    }
    g->traps.clear();
    frames.push() = std::move(f);
    top = frames.back().top;
    // Set last, so a resume from inside the generator raises "resuming active generator".
    g->state = SQGenerator::Running;
}

// holder keeps g alive while its frame runs. The nested loop stops at the generator's next yield
// or return, since stopOnReturn is set, and that value becomes result.
bool SQVM::resumeGenerator(SQGenerator* g, SQObjectPtr& result)
{
    checkNativeStack();
    SQObjectPtr holder(OT_GENERATOR, g);
    int32_t savedTop = top;
    pushGeneratorFrame(g, -1, true);
    execute(static_cast<int32_t>(frames.size()) - 1, result);
    top = savedTop;
    return true;
}

// Resumes a suspended thread's loop from frame 0. The wakeup value goes into the register the
// suspending call would have written; with throwError, the loop instead raises lastError where the
// thread stopped. Refused with an error message unless the thread is suspended.
bool SQVM::wakeup(const SQObjectPtr& value, SQObjectPtr& result, bool raiseError, bool throwError)
{
    if (vmState != SQ_VMSTATE_SUSPENDED) {
        lastError = sqMakeString(this, wakeupRefusal());
        return false;
    }
    if (throwError) throwOnResume = true;
    else if (suspendTarget >= 0) stack[static_cast<size_t>(suspendTarget)] = value;
    // Only a script frame's call suspends a thread: the call is the
    // instruction before the frame's saved ip.
    returnOnResume = !throwError && !frames.empty() && frames.back().proto && frames.back().ip[-1].op == OP_TAILCALL;
    suspendTarget = -1;
    vmState = SQ_VMSTATE_RUNNING;
    int32_t savedEntry = apiEntryFrame;
    bool savedRaise = apiRaiseError;
    char* savedLimit = markNativeStackLimit();
    apiEntryFrame = 0;
    apiRaiseError = raiseError;
    errorNotified = false;
    // The base of the thread's first frame. On error everything from there up is cleared and top
    // drops back to it.
    const int32_t callBase = frames.empty() ? 0 : frames[0].base;
    bool ok = true;
    try {
        SuspendableEntry entry(this, 0);
        ExecResult r = execute(0, result);
        // Returned means the thread's outermost function finished; Suspended keeps the state that
        // the suspending call set.
        if (r == ExecResult::Returned) vmState = SQ_VMSTATE_IDLE;
    } catch (SQScriptError&) {
        // An error before the loop started leaves no return pending.
        returnOnResume = false;
        notifyError();
        popFrameCleanup(0);
        traps.clear();
        // What lies below the call keeps its place: a thread's function.
        clearStackRange(callBase, top);
        top = callBase;
        stackBase = 0;
        vmState = SQ_VMSTATE_IDLE;
        ok = false;
    }
    apiEntryFrame = savedEntry;
    apiRaiseError = savedRaise;
    shared->nativeStackLimit = savedLimit;
    return ok;
}

// Stores a slot value, reading through a weak reference stored in it.
SQ_FORCEINLINE static void loadSlot(SQObjectPtr& dest, const SQObjectPtr& v)
{
    if (v._type == OT_WEAKREF) dest = v._unVal.pWeakRef->obj;
    else dest = v;
}

// Runs frames from entryFrame until the frame at entryFrame returns or the thread suspends. Script
// calls push frames and returns pop them inside this loop, while natives and other callees recurse
// through callNative or callValue. A caught error goes to a trap of a frame at or above
// entryFrame; otherwise this invocation's frames are cleaned up and the error is rethrown.
SQVM::ExecResult SQVM::execute(int32_t entryFrame, SQObjectPtr& result)
{
    NativeLevel level(this);
    WatchingDestruction watching(this);
    // The frames are cleaned up before raising, since no loop of this invocation will handle them.
    if (shared->nativeDepth > kMaxExecuteDepth) {
        popFrameCleanup(entryFrame);
        raise("Native stack overflow");
    }
    SQCallFrame* f;
    const SQInstruction* ip;
    const SQInstruction* instr; // the instruction being run; ip is the next one
    // R points at the current frame's register 0 in the stack and K at its proto's literals. Both
    // go stale when the stack or the frames move, hence RELOAD and LOADFRAME.
    SQObjectPtr* R;
    const SQObjectPtr* K;
    SQObjectPtr tmp;
    // The callee and the count of this + arguments of the call being made.
    SQClosure* callee = nullptr;
    // Set by each call opcode before it jumps to scriptCall or genericCall.
    int32_t callArgs = 0;
    // NEXT() leaves the handler's scope through the loop, so that the
    // handler's locals are destroyed (a computed goto would skip them).
#if defined(__GNUC__)
    // Each opcode jumps straight to its handler through a table of label
    // addresses: cheaper than the switch's bounds check and relative jump
    // table. Every byte value has an entry, so no opcode can index past it.
#define SQ_THREADED_DISPATCH 1
#define SQ_OPCODE_LABEL(name) &&L_##name,
#define SQ_INVALID_LABEL4 &&L_invalid, &&L_invalid, &&L_invalid, &&L_invalid,
#define SQ_INVALID_LABEL64                                                                        \
    SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4      \
        SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 \
            SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4 SQ_INVALID_LABEL4               \
                SQ_INVALID_LABEL4 SQ_INVALID_LABEL4
    static const void* const kDispatch[OP_COUNT + 256] = {SQ_OPCODES(SQ_OPCODE_LABEL) SQ_INVALID_LABEL64
                                                              SQ_INVALID_LABEL64 SQ_INVALID_LABEL64 SQ_INVALID_LABEL64};
#define SQ_RELOAD_LABEL(name) &&L_reload,
#define SQ_RELOAD_LABEL4 &&L_reload, &&L_reload, &&L_reload, &&L_reload,
#define SQ_RELOAD_LABEL64                                                                      \
    SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4      \
        SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 \
            SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4               \
                SQ_RELOAD_LABEL4 SQ_RELOAD_LABEL4
    // Every instruction's way in after a release hook ran (see releaseHookRan).
    static const void* const kReload[OP_COUNT + 256] = {SQ_OPCODES(SQ_RELOAD_LABEL) SQ_RELOAD_LABEL64
                                                            SQ_RELOAD_LABEL64 SQ_RELOAD_LABEL64 SQ_RELOAD_LABEL64};
    // Held in members: each dispatch reads dispatchTable, so while it points at kReload the next
    // opcode first passes through L_reload.
    dispatchTable = kDispatch;
    reloadTable = kReload;
#undef SQ_OPCODE_LABEL
#undef SQ_INVALID_LABEL4
#undef SQ_INVALID_LABEL64
#undef SQ_RELOAD_LABEL
#undef SQ_RELOAD_LABEL4
#undef SQ_RELOAD_LABEL64
// Each opcode is both a switch case and a label, so both dispatch schemes reach the same handler.
#define CASE(op) \
    case op:     \
    L_##op:
#else
#define CASE(op) case op:
#endif
#define NEXT() continue
#ifdef SQ_THREADED_DISPATCH
    // Jumps straight to the next instruction's handler. Only for handlers
    // with no local that needs destroying in scope: this jump runs no
    // destructors, unlike NEXT()'s way out through the loop.
#define FAST_NEXT()                        \
    do {                                   \
        instr = ip++;                      \
        goto* dispatchTable[instr->op];    \
    } while (0)
#else
#define FAST_NEXT() continue
#endif
// Full reload after the top frame changed: frame, ip, registers and literals.
#define LOADFRAME()                                          \
    do {                                                     \
        f = &frames.back();                                  \
        ip = f->ip;                                          \
        R = &stack[static_cast<size_t>(f->base)];            \
        K = f->proto->literals.data();                       \
    } while (0)
// For calls that return to the same frame: only the frame and register pointers, since ip is local
// and K is unchanged.
#define RELOAD()                                             \
    do {                                                     \
        f = &frames.back();                                  \
        R = &stack[static_cast<size_t>(f->base)];            \
    } while (0)
// After a store that may release a value: a release hook may have run
// script code that moved the stack or the frames.
#define RELOAD_IF_HOOK_RAN()                          \
    do {                                              \
        if (registersMayHaveMoved) [[unlikely]] RELOAD(); \
    } while (0)
// Writes ip back before anything that can raise, call or push frames. currentLine then reports the
// running instruction, and a frame left and later resumed continues after it.
#define SAVEIP() f->ip = ip
    LOADFRAME();
    while (true) {
        // Each turn of the outer loop re-enters the try after a caught error was sent to a trap.
        try {
            if (throwOnResume) {
                // sq_wakeupvm with throwerror: the error surfaces where the thread resumed.
                throwOnResume = false;
                if (lastError.isNull()) lastError = sqMakeString(this, "unknown error");
                throw SQScriptError();
            }
            if (returnOnResume) [[unlikely]] {
                // Woken from a suspend in a tail call: return the wakeup value.
                returnOnResume = false;
                // The suspended tail call's register a holds the wakeup value, because wakeup
                // stored it at suspendTarget.
                instr = ip - 1;
                tmp = std::move(R[instr->a]);
                goto doReturn;
            }
            while (true) {
                // A pointer, not a copy: fields are read where they are used, which
                // keeps registers free in this large function.
                instr = ip++;
#ifdef SQ_THREADED_DISPATCH
                goto* dispatchTable[instr->op];
            // Every kReload entry lands here; the next instruction is already in instr, so it is
            // dispatched without another ip step.
            L_reload:
                // A release hook ran: it may have run code
                // that moved the stack or the frames.
                dispatchTable = kDispatch;
                registersMayHaveMoved = false;
                RELOAD();
                goto* kDispatch[instr->op];
#else
                if (registersMayHaveMoved) {
                    registersMayHaveMoved = false;
                    RELOAD();
                }
#endif
                switch (instr->op) {
                // Register a receives literal c.
                CASE(OP_LOAD) R[instr->a] = K[instr->c]; FAST_NEXT();
                // c is the integer itself.
                CASE(OP_LOADINT) R[instr->a].setInteger(instr->c); FAST_NEXT();
                CASE(OP_LOADFLOAT) {
                    SQFloat fl;
                    // c holds the float's bits.
                    std::memcpy(&fl, &instr->c, 4);
                    R[instr->a].setFloat(fl);
                    FAST_NEXT();
                }
                // Clears register a and the c registers after it.
                CASE(OP_LOADNULLS) {
                    // Mostly clears temporaries that are already null or plain values.
                    SQObjectPtr* r = R + instr->a;
                    SQObjectPtr* end = r + instr->c;
                    for (; r < end; ++r) {
                        if (ISREFCOUNTED(r->_type)) {
                            // A release hook may run script code that moves the stack.
                            const int32_t done = static_cast<int32_t>(r - R);
                            r->setNull();
                            RELOAD_IF_HOOK_RAN();
                            r = R + done;
                            end = R + instr->a + instr->c;
                        } else {
                            r->_type = OT_NULL;
                            r->_unVal.pUserPointer = nullptr;
                        }
                    }
                    FAST_NEXT();
                }
                CASE(OP_LOADBOOL) R[instr->a].setBool(instr->c != 0); FAST_NEXT();
                CASE(OP_LOADROOT) R[instr->a] = rootTable; FAST_NEXT();
                CASE(OP_MOVE) // c != 0: the source is a dead temporary, move it out
                    if (instr->c) R[instr->a] = std::move(R[instr->b]);
                    else R[instr->a] = R[instr->b];
                    FAST_NEXT();
                // Reads a bare name: first in 'this' (R[0]), then in the root table. A table or
                // instance 'this' is tried in place first; anything else goes through the generic
                // get.
                CASE(OP_GETK) {
                    const SQObjectPtr& key = K[instr->c];
                    SQObjectPtr& self = R[0];
                    if (self._type == OT_TABLE) {
                        // The instruction keeps the node where the name was last found.
                        uint16_t& hint = const_cast<SQInstruction*>(instr)->b;
                        // The hint lives in the instruction's b field, so each GETK site remembers
                        // its own node.
                        if (SQObjectPtr* v = self._unVal.pTable->findStringHinted(key._unVal.pString, hint)) {
                            loadSlot(R[instr->a], *v);
                            FAST_NEXT();
                        }
                    } else if (self._type == OT_INSTANCE) {
                        if (const SQObjectPtr* v = self._unVal.pInstance->memberSlot(key)) {
                            loadSlot(R[instr->a], *v);
                            FAST_NEXT();
                        }
                    }
                    SAVEIP();
                    // The copy keeps 'this' referenced through the generic get, which may run
                    // script code and move the stack.
                    SQObjectPtr selfCopy = self;
                    // A method called on the class itself (no instance) does
                    // not see the class's fields as bare names.
                    if (get(selfCopy, key, tmp) && !(selfCopy._type == OT_CLASS && !sqIsFunction(tmp))) {
                        RELOAD();
                        R[instr->a] = std::move(tmp);
                        NEXT();
                    }
                    // A name missing from 'this' is looked up in the root table, if there is one.
                    if (rootTable._type == OT_TABLE) {
                        SQObjectPtr root = rootTable;
                        if (get(root, key, tmp)) {
                            RELOAD();
                            R[instr->a] = std::move(tmp);
                            NEXT();
                        }
                    }
                    raise("the index '" + describeKey(key) + "' does not exist");
                }
                // Assigns a bare name to an existing slot of 'this', or else to an existing slot
                // of the root table. Neither creates a slot, so an unknown name raises.
                CASE(OP_SETK) {
                    const SQObjectPtr& key = K[instr->c];
                    // An existing slot of this takes the value in place: the
                    // assignment reads the value before releasing the old one.
                    if (R[0]._type == OT_TABLE) {
                        if (SQObjectPtr* v = R[0]._unVal.pTable->findString(key._unVal.pString)) {
                            *v = R[instr->a];
                            FAST_NEXT();
                        }
                    } else if (R[0]._type == OT_INSTANCE) {
                        if (SQObjectPtr* v = R[0]._unVal.pInstance->fieldSlot(key)) {
                            *v = R[instr->a];
                            FAST_NEXT();
                        }
                    }
                    SAVEIP();
                    // Copies hold 'this' and the value while set runs, since it may run script
                    // code that moves the stack.
                    SQObjectPtr self = R[0];
                    SQObjectPtr val = R[instr->a];
                    if (set(self, key, val)) {
                        RELOAD();
                        NEXT();
                    }
                    SQObjectPtr root = rootTable;
                    if (set(root, key, val)) {
                        RELOAD();
                        NEXT();
                    }
                    raise("the index '" + describeKey(key) + "' does not exist");
                }
                // Indexes register b by a key from register c (GET) or literal c (GETKS). Tables,
                // in-range array indexes and instance members are read in place; the rest goes to
                // getOrFail, which raises when the key is missing.
                CASE(OP_GET)
                CASE(OP_GETKS) {
                    const SQObjectPtr& self = R[instr->b];
                    const SQObjectPtr& key = instr->op == OP_GET ? R[instr->c] : K[instr->c];
                    if (self._type == OT_TABLE) {
                        if (SQObjectPtr* v = self._unVal.pTable->find(key)) {
                            loadSlot(R[instr->a], *v);
                            FAST_NEXT();
                        }
                    } else if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
                        SQArray* arr = self._unVal.pArray;
                        // A negative index wraps around to a large unsigned value and fails the
                        // bounds test: -1 becomes 4294967295 and takes the slow path.
                        uint32_t idx = static_cast<uint32_t>(key._unVal.nInteger);
                        if (idx < arr->values.size()) {
                            loadSlot(R[instr->a], arr->values[idx]);
                            FAST_NEXT();
                        }
                    } else if (self._type == OT_INSTANCE) {
                        if (const SQObjectPtr* v = self._unVal.pInstance->memberSlot(key)) {
                            loadSlot(R[instr->a], *v);
                            FAST_NEXT();
                        }
                    }
                    SAVEIP();
                    SQObjectPtr s = self, k = key;
                    getOrFail(s, k, tmp);
                    RELOAD();
                    R[instr->a] = std::move(tmp);
                    NEXT();
                }
                // Register a is the container, b the key (register or literal) and c the value.
                // Only existing slots are written; the generic set raises when none exists.
                CASE(OP_SET)
                CASE(OP_SETKS) {
                    SQObjectPtr& self = R[instr->a];
                    const SQObjectPtr& key = instr->op == OP_SET ? R[instr->b] : K[instr->b];
                    const SQObjectPtr& val = R[instr->c];
                    if (self._type == OT_TABLE) {
                        if (SQObjectPtr* v = self._unVal.pTable->find(key)) {
                            *v = val;
                            FAST_NEXT();
                        }
                    } else if (self._type == OT_ARRAY && key._type == OT_INTEGER) {
                        SQArray* arr = self._unVal.pArray;
                        uint32_t idx = static_cast<uint32_t>(key._unVal.nInteger);
                        if (idx < arr->values.size()) {
                            arr->values[idx] = val;
                            FAST_NEXT();
                        }
                    } else if (self._type == OT_INSTANCE) {
                        if (self._unVal.pInstance->set(key, val)) FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr s = self, k = key, v = val;
                    if (!set(s, k, v)) raise("the index '" + describeKey(k) + "' does not exist");
                    RELOAD();
                    NEXT();
                }
                // The in-place insert needs a table without a delegate and a non-null key,
                // newSlot's precondition; everything else goes through the generic newSlot.
                CASE(OP_NEWSLOT) {
                    // A table without delegate has no _newslot to consult.
                    if (R[instr->a]._type == OT_TABLE && R[instr->a]._unVal.pTable->delegate == nullptr && R[instr->b]._type != OT_NULL) {
                        R[instr->a]._unVal.pTable->newSlot(R[instr->b], R[instr->c]);
                        FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr s = R[instr->a], k = R[instr->b], v = R[instr->c];
                    // false: not a static member.
                    newSlot(s, k, v, false);
                    RELOAD();
                    NEXT();
                }
                // c packs the attributes register in its low 16 bits (0xffff for none) and the
                // static flag in bit 16: c = 0x10005 adds a static member with attributes from
                // register 5. The key is in b and the value in b + 1.
                CASE(OP_NEWMEMBER) {
                    SAVEIP();
                    SQObjectPtr cls = R[instr->a], k = R[instr->b], v = R[instr->b + 1];
                    int attrReg = instr->c & 0xffff;
                    bool isStatic = (instr->c & 0x10000) != 0;
                    SQObjectPtr attrs;
                    if (attrReg != 0xffff) attrs = R[attrReg];
                    if (cls._type != OT_CLASS) raise("class members can only be added to a class");
                    SQObjectPtr mm;
                    // A class with _newmember receives key, value and attributes and takes the
                    // place of the default add.
                    if (getMetaMethod(cls, MT_NEWMEMBER, mm)) {
                        SQObjectPtr args[3] = {k, v, attrs};
                        callMeta(mm, cls, 3, args);
                    } else {
                        newSlot(cls, k, v, isStatic);
                        if (!attrs.isNull()) cls._unVal.pClass->setAttributes(k, attrs);
                    }
                    RELOAD();
                    NEXT();
                }
                // Register a receives what deleteSlot stores in tmp; a missing key raises.
                CASE(OP_DELETE) {
                    SAVEIP();
                    SQObjectPtr s = R[instr->b], k = R[instr->c];
                    if (!deleteSlot(s, k, tmp)) raise("the index '" + describeKey(k) + "' does not exist");
                    RELOAD();
                    R[instr->a] = std::move(tmp);
                    NEXT();
                }
                // Two integers add with wrap-around. Mixed numbers add as floats, so 1 + 2.5 gives
                // 3.5. Everything else goes to arith.
                CASE(OP_ADD) {
                    const SQObjectPtr& x = R[instr->b];
                    const SQObjectPtr& y = R[instr->c];
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
                        R[instr->a].setInteger(wrapAdd(x._unVal.nInteger, y._unVal.nInteger));
                        FAST_NEXT();
                    }
                    if ((x._type & SQOBJECT_NUMERIC) && (y._type & SQOBJECT_NUMERIC)) {
                        SQFloat a = x._type == OT_INTEGER ? static_cast<SQFloat>(x._unVal.nInteger) : x._unVal.fFloat;
                        SQFloat b = y._type == OT_INTEGER ? static_cast<SQFloat>(y._unVal.nInteger) : y._unVal.fFloat;
                        R[instr->a].setFloat(a + b);
                        FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr r = arith('+', x, y);
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
                // Only integer pairs are handled in place here; floats and other types go to
                // arith.
                CASE(OP_SUB) {
                    const SQObjectPtr& x = R[instr->b];
                    const SQObjectPtr& y = R[instr->c];
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
                        R[instr->a].setInteger(wrapSub(x._unVal.nInteger, y._unVal.nInteger));
                        FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr r = arith('-', x, y);
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
                CASE(OP_MUL) {
                    const SQObjectPtr& x = R[instr->b];
                    const SQObjectPtr& y = R[instr->c];
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
                        R[instr->a].setInteger(wrapMul(x._unVal.nInteger, y._unVal.nInteger));
                        FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr r = arith('*', x, y);
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
// Generates a handler whose in-place path needs two integers and a true GUARD; otherwise SLOW
// (arith or bitwise) computes the result or raises.
#define INT_ARITH(OPC, RHS, GUARD, EXPR, SLOW)                                       \
    CASE(OPC) {                                                                   \
        const SQObjectPtr& x = R[instr->b];                                            \
        const SQObjectPtr& y = RHS;                                               \
        if (x._type == OT_INTEGER && y._type == OT_INTEGER) {                     \
            const SQInteger xv = x._unVal.nInteger, yv = y._unVal.nInteger;       \
            if (GUARD) {                                                          \
                R[instr->a].setInteger(EXPR);                                          \
                FAST_NEXT();                                                    \
            }                                                                     \
        }                                                                         \
        SAVEIP();                                                                 \
        SQObjectPtr r = SLOW;                                                     \
        RELOAD();                                                                 \
        R[instr->a] = std::move(r);                                                    \
        NEXT();                                                                 \
    }
                // Division and modulo send divisors 0 and -1 to the slow path: division by zero is
                // undefined in C++, and so is the type's minimum divided by -1. Shift counts use
                // their low 5 bits, so a shift by 33 shifts by 1, and left and unsigned right
                // shifts work on the low 32 bits as unsigned.
                INT_ARITH(OP_ADDK, K[instr->c], true, wrapAdd(xv, yv), arith('+', x, y))
                INT_ARITH(OP_SUBK, K[instr->c], true, wrapSub(xv, yv), arith('-', x, y))
                INT_ARITH(OP_MULK, K[instr->c], true, wrapMul(xv, yv), arith('*', x, y))
                INT_ARITH(OP_DIVK, K[instr->c], yv != 0 && yv != -1, xv / yv, arith('/', x, y))
                INT_ARITH(OP_MODK, K[instr->c], yv != 0 && yv != -1, xv % yv, arith('%', x, y))
                INT_ARITH(OP_DIV, R[instr->c], yv != 0 && yv != -1, xv / yv, arith('/', x, y))
                INT_ARITH(OP_MOD, R[instr->c], yv != 0 && yv != -1, xv % yv, arith('%', x, y))
                INT_ARITH(OP_BANDK, K[instr->c], true, xv & yv, bitwise('&', x, y))
                INT_ARITH(OP_BORK, K[instr->c], true, xv | yv, bitwise('|', x, y))
                INT_ARITH(OP_BXORK, K[instr->c], true, xv ^ yv, bitwise('^', x, y))
                INT_ARITH(OP_SHLK, K[instr->c], true, static_cast<SQInteger>(static_cast<uint32_t>(xv) << (yv & 31)), bitwise('l', x, y))
                INT_ARITH(OP_SHRK, K[instr->c], true, xv >> (yv & 31), bitwise('r', x, y))
                INT_ARITH(OP_USHRK, K[instr->c], true, static_cast<SQInteger>(static_cast<uint32_t>(xv) >> (yv & 31)), bitwise('u', x, y))
                INT_ARITH(OP_BAND, R[instr->c], true, xv & yv, bitwise('&', x, y))
                INT_ARITH(OP_BOR, R[instr->c], true, xv | yv, bitwise('|', x, y))
                INT_ARITH(OP_BXOR, R[instr->c], true, xv ^ yv, bitwise('^', x, y))
                INT_ARITH(OP_SHL, R[instr->c], true, static_cast<SQInteger>(static_cast<uint32_t>(xv) << (yv & 31)), bitwise('l', x, y))
                INT_ARITH(OP_SHR, R[instr->c], true, xv >> (yv & 31), bitwise('r', x, y))
                INT_ARITH(OP_USHR, R[instr->c], true, static_cast<SQInteger>(static_cast<uint32_t>(xv) >> (yv & 31)), bitwise('u', x, y))
#undef INT_ARITH
                CASE(OP_JEQK)
                CASE(OP_JNEK) {
                    // Compares register a with literal b, and skips c instructions when the test
                    // fails: JEQK jumps when the values differ, JNEK when they are equal.
                    const SQObjectPtr& x = R[instr->a];
                    const SQObjectPtr& y = K[instr->b];
                    bool eq;
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) eq = x._unVal.nInteger == y._unVal.nInteger;
                    else {
                        SAVEIP();
                        eq = equals(x, y);
                    }
                    if (eq != (instr->op == OP_JEQK)) ip += instr->c;
                    FAST_NEXT();
                }
                // Each ordering jump tests two integers with its own operator;
                // every other pair takes the shared path below.
#define SQ_INT_COMPARE_JUMP(opcode, rhs, cmpOp, slowPath)                                       \
    CASE(opcode)                                                                               \
    {                                                                                          \
        const SQObjectPtr& x = R[instr->a];                                                         \
        const SQObjectPtr& y = rhs;                                                            \
        if (x._type == OT_INTEGER && y._type == OT_INTEGER) {                                  \
            if (!(x._unVal.nInteger cmpOp y._unVal.nInteger)) ip += instr->c;                       \
            FAST_NEXT();                                                                       \
        }                                                                                      \
        goto slowPath;                                                                         \
    }
                // Each jump skips c instructions when its relation is false: JLTK with 5 in the
                // register and literal 3 jumps.
                SQ_INT_COMPARE_JUMP(OP_JLTK, K[instr->b], <, compareJumpK)
                SQ_INT_COMPARE_JUMP(OP_JLEK, K[instr->b], <=, compareJumpK)
                SQ_INT_COMPARE_JUMP(OP_JGTK, K[instr->b], >, compareJumpK)
                SQ_INT_COMPARE_JUMP(OP_JGEK, K[instr->b], >=, compareJumpK)
                compareJumpK: {
                    // Reached when the operands are not two integers; compare gives a negative,
                    // zero or positive result.
                    const SQObjectPtr& x = R[instr->a];
                    const SQObjectPtr& y = K[instr->b];
                    SQInteger cmp;
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
                        cmp = x._unVal.nInteger < y._unVal.nInteger ? -1 : (x._unVal.nInteger > y._unVal.nInteger ? 1 : 0);
                    } else {
                        SAVEIP();
                        SQObjectPtr a = x, b = y;
                        cmp = compare(a, b);
                        RELOAD();
                    }
                    // Turns the three-way result into the opcode's relation.
                    bool r = instr->op == OP_JLTK ? cmp < 0 : instr->op == OP_JLEK ? cmp <= 0 : instr->op == OP_JGTK ? cmp > 0 : cmp >= 0;
                    if (!r) ip += instr->c;
                    NEXT();
                }
                // c is a signed immediate. An integer register wraps on overflow, and any other
                // type goes to arith.
                CASE(OP_ADDI) {
                    const SQObjectPtr& x = R[instr->b];
                    if (x._type == OT_INTEGER) {
                        R[instr->a].setInteger(wrapAdd(x._unVal.nInteger, instr->c));
                        FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr r = arith('+', x, SQObjectPtr(static_cast<SQInteger>(instr->c)));
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
                // Like ADDI, but a float register is incremented in place as a float.
                CASE(OP_INC) {
                    const SQObjectPtr& x = R[instr->b];
                    if (x._type == OT_INTEGER) {
                        R[instr->a].setInteger(wrapAdd(x._unVal.nInteger, instr->c));
                        FAST_NEXT();
                    }
                    if (x._type == OT_FLOAT) {
                        R[instr->a].setFloat(x._unVal.fFloat + static_cast<SQFloat>(instr->c));
                        FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr r = arith('+', x, SQObjectPtr(static_cast<SQInteger>(instr->c)));
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
                // Equality always goes through equals; the result is a bool in register a.
                CASE(OP_EQ)
                CASE(OP_NE) {
                    SAVEIP();
                    bool eq = equals(R[instr->b], R[instr->c]);
                    R[instr->a].setBool(instr->op == OP_EQ ? eq : !eq);
                    NEXT();
                }
                // The comparison result is stored as a bool in register a instead of steering a
                // jump.
                CASE(OP_LT) CASE(OP_LE) CASE(OP_GT) CASE(OP_GE) {
                    const SQObjectPtr& x = R[instr->b];
                    const SQObjectPtr& y = R[instr->c];
                    SQInteger cmp;
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
                        cmp = x._unVal.nInteger < y._unVal.nInteger ? -1 : (x._unVal.nInteger > y._unVal.nInteger ? 1 : 0);
                    } else {
                        SAVEIP();
                        SQObjectPtr a = x, b = y;
                        cmp = compare(a, b);
                        RELOAD();
                    }
                    bool r = instr->op == OP_LT ? cmp < 0 : instr->op == OP_LE ? cmp <= 0 : instr->op == OP_GT ? cmp > 0 : cmp >= 0;
                    R[instr->a].setBool(r);
                    NEXT();
                }
                // Register-pair form of JEQK/JNEK: jumps by c when the test fails.
                CASE(OP_JEQ)
                CASE(OP_JNE) {
                    const SQObjectPtr& x = R[instr->a];
                    const SQObjectPtr& y = R[instr->b];
                    bool eq;
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) eq = x._unVal.nInteger == y._unVal.nInteger;
                    else {
                        SAVEIP();
                        eq = equals(x, y);
                    }
                    if (eq != (instr->op == OP_JEQ)) ip += instr->c;
                    FAST_NEXT();
                }
                SQ_INT_COMPARE_JUMP(OP_JLT, R[instr->b], <, compareJump)
                SQ_INT_COMPARE_JUMP(OP_JLE, R[instr->b], <=, compareJump)
                SQ_INT_COMPARE_JUMP(OP_JGT, R[instr->b], >, compareJump)
                SQ_INT_COMPARE_JUMP(OP_JGE, R[instr->b], >=, compareJump)
#undef SQ_INT_COMPARE_JUMP
                compareJump: {
                    const SQObjectPtr& x = R[instr->a];
                    const SQObjectPtr& y = R[instr->b];
                    SQInteger cmp;
                    if (x._type == OT_INTEGER && y._type == OT_INTEGER) {
                        cmp = x._unVal.nInteger < y._unVal.nInteger ? -1 : (x._unVal.nInteger > y._unVal.nInteger ? 1 : 0);
                    } else if (x._type == OT_FLOAT && y._type == OT_FLOAT) {
                        // Two floats are ordered by sqCompareFloats without the copies that
                        // compare() needs.
                        cmp = sqCompareFloats(x._unVal.fFloat, y._unVal.fFloat);
                    } else {
                        SAVEIP();
                        SQObjectPtr a = x, b = y;
                        cmp = compare(a, b);
                        RELOAD();
                    }
                    bool r = instr->op == OP_JLT ? cmp < 0 : instr->op == OP_JLE ? cmp <= 0 : instr->op == OP_JGT ? cmp > 0 : cmp >= 0;
                    if (!r) ip += instr->c;
                    NEXT();
                }
                // Integers negate with wrap-around; other types go to negate.
                CASE(OP_NEG) {
                    const SQObjectPtr& x = R[instr->b];
                    if (x._type == OT_INTEGER) {
                        R[instr->a].setInteger(wrapNeg(x._unVal.nInteger));
                        FAST_NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr r = negate(x);
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
                // Truth follows isFalse.
                CASE(OP_NOT) R[instr->a].setBool(isFalse(R[instr->b])); FAST_NEXT();
                // Only integers take a bitwise not; any other type raises.
                CASE(OP_BNOT) {
                    if (R[instr->b]._type != OT_INTEGER) {
                        SAVEIP();
                        raise(std::string("attempt to perform a bitwise op on a ") + sqTypeName(R[instr->b]._type));
                    }
                    R[instr->a].setInteger(~R[instr->b]._unVal.nInteger);
                    FAST_NEXT();
                }
                CASE(OP_TYPEOF) {
                    SAVEIP();
                    SQObjectPtr r = typeOf(R[instr->b]);
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
                CASE(OP_CLONE) {
                    SAVEIP();
                    SQObjectPtr r = cloneValue(R[instr->b]);
                    RELOAD();
                    R[instr->a] = std::move(r);
                    NEXT();
                }
                // Register b must hold an instance and register c a class.
                CASE(OP_INSTANCEOF) {
                    const SQObjectPtr& x = R[instr->b];
                    const SQObjectPtr& y = R[instr->c];
                    if (y._type != OT_CLASS || x._type != OT_INSTANCE) {
                        // The right operand's type comes first in the message.
                        SAVEIP();
                        raise("cannot apply instanceof between a " + std::string(sqTypeName(y._type)) + " and a " +
                              sqTypeName(x._type));
                    }
                    R[instr->a].setBool(x._unVal.pInstance->instanceOf(y._unVal.pClass));
                    FAST_NEXT();
                }
                CASE(OP_IN) {
                    SAVEIP();
                    // Register c is the container and register b the key.
                    SQObjectPtr container = R[instr->c], key = R[instr->b];
                    bool found = contains(container, key);
                    RELOAD();
                    R[instr->a].setBool(found);
                    NEXT();
                }
                // The offset is relative to the next instruction, since ip has already advanced.
                CASE(OP_JMP) ip += instr->c; FAST_NEXT();
                CASE(OP_JZ)
                    if (isFalse(R[instr->a])) ip += instr->c;
                    FAST_NEXT();
                CASE(OP_JNZ)
                    if (!isFalse(R[instr->a])) ip += instr->c;
                    FAST_NEXT();
                // Loads a method for a call: the function goes to register a and 'this' to a + 1.
                // The key comes from register c (PREPCALL) or literal c (PREPCALLK).
                CASE(OP_PREPCALL)
                CASE(OP_PREPCALLK) {
                    const SQObjectPtr& self = R[instr->b];
                    const SQObjectPtr& key = instr->op == OP_PREPCALL ? R[instr->c] : K[instr->c];
                    if (self._type == OT_INSTANCE) {
                        if (const SQObjectPtr* v = self._unVal.pInstance->memberSlot(key)) {
                            // this goes in first: it keeps the instance, and so
                            // the slot, alive while the function register changes.
                            R[instr->a + 1] = self;
                            RELOAD_IF_HOOK_RAN();
                            loadSlot(R[instr->a], *v);
                            FAST_NEXT();
                        }
                    }
                    SQObjectPtr fn;
                    bool found = false;
                    if (self._type == OT_TABLE) {
                        if (SQObjectPtr* v = self._unVal.pTable->find(key)) {
                            fn = *v;
                            found = true;
                        }
                    } else if ((self._type == OT_ARRAY || self._type == OT_STRING) && key._type == OT_STRING) {
                        // Methods of arrays and strings come from their default delegates.
                        SQTable* methods = defaultDelegate(self._type);
                        // A missing method is looked up further by getOrFail, which raises if
                        // nothing has it.
                        if (SQObjectPtr* v = methods ? methods->findString(key._unVal.pString) : nullptr) {
                            fn = *v;
                            found = true;
                        }
                    }
                    // The object the method was found on becomes 'this', unless the class case
                    // below applies.
                    SQObjectPtr thisObj = self;
                    if (!found) {
                        SAVEIP();
                        SQObjectPtr k = key;
                        getOrFail(thisObj, k, fn);
                        RELOAD();
                    }
                    // Base.method() inside a method runs on the current instance.
                    if (thisObj._type == OT_CLASS && R[0]._type == OT_INSTANCE) thisObj = R[0];
                    // The function is read through a weak reference if it is stored as one.
                    loadSlot(R[instr->a], fn);
                    RELOAD_IF_HOOK_RAN();
                    R[instr->a + 1] = std::move(thisObj);
                    NEXT();
                }
                // Calls a function with the current 'this': R[0] is copied into the call's 'this'
                // register a + 1. b packs the function's register in its high bits and the value
                // count in its low 8, so b = 0x0302 calls register 3 with 2 values, 'this'
                // included.
                CASE(OP_THISCALL) {
                    SQObjectPtr& thisSlot = R[instr->a + 1];
                    // A register holding a reference is assigned and reloaded; a plain value is
                    // overwritten with an add-ref, as in loadOuters.
                    if (ISREFCOUNTED(thisSlot._type)) {
                        thisSlot = R[0];
                        RELOAD_IF_HOOK_RAN();
                    } else {
                        thisSlot._type = R[0]._type;
                        thisSlot._unVal = R[0]._unVal;
                        sqAddRef(thisSlot);
                    }
                    callArgs = instr->b & 0xff;
                    const SQObjectPtr& fn = R[instr->b >> 8];
                    if (fn._type == OT_CLOSURE) {
                        callee = fn._unVal.pClosure;
                        // Closures try the in-place call first.
                        goto scriptCall;
                    }
                }
                // Reached by falling through from THISCALL for callees that are not closures, or
                // by a jump from scriptCall. genericCall reads the function from register a.
                thisCallGeneral:
                    // Other callees, and calls the fast path refuses, take the
                    // general path, which finds the function in the call's own
                    // first register (callArgs is already set).
                    if ((instr->b >> 8) != instr->a) {
                        R[instr->a] = R[instr->b >> 8];
                        RELOAD_IF_HOOK_RAN();
                    }
                    goto genericCall;
                // The function is in register a, with 'this' and the arguments from a + 1. b
                // counts the values including 'this', and c is the result register, or negative
                // for none.
                CASE(OP_CALL) {
                    // Plain script call with exact arity: push the frame in place.
                    const SQObjectPtr& fn = R[instr->a];
                    callArgs = instr->b;
                    if (fn._type != OT_CLOSURE) {
                        // The in-place append needs sqArrayAppend itself, unbound, called on an
                        // array with one argument, and an array that can still grow.
                        if (fn._type == OT_NATIVECLOSURE && fn._unVal.pNativeClosure->function == sqArrayAppend &&
                            instr->b == 2 && R[instr->a + 1]._type == OT_ARRAY &&
                            fn._unVal.pNativeClosure->env._type == OT_NULL &&
                            R[instr->a + 1]._unVal.pArray->canGrow()) {
                            // array.append(x) without a native frame; the
                            // argument register gives up its value.
                            R[instr->a + 1]._unVal.pArray->values.push_back(std::move(R[instr->a + 2]));
                            // Releases may run hooks that move the stack.
                            R[instr->a + 1].setNull();
                            RELOAD();
                            // Register c receives null as append's result.
                            if (instr->c >= 0) {
                                R[instr->c].setNull();
                                RELOAD();
                            }
                            // The function's register is cleared too, like the others the call
                            // used.
                            R[instr->a].setNull();
                            FAST_NEXT();
                        }
                        goto genericCall;
                    }
                    callee = fn._unVal.pClosure;
                }
                // The callee's registers start at a + 1, so its 'this' is its register 0.
                scriptCall: {
                    // The closure stays referenced by the caller's register
                    // it was called from for as long as the frame lives.
                    SQFunctionProto* p = callee->proto;
                    int32_t argBase = f->base + instr->a + 1;
                    int32_t newTop = argBase + static_cast<int32_t>(p->stackSize);
                    // When the in-place call is refused, or the frame limit is reached, the
                    // general path builds the frame and raises as needed.
                    if (!callRunsInline(callee, callArgs, newTop) || frames.size() >= kMaxFrames) {
                        if (instr->op == OP_THISCALL) goto thisCallGeneral;
                        goto genericCall;
                    }
                    SAVEIP();
                    // Script code that a release hook runs while the outer
                    // variables are stored pushes above the callee's registers.
                    top = newTop;
                    // Outer values go after the arguments, as setUpScriptFrame places them.
                    loadOuters(callee, R + instr->a + 1 + callArgs);
                    RELOAD_IF_HOOK_RAN();
                    SQObjectPtr* args = R + instr->a + 1;
                    // Converted to an absolute stack index, since the caller's base is no longer
                    // at hand once the callee returns.
                    int32_t resultTarget = instr->c < 0 ? -1 : f->base + instr->c;
                    SQCallFrame& nf = frames.push();
                    // The borrowed flag tells handOverFrame that this frame owns no closure
                    // reference to give back.
                    nf.closure._type = OT_CLOSURE; // borrowed
                    nf.closure._unVal.pClosure = callee;
                    nf.borrowedClosure = true;
                    nf.proto = p;
                    nf.ip = p->code.data();
                    nf.base = argBase;
                    nf.top = newTop;
                    nf.resultTarget = resultTarget;
                    nf.vargsBase = static_cast<int32_t>(vargs.size());
                    nf.nVargs = 0;
                    nf.trapsBase = static_cast<int32_t>(traps.size());
                    nf.stopOnReturn = false;
                    nf.generator = nullptr;
                    f = &nf;
                    ip = nf.ip;
                    // The new frame's register 0 is the first argument slot, so R can be set
                    // without indexing the stack again.
                    R = args;
                    K = p->literals.data();
                    FAST_NEXT();
                }
                // The in-place form needs a script closure that is not a generator, called from a
                // frame that is not a generator's; everything else goes to genericCall, which
                // calls and then returns the result from this frame.
                CASE(OP_TAILCALL) {
                    // A script callee takes this frame's place.
                    callArgs = instr->b;
                    if (R[instr->a]._type != OT_CLOSURE || R[instr->a]._unVal.pClosure->proto->isGenerator ||
                        f->generator != nullptr)
                        goto genericCall;
                    SAVEIP();
                    callee = R[instr->a]._unVal.pClosure;
                    SQFunctionProto* p = callee->proto;
                    // The callee's registers start at this frame's base.
                    const int32_t newTop = f->base + static_cast<int32_t>(p->stackSize);
                    if (!callRunsInline(callee, callArgs, newTop)) {
                        tailCall(instr->a, callArgs);
                        LOADFRAME();
                        NEXT();
                    }
                    // The frame is reused in place, now holding the callee's closure, with the
                    // arguments moved down to its first registers.
                    const SQObject callerClosure = handOverFrame(instr->a, callArgs);
                    RELOAD_IF_HOOK_RAN();
                    // Script code that a release hook runs while the outer
                    // variables are stored pushes above the callee's registers.
                    if (newTop > f->top) f->top = newTop;
                    top = f->top;
                    loadOuters(callee, R + callArgs);
                    RELOAD_IF_HOOK_RAN();
                    f->proto = p;
                    f->ip = p->code.data();
                    ip = f->ip;
                    K = p->literals.data();
                    // The caller's closure is released last: its proto's code was still the
                    // running code until ip and K were switched.
                    sqRelease(callerClosure);
                    FAST_NEXT();
                }
                // Handles every call not run in place. Non-generator closures get a frame through
                // pushScriptFrame and run in this loop. Other callees run to completion in place:
                // natives through callNative, and the rest through callValue.
                genericCall: {
                    SQObjectPtr& fn = R[instr->a];
                    int32_t argBase = f->base + instr->a + 1;
                    int32_t nargs = callArgs;
                    if (fn._type == OT_CLOSURE && !fn._unVal.pClosure->proto->isGenerator) {
                        SAVEIP();
                        pushScriptFrame(fn._unVal.pClosure, argBase, nargs, instr->c < 0 ? -1 : f->base + instr->c,
                                        false);
                        LOADFRAME();
                        NEXT();
                    }
                    SAVEIP();
                    SQObjectPtr callee = fn;
                    SQObjectPtr res;
                    if (callee._type == OT_NATIVECLOSURE && callee._unVal.pNativeClosure->function == sqArrayAppend &&
                        nargs == 2 && R[instr->a + 1]._type == OT_ARRAY && callee._unVal.pNativeClosure->env._type == OT_NULL) {
                        // array.append(x) without a native frame
                        SQArray* a = R[instr->a + 1]._unVal.pArray;
                        // An array that cannot grow raises here, inside the loop, so a trap can
                        // catch it.
                        if (!a->canGrow()) raise(kSqArrayTooBig);
                        a->values.push_back(R[instr->a + 2]);
                    } else if (callee._type == OT_NATIVECLOSURE) {
                        // Only this thread's outermost loop may suspend it.
                        const bool maySuspend = entryFrame == suspendableEntry && executeDepth == 1;
                        // A native may suspend only when called from this thread's outermost loop.
                        if (!callNative(callee._unVal.pNativeClosure, argBase, nargs, res, maySuspend)) {
                            RELOAD();
                            // A tail call's wakeup value is the frame's
                            // result: it waits in the called function's
                            // register for the return (see returnOnResume).
                            if (instr->op == OP_TAILCALL) suspendTarget = f->base + instr->a;
                            else suspendTarget = instr->c >= 0 ? f->base + instr->c : -1;
                            // The value the suspending native passed back is kept, and is also
                            // returned to the caller of this loop.
                            suspendValue = res;
                            vmState = SQ_VMSTATE_SUSPENDED;
                            result = res;
                            return ExecResult::Suspended;
                        }
                    } else {
                        // top is set to the end of the arguments, so nested code pushes above
                        // them.
                        int32_t savedTop = top;
                        top = argBase + nargs;
                        callValue(callee, nargs, argBase, res);
                        top = savedTop;
                    }
                    RELOAD();
                    // The function's, this and the arguments' registers keep
                    // their values, as a script callee's leaves them.
                    if (instr->op == OP_TAILCALL) {
                        // A tail call to a callee that is not a script returns that callee's
                        // result from this frame at once.
                        tmp = std::move(res);
                        goto doReturn;
                    }
                    // A negative c discards the result.
                    if (instr->c >= 0) R[instr->c] = std::move(res);
                    NEXT();
                }
                // Returns register a when b is nonzero, and null otherwise.
                CASE(OP_RETURN) {
                    // The quick return needs a script caller in this loop, no generator, a frame
                    // that returns simply, no debug hook and no open try blocks of the frame.
                    if (!f->stopOnReturn && !f->generator && f->returnsSimply() && !debugHookActive() &&
                        traps.size() == static_cast<size_t>(f->trapsBase)) {
                        // Return to a script caller: the frame's registers among
                        // the caller's keep their values until later frames
                        // write over them; those above the caller's go.
                        // Releasing a closure the frame held may run a release
                        // hook, which may move the stack: the result is found
                        // by its index.
                        const int32_t target = f->resultTarget;
                        // -1 when no value is returned, so the target receives null.
                        const int32_t res = instr->b ? f->base + instr->a : -1;
                        const int32_t calleeTop = f->top;
                        frames.pop_back();
                        LOADFRAME();
                        top = f->top;
                        if (target >= 0) {
                            if (res >= 0) stack[static_cast<size_t>(target)] = stack[static_cast<size_t>(res)];
                            else stack[static_cast<size_t>(target)].setNull();
                        }
                        // Only registers above the caller's top are released; those below stay
                        // until later frames write over them.
                        if (calleeTop > top) releaseFrameRegisters(top, calleeTop);
                        FAST_NEXT();
                    }
                    if (instr->b) tmp = R[instr->a];
                    else tmp.setNull();
                // Also reached from the tail-call paths, with tmp already holding the result.
                doReturn:
                    if (debugHookActive()) {
                        SAVEIP();
                        // One return for each function of a tail chain.
                        for (int32_t n = frames.back().hookedTailCalls; n >= 0; --n)
                            callDebugHook('r', frames.size() - 1, currentLine(frames.back()));
                        RELOAD();
                    }
                    SQCallFrame& fr = frames.back();
                    bool stop = fr.stopOnReturn;
                    int32_t target = fr.resultTarget;
                    const int32_t calleeTop = fr.top;
                    // The frame's try blocks end with it.
                    traps.resize(static_cast<size_t>(fr.trapsBase));
                    // The frame belongs to a native caller or an outer loop: its registers are
                    // cleared, and the value leaves this execute through result.
                    if (stop) {
                        // Back to native code, which owns the stack above.
                        popFrameCleanup(static_cast<int32_t>(frames.size()) - 1);
                        result = std::move(tmp);
                        return ExecResult::Returned;
                    }
                    // Registers are kept while the frame goes; those above the caller's top are
                    // cleared once the result is stored.
                    leaveFrames(static_cast<int32_t>(frames.size()) - 1);
                    LOADFRAME();
                    top = f->top;
                    if (target >= 0) stack[static_cast<size_t>(target)] = std::move(tmp);
                    else tmp.setNull();
                    clearStackRange(top, calleeTop);
                    NEXT();
                }
                // c is the table's initial size.
                CASE(OP_NEWTABLE) R[instr->a] = SQObjectPtr(OT_TABLE, SQTable::create(shared, static_cast<uint32_t>(instr->c))); NEXT();
                CASE(OP_NEWARRAY) {
                    SQArray* a = SQArray::create(shared, 0);
                    R[instr->a] = SQObjectPtr(OT_ARRAY, a);
                    // c is the number of elements the array literal will append, so the appends do
                    // not reallocate.
                    a->values.reserve(static_cast<size_t>(instr->c));
                    NEXT();
                }
                // Appends register b to the array in register a, raising when the array cannot
                // grow.
                CASE(OP_APPEND) {
                    if (R[instr->a]._type != OT_ARRAY) {
                        SAVEIP();
                        raise("append to a non-array");
                    }
                    SQArray* a = R[instr->a]._unVal.pArray;
                    if (!a->canGrow()) {
                        SAVEIP();
                        raise(kSqArrayTooBig);
                    }
                    a->values.push_back(R[instr->b]);
                    FAST_NEXT();
                }
                // c indexes the current proto's nested functions. The registers from b hold the
                // outer values and then the defaults: 2 outers and 1 default with b = 6 read
                // registers 6, 7 and 8.
                CASE(OP_CLOSURE) {
                    SQFunctionProto* p = f->proto->functions[static_cast<size_t>(instr->c)]._unVal.pFunctionProto;
                    SQClosure* c = new SQClosure(shared, p);
                    SQObjectPtr cl(OT_CLOSURE, c);
                    int32_t first = instr->b;
                    for (size_t n = 0; n < p->outerNames.size(); ++n) c->outers.push_back(R[first++]);
                    for (uint32_t n = 0; n < p->nDefaults; ++n) c->defaults.push_back(R[first++]);
                    R[instr->a] = std::move(cl);
                    NEXT();
                }
                CASE(OP_CLASS) {
                    SAVEIP();
                    // 0xffff in b or c means no base class or no attributes.
                    SQObjectPtr base = instr->b != 0xffff ? R[instr->b] : SQObjectPtr();
                    SQObjectPtr attrs = instr->c != 0xffff ? R[instr->c] : SQObjectPtr();
                    if (instr->b != 0xffff && base._type != OT_CLASS) raise("trying to inherit from a " + std::string(sqTypeName(base._type)));
                    SQObjectPtr cls = createClass(base, attrs);
                    RELOAD();
                    R[instr->a] = std::move(cls);
                    NEXT();
                }
                // The table in register c gets register b as its delegate, and register a receives
                // the child.
                CASE(OP_DELEGATE) {
                    SAVEIP();
                    SQObjectPtr parent = R[instr->b];
                    SQObjectPtr child = R[instr->c];
                    setDelegate(child, parent);
                    RELOAD();
                    R[instr->a] = child;
                    NEXT();
                }
                // Gives a table's delegate or a class's base, and null when there is none; other
                // types raise.
                CASE(OP_GETPARENT) {
                    const SQObjectPtr& o = R[instr->b];
                    if (o._type == OT_TABLE) {
                        SQTable* d = o._unVal.pTable->delegate;
                        if (d) R[instr->a] = SQObjectPtr(OT_TABLE, d);
                        else R[instr->a].setNull();
                    } else if (o._type == OT_CLASS) {
                        SQClass* b = o._unVal.pClass->base;
                        if (b) R[instr->a] = SQObjectPtr(OT_CLASS, b);
                        else R[instr->a].setNull();
                    } else {
                        SAVEIP();
                        raise(std::string("the ") + sqTypeName(o._type) + " type doesn't have a parent slot");
                    }
                    NEXT();
                }
                // With a generator, registers a + 1, a + 2 and a + 3 are the iterator, key and
                // value. Each turn takes two visits. The first stores the turn's index (0, then
                // the previous index + 1) in a + 2, sets a + 1 to true and resumes the generator,
                // whose yield goes to a + 3. The second, finding true, ends the loop if the
                // generator died instead of yielding, or else puts the index back in a + 1.
                CASE(OP_FOREACH) {
                    if (R[instr->b]._type == OT_GENERATOR) {
                        // The generator runs as a frame of this loop (so it may
                        // suspend the thread) and comes back to this
                        // instruction; the iterator register holds true
                        // meanwhile and the key register the turn's index.
                        SQGenerator* g = R[instr->b]._unVal.pGenerator;
                        if (R[instr->a + 1]._type == OT_BOOL) {
                            if (g->state == SQGenerator::Dead) {
                                ip += instr->c;
                                NEXT();
                            }
                            R[instr->a + 1] = R[instr->a + 2];
                            NEXT();
                        }
                        if (g->state == SQGenerator::Dead) {
                            ip += instr->c;
                            NEXT();
                        }
                        SQInteger idx = R[instr->a + 1]._type == OT_INTEGER ? R[instr->a + 1]._unVal.nInteger + 1 : 0;
                        if (g->state == SQGenerator::Running) {
                            SAVEIP();
                            raise("resuming active generator");
                        }
                        // The container lies at or below a (the loader refuses
                        // any other), so these writes leave g in its register;
                        // the key register may hold what the loop's body stored
                        // there, and its release may run a release hook.
                        R[instr->a + 2].setInteger(idx);
                        RELOAD_IF_HOOK_RAN();
                        R[instr->a + 1].setBool(true);
                        RELOAD_IF_HOOK_RAN();
                        // The frame resumes at this same instruction after the generator yields.
                        f->ip = ip - 1;
                        pushGeneratorFrame(g, f->base + instr->a + 3, false);
                        LOADFRAME();
                        NEXT();
                    }
                    SAVEIP();
                    // Tables, arrays and other containers step through foreachStep, which updates
                    // the loop's registers and reports whether a turn remains.
                    bool more = foreachStep(R, instr->a, instr->b);
                    RELOAD();
                    if (!more) ip += instr->c;
                    FAST_NEXT();
                }
                // Suspends the generator of the top frame. It records the next pc and the yield's
                // register, moves the frame's registers into the generator, copies its var args,
                // and stores its traps relative to the code start and frame base; then it pops the
                // frame.
                CASE(OP_YIELD) {
                    SQCallFrame& fr = frames.back();
                    if (!fr.generator) {
                        SAVEIP();
                        raise("yield outside a generator");
                    }
                    SQGenerator* g = fr.generator;
                    if (instr->b) tmp = R[instr->a];
                    else tmp.setNull();
                    g->pc = static_cast<uint32_t>(ip - fr.proto->code.data());
                    g->resultReg = instr->a;
                    // Moved rather than copied, since the frame is removed right after.
                    g->savedStack.assign(std::make_move_iterator(stack.begin() + fr.base),
                                         std::make_move_iterator(stack.begin() + fr.top));
                    g->vargs.assign(vargs.begin() + fr.vargsBase, vargs.end());
                    g->traps.clear();
                    for (size_t t = static_cast<size_t>(fr.trapsBase); t < traps.size(); ++t) {
                        g->traps.push_back({static_cast<uint32_t>(traps[t].catchIp - fr.proto->code.data()),
                                            static_cast<uint32_t>(traps[t].errorReg - fr.base)});
                    }
                    traps.resize(static_cast<size_t>(fr.trapsBase));
                    // Cleared before the pop, so leaveFrames does not mark the generator Dead.
                    fr.generator = nullptr;
                    bool stop = fr.stopOnReturn;
                    int32_t target = fr.resultTarget;
                    popFrameCleanup(static_cast<int32_t>(frames.size()) - 1);
                    g->state = SQGenerator::Suspended;
                    // The frame's reference (the resumer's register holds
                    // another, unless a release hook dropped it).
                    g->release();
                    // The resumer was native code, such as resumeGenerator, so the yielded value
                    // leaves this execute through result.
                    if (stop) {
                        result = std::move(tmp);
                        return ExecResult::Returned;
                    }
                    // Resumed by 'resume' in this loop: back to the resumer.
                    LOADFRAME();
                    top = f->top;
                    if (target >= 0) stack[static_cast<size_t>(target)] = std::move(tmp);
                    else tmp.setNull();
                    NEXT();
                }
                CASE(OP_RESUME) {
                    // The generator runs as a frame of this loop, so it can
                    // suspend the thread like any function.
                    SAVEIP();
                    const SQObjectPtr& g = R[instr->b];
                    if (g._type != OT_GENERATOR) raise(std::string("trying to resume a '") + sqTypeName(g._type) + "',only genenerator can be resumed");
                    // The yielded value goes to register a of the resuming frame.
                    pushGeneratorFrame(g._unVal.pGenerator, f->base + instr->a, false);
                    LOADFRAME();
                    NEXT();
                }
                // The catch point is ip + c, relative to the next instruction. The trap belongs to
                // the current frame, and the error goes into absolute register base + a.
                CASE(OP_PUSHTRAP)
                    traps.push_back({ip + instr->c, static_cast<int32_t>(frames.size()) - 1, f->base + instr->a});
                    NEXT();
                // Pops up to c traps, but never below the frame's trapsBase.
                CASE(OP_POPTRAP)
                    for (int32_t n = 0; n < instr->c && traps.size() > static_cast<size_t>(f->trapsBase); ++n) traps.pop_back();
                    NEXT();
                // raiseValue never returns.
                CASE(OP_THROW) {
                    SAVEIP();
                    raiseValue(R[instr->a]);
                }
                // Register a receives the frame's count of var args.
                CASE(OP_VARGC) R[instr->a].setInteger(f->nVargs); NEXT();
                CASE(OP_VARGV) {
                    const SQObjectPtr& idx = R[instr->b];
                    SQInteger n;
                    // Float indexes are converted with sqFloatToInt; other types raise.
                    if (idx._type == OT_INTEGER) n = idx._unVal.nInteger;
                    else if (idx._type == OT_FLOAT) n = sqFloatToInt(idx._unVal.fFloat);
                    else {
                        SAVEIP();
                        // As for an integer index, a function called without
                        // extra arguments has no var args to index.
                        if (f->nVargs == 0) raise("the function doesn't have var args");
                        raise("indexing 'vargv' with " + std::string(sqTypeName(idx._type)));
                    }
                    // Indexes run from 0 to nVargs - 1.
                    if (n < 0 || n >= f->nVargs) {
                        SAVEIP();
                        if (f->nVargs == 0) raise("the function doesn't have var args");
                        raise("vargv index out of range");
                    }
                    R[instr->a] = vargs[static_cast<size_t>(f->vargsBase + n)];
                    NEXT();
                }
                // c is the source line reported to the hook.
                CASE(OP_LINE) {
                    if (debugHookActive()) {
                        SAVEIP();
                        callDebugHook('l', frames.size() - 1, instr->c);
                        RELOAD();
                    }
                    NEXT();
                }
                // Opcodes without a handler, including byte values past OP_COUNT, raise.
                default:
#ifdef SQ_THREADED_DISPATCH
                L_invalid:
#endif
                    SAVEIP();
                    raise("invalid instruction");
                }
            }
        } catch (SQScriptError&) {
            // Find a try block of this invocation.
            notifyError();
            // Only the most recent trap is examined. It is used when its frame is at or above
            // entryFrame; otherwise this invocation cleans up its frames and the error goes on to
            // the outer loop or to apiCall.
            int32_t trapIndex = -1;
            for (int32_t t = static_cast<int32_t>(traps.size()) - 1; t >= 0; --t) {
                if (traps[static_cast<size_t>(t)].frameIndex >= entryFrame) {
                    trapIndex = t;
                    break;
                }
                break;
            }
            if (trapIndex < 0) {
                popFrameCleanup(entryFrame);
                throw;
            }
            // Copied before the resize, which removes it from the list.
            SQTrap trap = traps[static_cast<size_t>(trapIndex)];
            traps.resize(static_cast<size_t>(trapIndex));
            unwindTo(trap);
            LOADFRAME();
            continue;
        } catch (std::bad_alloc&) {
            // Memory failures become an "out of memory" script error and go through the same trap
            // search as other errors.
            lastError = sqMakeString(this, "out of memory");
            goto handleErrorRethrow;
        } catch (std::length_error&) {
            lastError = sqMakeString(this, "out of memory");
            goto handleErrorRethrow;
        }
        continue;
    handleErrorRethrow:
        // Re-enter the script error path with the memory error.
        try {
            // Thrown and caught at once, so the rethrow below propagates an SQScriptError, as the
            // script error path does.
            throw SQScriptError();
        } catch (SQScriptError&) {
            notifyError();
            int32_t trapIndex = -1;
            // As in the script error path, only the last trap is considered.
            if (!traps.empty() && traps.back().frameIndex >= entryFrame) trapIndex = static_cast<int32_t>(traps.size()) - 1;
            if (trapIndex < 0) {
                popFrameCleanup(entryFrame);
                throw;
            }
            SQTrap trap = traps[static_cast<size_t>(trapIndex)];
            traps.resize(static_cast<size_t>(trapIndex));
            unwindTo(trap);
            LOADFRAME();
        }
    }
#undef LOADFRAME
#undef RELOAD
#undef RELOAD_IF_HOOK_RAN
#undef SAVEIP
#undef CASE
#undef NEXT
#undef FAST_NEXT
#undef SQ_THREADED_DISPATCH
}
