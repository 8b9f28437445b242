// The virtual machine: value stack, call frames and the bytecode interpreter.
// A VM object is also a script thread; friend VMs share one SQSharedState.
#pragma once

#include "SqArray.h"
#include "SqClass.h"
#include "SqClosure.h"
#include "SqFrameStack.h"
#include "SqFunctionProto.h"
#include "SqObject.h"
#include "SqSharedState.h"
#include "SqTable.h"

#include <stdexcept>
#include <string>

// Why suspend is refused anywhere but in a script call of the thread's
// outermost interpreter loop.
constexpr const char* kSqCannotSuspend = "cannot suspend through native calls/metamethods";

// Thrown inside the machine when a script error occurs; the error value is
// in SQVM::lastError. Never crosses the public interface.
struct SQScriptError {};

// 16 bytes: the return path compares the count of traps on every call.
struct SQTrap {
    const SQInstruction* catchIp;
    int32_t frameIndex;
    int32_t errorReg; // absolute stack index
};

struct SQVM : public SQCollectable, public SQDestroyWatcher {
    SQSharedState* shared;
    bool ownsShared;
    std::vector<SQObjectPtr> stack;
    int32_t top = 0;
    int32_t stackBase = 0; // base of the current native frame (API index 1)
    SQFrameStack frames;
    std::vector<SQTrap> traps;
    std::vector<SQObjectPtr> vargs;
    SQObjectPtr rootTable;
    SQObjectPtr lastError;
    SQUserPointer foreignPtr = nullptr;
    SQInteger vmState = SQ_VMSTATE_IDLE;
    // Interpreter and native re-entries of this thread (suspend needs the
    // thread's own loop outermost); the limit counts shared->nativeDepth.
    int32_t executeDepth = 0;
    int32_t suspendTarget = -1;
    SQObjectPtr suspendValue;
    // Where a suspend may stop the thread: the entry frame of its outermost
    // interpreter loop, one a call from outside the thread or a wakeup
    // started (-1: none), and the native frame that loop called itself
    // (sq_suspendvm; -1 while none may).
    int32_t suspendableEntry = -1;
    int32_t suspendableFrame = -1;
    // wakeup resumes a suspend in a tail call, which returns the wakeup value.
    bool returnOnResume = false;
    // Error-handler bookkeeping of the innermost API call.
    int32_t apiEntryFrame = 0;
    bool apiRaiseError = false;
    bool errorNotified = false;
    // sq_wakeupvm asked to throw lastError where the thread resumes.
    bool throwOnResume = false;
    bool inDebugHook = false;
    std::string joinBuffer; // scratch of string concatenation
    // Where the interpreter finds each instruction's handler: the handlers,
    // or after a release hook ran a table whose every entry first finds the
    // frame and registers again (the portable loop checks registersMayHaveMoved).
    const void* const* dispatchTable = nullptr;
    const void* const* reloadTable = nullptr;
    bool registersMayHaveMoved = false;

    SQVM(SQSharedState* ss, bool owns);
    ~SQVM() override;

    // ---- stack helpers for the API (index 1 = stackBase)
    void ensureStack(int32_t size);
    void push(const SQObject& o)
    {
        if (top >= static_cast<int32_t>(stack.size())) ensureStack(top + 1);
        stack[static_cast<size_t>(top++)] = o;
    }
    void pushNull()
    {
        if (top >= static_cast<int32_t>(stack.size())) ensureStack(top + 1);
        stack[static_cast<size_t>(top++)].setNull();
    }
    void pop(int32_t n)
    {
        for (int32_t i = 0; i < n && top > stackBase; ++i) stack[static_cast<size_t>(--top)].setNull();
    }
    int32_t absIndex(SQInteger idx) const { return idx >= 0 ? stackBase + idx - 1 : top + idx; }
    bool validIndex(SQInteger idx) const
    {
        if (idx == 0) return false;
        int32_t a = absIndex(idx);
        return a >= stackBase && a < top;
    }
    SQObjectPtr& at(SQInteger idx) { return stack[static_cast<size_t>(absIndex(idx))]; }

    // ---- errors
    [[noreturn]] void raise(const std::string& msg);
    [[noreturn]] void raiseValue(const SQObjectPtr& err);
    void notifyError();

