// Threads seen from inside the machine: whatever state a thread ends in and
// however it goes, its frames release exactly what they hold, and only a
// script call of the thread's own outermost loop can suspend it.
#include <Squirrel/squirrel.h>

#include <gtest/gtest.h>

#include <string>

#include "SqSharedState.h"
#include "SqVM.h"
#include "SquirrelTestScripts.h"

namespace {

size_t liveObjects(HSQUIRRELVM v)
{
    size_t n = 0;
    for (SQCollectable* o = v->shared->gcList; o; o = o->gcNext) ++n;
    return n;
}

// A host function that suspends its thread through the interface.
SQInteger hostSuspend(HSQUIRRELVM v)
{
    sq_pushstring(v, "from the host", -1);
    return sq_suspendvm(v);
}

// A host function that returns the suspend flag without asking.
SQInteger hostSuspendUnasked(HSQUIRRELVM) { return SQ_SUSPEND_FLAG; }

// A host function that calls its argument: a suspend inside it is nested.
SQInteger hostCalls(HSQUIRRELVM v)
{
    sq_push(v, 2);
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) return SQ_ERROR;
    return 1;
}

class SquirrelThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = sq_open(1024);
        sq_pushroottable(v);
        addFunction("hostSuspend", hostSuspend);
        addFunction("hostSuspendUnasked", hostSuspendUnasked);
        addFunction("hostCalls", hostCalls);
        sq_pop(v, 1);
        ASSERT_TRUE(run(R"(
function inner(x) { suspend(x); return x; }
function down(n) {
    if (n == 0) { suspend("bottom"); return 0; }
    local r = down(n - 1);
    return r + 1;
}
function gen() { yield 1; suspend("in a generator"); yield 2; }
function walk(x) { local s = 0; foreach (v in gen()) s += v; return s; }
function resumes(x) { local g = gen(); resume g; return resume g; }
function fails(x) { throw "failed"; }
function failsWhenWoken(x) { suspend(x); throw "woken into an error"; }
function tail(x) { return suspend(x); }
function finishes(x) { return x; }
)"));
    }
    void TearDown() override { sq_close(v); }

    void addFunction(const char* name, SQFUNCTION f)
    {
        sq_pushstring(v, name, -1);
        sq_newclosure(v, f, 0);
        sq_newslot(v, -3, SQFalse);
    }
    bool run(const std::string& source) { return sqTestRun(v, source); }
    std::string lastError() { return sqTestLastError(v); }
    // Runs source, which sets ::out; returns it as text.
    std::string outOf(const std::string& source)
    {
        if (!run(source)) return "error: " + lastError();
        // Thrown, the value comes back through the last error.
        if (run("throw ::out")) return "nothing thrown";
        return lastError();
    }
    HSQUIRRELVM v = nullptr;
};

// Each state: the function the thread runs and what is done to it.
struct ThreadState {
    const char* name;
    const char* function;
    const char* steps;
};
const ThreadState kStates[] = {
    {"idle", "finishes", ""},
    {"returned", "finishes", "th.call({});"},
    {"suspended in a script call", "inner", "th.call({});"},
    {"suspended 3000 calls deep", "down", "th.call(3000);"},
    {"suspended in a foreach over a generator", "walk", "th.call({});"},
    {"suspended in a resumed generator", "resumes", "th.call({});"},
    {"suspended in a tail call", "tail", "th.call({});"},
    {"after an error", "fails", "try { th.call({}); } catch (e) {}"},
    {"woken into an error", "failsWhenWoken", "th.call({}); try { th.wakeup({}); } catch (e) {}"},
    {"woken out of a generator", "walk", "th.call({}); th.wakeup({});"},
};

// Leaves in ::out how many objects the thread left alive once dropped; with
// a cycle (the thread's function holds box, which holds the thread), how
// many before and after a collection.
std::string threadScript(const ThreadState& state, bool cycle)
{
    // A register keeps its value until a later frame writes over it: this
    // function's locals, declared without a value, write null over what the
    // calls before it left.
    std::string s = "function overwriteStaleRegisters() { local a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p; }\n"
                    "local before = liveObjects();\n"
                    "local box = { t = {} };\n"
                    "local th = newthread(function(x):(box) { local r = ";
    s += state.function;
    s += "(x); return r; });\n";
    s += state.steps;
    if (cycle) s += "\nbox.th <- th;";
    s += "\nth = null; box = null; overwriteStaleRegisters();\n"
         "::out <- liveObjects() - before;\n";
    if (cycle) s += "collectgarbage(); ::out += \" \" + (liveObjects() - before);\n";
    return s;
}

SQInteger liveObjectsOfScript(HSQUIRRELVM v)
{
    sq_pushinteger(v, static_cast<SQInteger>(liveObjects(v)));
    return 1;
}