    // ---- calls
    // Calls a callable value with nargs values (this first) already at stack[base ..].
    // Throws SQScriptError. Returns false when the callee suspended the VM.
    bool callValue(const SQObjectPtr& fn, int32_t nargs, int32_t base, SQObjectPtr& result);
    // Public-interface call: catches errors, runs the error handler as requested.
    // Only a call given `suspended` may suspend the thread (and then tells
    // there whether it did): a call from outside the thread that asks for it
    // (sq_callsuspendable, a thread's call). In any other a suspend() is
    // refused where it is called, as one through a native call is, so the
    // call never returns with frames left on the thread.
    bool apiCall(const SQObjectPtr& fn, int32_t nargs, int32_t base, SQObjectPtr& result, bool raiseError,
                 bool* suspended = nullptr);
    bool resumeGenerator(SQGenerator* g, SQObjectPtr& result);
    // Pushes the frame of a suspended generator, marking it running.
    void pushGeneratorFrame(SQGenerator* g, int32_t resultTarget, bool stopOnReturn);
    // Why wakeup refuses a thread that is not suspended.
    const char* wakeupRefusal() const
    {
        return vmState == SQ_VMSTATE_RUNNING ? "cannot wakeup a running thread" : "cannot wakeup a idle thread";
    }
    bool wakeup(const SQObjectPtr& value, SQObjectPtr& result, bool raiseError, bool throwError = false);
    void callErrorHandler(const SQObjectPtr& err);
    bool debugHookActive() const { return shared->debugHookSet && !inDebugHook; }
    // Calls the debug hook with event 'c', 'r' or 'l' for the given frame.
    void callDebugHook(SQInteger event, size_t frameIndex, SQInteger line);