TEST_F(SquirrelThread, AThreadReleasesWhatItHoldsWhateverStateItEndsIn)
{
    sq_pushroottable(v);
    addFunction("liveObjects", liveObjectsOfScript);
    sq_pop(v, 1);
    for (const ThreadState& state : kStates) {
        SCOPED_TRACE(state.name);
        EXPECT_EQ(outOf(threadScript(state, false)), "0");
        const std::string inCycle = outOf(threadScript(state, true));
        EXPECT_NE(inCycle.substr(0, 2), "0 ") << inCycle;
        EXPECT_EQ(inCycle.substr(inCycle.find(' ') + 1), "0") << inCycle;
        // The functions the threads ran are whole.
        EXPECT_EQ(outOf("local th = newthread(down); ::out <- th.call(5) + th.wakeup();"), "bottom5");
    }
}

TEST_F(SquirrelThread, OnlyTheThreadsOwnLoopMaySuspendIt)
{
    struct Case {
        const char* how;
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"a host function called by the thread's script",
         "local th = newthread(function() { return \"woken \" + hostSuspend(); });"
         "::out <- th.call() + \", \" + th.wakeup(1);",
         "from the host, woken 1"},
        {"a host function called through call()",
         "local th = newthread(function() { return hostSuspend.call(this); });"
         "try { th.call(); } catch (e) { ::out <- e + \" (\" + th.getstatus() + \")\"; }",
         "cannot suspend through native calls/metamethods (idle)"},
        {"a host function returning the flag unasked, through call()",
         "local th = newthread(function() { return hostSuspendUnasked.call(this); });"
         "try { th.call(); } catch (e) { ::out <- e + \" (\" + th.getstatus() + \")\"; }",
         "cannot suspend through native calls/metamethods (idle)"},
        {"a script function called by a host function",
         "local th = newthread(function() { return hostCalls(function() { suspend(1); return 2; }); });"
         "try { th.call(); } catch (e) { ::out <- e + \" (\" + th.getstatus() + \")\"; }",
         "cannot suspend through native calls/metamethods (idle)"},
        {"a thread whose function is suspend",
         "local th = newthread(suspend);"
         "try { th.call(7); } catch (e) { ::out <- e; }"
         "try { th.wakeup(2); } catch (e) { ::out += \", \" + e; }",
         "cannot suspend through native calls/metamethods, cannot wakeup a idle thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(outOf(c.script), c.expected);
        EXPECT_EQ(v->frames.size(), 0u);
    }
}

TEST_F(SquirrelThread, AHostCallThatIsNoScriptCallCannotSuspendTheMachine)
{
    // sq_call of a native or a class whose constructor suspends: refused, and
    // the machine goes on idle.
    ASSERT_TRUE(run("class Built {} Built.constructor <- suspend;"));
    const char* callees[] = {"suspend", "hostSuspendUnasked", "Built"};
    for (const char* callee : callees) {
        SCOPED_TRACE(callee);
        sq_pushroottable(v);
        sq_pushstring(v, callee, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        sq_pushroottable(v);
        EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
        EXPECT_EQ(lastError(), "cannot suspend through native calls/metamethods");
        EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
        sq_settop(v, 0);
        EXPECT_EQ(v->frames.size(), 0u);
    }
    // A script function the host calls through sq_callsuspendable still
    // suspends the machine, once.
    sq_pushroottable(v);
    sq_pushstring(v, "inner", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushroottable(v);
    sq_pushinteger(v, 3);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_callsuspendable(v, 2, SQFalse, SQFalse)));
    EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
    EXPECT_FALSE(run("::inner(4)"));
    EXPECT_EQ(lastError(), "cannot suspend an already suspended vm");
    EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(v, SQFalse, SQFalse, SQFalse, SQFalse)));
    EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
}

// Script functions a host calls, each suspending in its own way; the lines
// of the suspends are named in the table below.
const char* const kHostCallees = R"(function direct(x) {
    suspend(x);
    return "after";
}
function callsDirect(x) {
    local r = direct(x);
    return r;
}
function gen() {
    yield 1;
    suspend("in a generator");
    yield 2;
}
function resumes(x) {
    local g = gen();
    resume g;
    return resume g;
}
function walks(x) {
    local s = 0;
    foreach (v in gen()) s += v;
    return s;
}
function catches(x) {
    try { suspend(x); } catch (e) { return "caught: " + e; }
    return "not caught";
}
)";

// What the error handler saw last: the error and the place of the innermost
// script frame, as a host's handler logs them.
std::string gHandledError;

SQInteger recordErrorAndPlace(HSQUIRRELVM v)
{
    const SQChar* text = "?";
    sq_getstring(v, 2, &text);
    gHandledError = text;
    SQStackInfos info;
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &info)); ++level) {
        if (info.line > 0) {
            gHandledError += std::string(" at ") + (info.source ? info.source : "?") + ":" + std::to_string(info.line);
            break;
        }
    }
    return 0;
}

// A machine with the callees and the recording error handler.
HSQUIRRELVM openWithCallees()
{
    HSQUIRRELVM v = sq_open(1024);
    sq_newclosure(v, recordErrorAndPlace, 0);
    sq_seterrorhandler(v);
    const std::string source = kHostCallees;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, source.c_str(), static_cast<SQInteger>(source.size()), "callees.nut",
                                              SQTrue)));
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)));
    sq_pop(v, 1);
    return v;
}

// Pushes the root function and its this and argument, ready for a call of 2.
void pushCall(HSQUIRRELVM v, const char* function)
{
    sq_pushroottable(v);
    sq_pushstring(v, function, -1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_remove(v, -2);
    sq_pushroottable(v);
    sq_pushstring(v, "from the host", -1);
}

// The text a thread made by the script gives when it suspends and wakes.
std::string threadRoundTrip(HSQUIRRELVM v)
{
    if (!sqTestRun(v, "local th = newthread(direct); ::out <- th.call(7) + \" \" + th.wakeup(8) + \" \" + "
                      "th.getstatus();"))
        return "error: " + sqTestLastError(v);
    sq_pushroottable(v);
    sq_pushstring(v, "out", -1);
    sq_get(v, -2);
    const SQChar* text = "?";
    sq_getstring(v, -1, &text);
    std::string out = text;
    sq_pop(v, 2);
    return out;
}

struct HostSuspendCase {
    const char* how;
    const char* callee;
    const char* handled; // what the error handler saw; empty: no error
    const char* result;  // the call's result when it returns
};
const HostSuspendCase kHostSuspends[] = {
    {"in the called function", "direct",
     "cannot suspend through native calls/metamethods at callees.nut:2", nullptr},
    {"in a script function it calls", "callsDirect",
     "cannot suspend through native calls/metamethods at callees.nut:2", nullptr},
    {"in a generator it resumes", "resumes",
     "cannot suspend through native calls/metamethods at callees.nut:11", nullptr},
    {"in a generator it walks with foreach", "walks",
     "cannot suspend through native calls/metamethods at callees.nut:11", nullptr},
    {"inside a try block", "catches", "", "caught: cannot suspend through native calls/metamethods"},
};

TEST(SquirrelHostCall, ASuspendInAHostCallIsAScriptErrorWhereItIsCalled)
{
    for (const HostSuspendCase& c : kHostSuspends) {
        SCOPED_TRACE(c.how);
        HSQUIRRELVM v = openWithCallees();
        const SQInteger top = sq_gettop(v);
        for (int call = 0; call < 2; ++call) {
            // The second call meets the same refusal, not a suspended machine.
            gHandledError.clear();
            pushCall(v, c.callee);
            const bool ok = SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQTrue));
            EXPECT_EQ(gHandledError, c.handled);
            EXPECT_EQ(ok, c.result != nullptr);
            if (ok) {
                const SQChar* result = "?";
                sq_getstring(v, -1, &result);
                EXPECT_STREQ(result, c.result);
                sq_pop(v, 1);
            } else {
                EXPECT_EQ(sqTestLastError(v), "cannot suspend through native calls/metamethods");
            }
            sq_pop(v, 1); // the function
            EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
            EXPECT_EQ(v->frames.size(), 0u);
            EXPECT_EQ(sq_gettop(v), top);
        }
        // Threads the script makes still suspend and wake.
        EXPECT_EQ(threadRoundTrip(v), "7 after idle");
        sq_close(v);
    }
}

// What the host does with a machine a call left suspended.
enum class AfterSuspend { WakeUp, Close, LowerTopAndClose };

TEST(SquirrelHostCall, ACallThatMaySuspendStopsTheMachineAndClosesCleanWhereverItStopped)
{
    const AfterSuspend afters[] = {AfterSuspend::WakeUp, AfterSuspend::Close, AfterSuspend::LowerTopAndClose};
    for (const HostSuspendCase& c : kHostSuspends) {
        if (c.result) continue; // caught inside: nothing suspends
        for (AfterSuspend after : afters) {
            SCOPED_TRACE(std::string(c.how) + ", then " + std::to_string(static_cast<int>(after)));
            HSQUIRRELVM v = openWithCallees();
            const SQInteger top = sq_gettop(v);
            pushCall(v, c.callee);
            ASSERT_TRUE(SQ_SUCCEEDED(sq_callsuspendable(v, 2, SQTrue, SQTrue)));
            EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
            EXPECT_NE(v->frames.size(), 0u);
            if (after == AfterSuspend::WakeUp) {
                // Each callee finishes at its next suspend or return.
                while (sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED)
                    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(v, SQFalse, SQFalse, SQTrue, SQFalse)));
                EXPECT_EQ(v->frames.size(), 0u);
                sq_settop(v, top);
                EXPECT_EQ(threadRoundTrip(v), "7 after idle");
            } else if (after == AfterSuspend::LowerTopAndClose) {
                // A frame's generator outlives the registers that held it.
                sq_settop(v, top);
            }
            sq_close(v);
        }
    }
}

} // namespace