    // ---- object protocol (may run metamethods; throw on errors)
    bool get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw = false);
    void getOrFail(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest);
    // get() of a name an instance's class does not declare: _get, then the
    // instances' default delegate.
    bool getInstanceFallback(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest);
    // The 'in' operator: the object's own slots (a table's delegates too),
    // without _get or the default delegates.
    bool contains(const SQObjectPtr& self, const SQObjectPtr& key);
    // Makes parent (a table or null) the delegate of table child.
    void setDelegate(const SQObjectPtr& child, const SQObjectPtr& parent);
    bool set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool raw = false);
    void newSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool isStatic, bool raw = false);
    bool deleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& out, bool raw = false);
    SQObjectPtr arith(int op, const SQObjectPtr& a, const SQObjectPtr& b);
    SQObjectPtr bitwise(int op, const SQObjectPtr& a, const SQObjectPtr& b);
    SQInteger compare(const SQObjectPtr& a, const SQObjectPtr& b);
    bool equals(const SQObjectPtr& a, const SQObjectPtr& b);
    SQObjectPtr toString(const SQObjectPtr& o);
    SQObjectPtr integerText(SQInteger n);
    SQObjectPtr typeOf(const SQObjectPtr& o);
    SQObjectPtr cloneValue(const SQObjectPtr& o);
    SQObjectPtr negate(const SQObjectPtr& o);
    bool isFalse(const SQObject& o) const
    {
        switch (o._type) {
        case OT_NULL: return true;
        case OT_INTEGER: return o._unVal.nInteger == 0;
        case OT_FLOAT: return o._unVal.fFloat == 0.0f;
        case OT_BOOL: return o._unVal.nInteger == 0;
        default: return false;
        }
    }
    bool getMetaMethod(const SQObjectPtr& self, SQMetaMethod mm, SQObjectPtr& closure);
    // Calls metamethod closure with this=self and args; returns its result.
    SQObjectPtr callMeta(const SQObjectPtr& closure, const SQObjectPtr& self, int nargs, const SQObjectPtr* args);
    // callMeta for metamethods whose failure the caller replaces: false when
    // the metamethod threw (its error is dropped, the error handler not run).
    bool tryCallMeta(const SQObjectPtr& closure, const SQObjectPtr& self, int nargs, const SQObjectPtr* args,
                     SQObjectPtr& result);
    SQTable* defaultDelegate(SQObjectType t);
    SQObjectPtr createClass(const SQObjectPtr& base, const SQObjectPtr& attrs);
    SQObjectPtr createInstanceAndConstruct(SQClass* c, int32_t nargs, int32_t base);
    std::string describeKey(const SQObjectPtr& key);

    // ---- interpreter
    enum class ExecResult { Returned, Suspended };
    ExecResult execute(int32_t entryFrame, SQObjectPtr& result);
    void pushScriptFrame(SQClosure* c, int32_t argBase, int32_t nargs, int32_t resultTarget, bool stopOnReturn);
    // A tail call from the top frame to the closure in its register
    // calleeReg, whose this and arguments are the nargs registers after it,
    // where the interpreter's inline path does not take it: the callee's
    // frame takes the top frame's place.
    void tailCall(int32_t calleeReg, int32_t nargs);
    // pushScriptFrame; with replaceTop the new frame takes the place of the
    // top frame, which handOverFrame has prepared.
    void setUpScriptFrame(SQClosure* c, int32_t argBase, int32_t nargs, int32_t resultTarget, bool stopOnReturn,
                          bool replaceTop);
    // Whether a script call to c with nargs values runs in the interpreter's
    // inline path, its frame ending at stack index newTop.
    SQ_FORCEINLINE bool callRunsInline(const SQClosure* c, int32_t nargs, int32_t newTop);
    // Copies c's outer values into the registers from dst on.
    SQ_FORCEINLINE void loadOuters(const SQClosure* c, SQObjectPtr* dst);
    // A tail call's frame, handed over to its callee: see SqVM.cpp.
    SQ_FORCEINLINE SQObject handOverFrame(int32_t calleeReg, int32_t nargs);
    // Releases the top frame's var args, one at a time.
    void releaseVargs();
    // The errors of a call that come before its callee runs: a native's
    // parameter checks, a script function's parameter count.
    void checkNativeArguments(const SQNativeClosure* nc, int32_t argBase, int32_t nargs);
    void checkCallArguments(const SQObjectPtr& fn, int32_t nargs, int32_t base);
    // Returns false when the native suspended the thread, which only a
    // call with maySuspend can.
    bool callNative(SQNativeClosure* nc, int32_t argBase, int32_t nargs, SQObjectPtr& result,
                    bool maySuspend = false);
    // Drops the frames from fromIndex on, releasing their var args; their
    // registers keep their values.
    void leaveFrames(int32_t fromIndex);
    // leaveFrames, releasing the frames' registers too.
    void popFrameCleanup(int32_t fromIndex);
    // Leaves the frames above the trap's for its catch block, which gets the error.
    void unwindTo(const SQTrap& trap);
    // Marks dead the generators the frames run, for a thread that stops for good.
    void endGeneratorsRunning();
    // Releases the references among stack[from, to), leaving plain values.
    SQ_FORCEINLINE void releaseFrameRegisters(int32_t from, int32_t to);
    void clearStackRange(int32_t from, int32_t to);
    bool foreachStep(SQObjectPtr* R, int a, int containerReg);
    void checkNativeStack();
    // The outermost entry on the native stack fixes how deep it may grow;
    // returns the previous limit for the caller to restore.
    char* markNativeStackLimit();
    // Counts one more level of native re-entry for this thread and its state.
    struct NativeLevel {
        SQVM* vm;
        explicit NativeLevel(SQVM* v) : vm(v)
        {
            ++vm->executeDepth;
            ++vm->shared->nativeDepth;
        }
        ~NativeLevel()
        {
            --vm->executeDepth;
            --vm->shared->nativeDepth;
        }
        NativeLevel(const NativeLevel&) = delete;
        NativeLevel& operator=(const NativeLevel&) = delete;
    };

    // Makes entry the loop that may suspend the thread (-1: none) while a
    // call runs.
    struct SuspendableEntry {
        SQVM* vm;
        int32_t outer;
        SuspendableEntry(SQVM* v, int32_t entry) : vm(v), outer(v->suspendableEntry) { vm->suspendableEntry = entry; }
        ~SuspendableEntry() { vm->suspendableEntry = outer; }
        SuspendableEntry(const SuspendableEntry&) = delete;
        SuspendableEntry& operator=(const SuspendableEntry&) = delete;
    };

    // ---- debug info
    int32_t currentLine(const SQCallFrame& f) const;

    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override;
    void clearRefs() override;
    void releaseHookRan() override
    {
        registersMayHaveMoved = true;
        if (reloadTable) dispatchTable = reloadTable;
    }
    // Makes a machine the destruction watcher of its thread while it runs.
    struct WatchingDestruction {
        SQDestroyWatcher* previous;
        explicit WatchingDestruction(SQVM* v) : previous(sqDestroyWatcher()) { sqDestroyWatcher() = v; }
        ~WatchingDestruction() { sqDestroyWatcher() = previous; }
        WatchingDestruction(const WatchingDestruction&) = delete;
        WatchingDestruction& operator=(const WatchingDestruction&) = delete;
    };
};

SQObjectPtr sqMakeString(SQVM* v, const std::string& s);
void sqRegisterBaseLib(SQVM* v);
// The array default delegate's append (and push).
SQInteger sqArrayAppend(HSQUIRRELVM v);
bool sqCompile(SQVM* v, SQLEXREADFUNC read, SQUserPointer up, const SQChar* sourceName, bool raiseError,
               SQObjectPtr& out);
