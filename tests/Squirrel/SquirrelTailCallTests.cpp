// Tail calls and the values frames leave on the value stack, seen from inside
// the machine: a deep tail recursion runs in constant stack and memory, a
// tail call releases its frame's var args, and whatever a frame leaves in its
// registers goes when a later frame writes over it, when the frames return to
// native code or when the machine closes.
#include <Squirrel/squirrel.h>

#include <gtest/gtest.h>

#include <string>

#include "SqSharedState.h"
#include "SqVM.h"
#include "SquirrelTestScripts.h"

namespace {

// What the machine holds: every live collectable value (tables, closures,
// instances...), its value stack, its frames and its var args.
struct Figures {
    size_t liveObjects = 0;
    size_t stackSlots = 0;
    size_t frames = 0;
    size_t vargs = 0;
    bool operator==(const Figures&) const = default;
};

Figures figuresOf(HSQUIRRELVM v)
{
    Figures f;
    for (SQCollectable* o = v->shared->gcList; o; o = o->gcNext) ++f.liveObjects;
    f.stackSlots = v->stack.size();
    f.frames = v->frames.size();
    f.vargs = v->vargs.size();
    return f;
}

void PrintTo(const Figures& f, std::ostream* os)
{
    *os << "{live " << f.liveObjects << ", stack " << f.stackSlots << ", frames " << f.frames << ", vargs " << f.vargs
        << "}";
}

Figures atTheBottom;

SQInteger probe(HSQUIRRELVM v)
{
    atTheBottom = figuresOf(v);
    return 0;
}

// Userdata whose release hook counts, made by the script function tracked().
int trackedMade = 0;
int trackedReleased = 0;

SQInteger countRelease(SQUserPointer, SQInteger)
{
    ++trackedReleased;
    return 0;
}

SQInteger tracked(HSQUIRRELVM v)
{
    sq_newuserdata(v, 4);
    sq_setreleasehook(v, -1, countRelease);
    ++trackedMade;
    return 1;
}

void registerNative(HSQUIRRELVM v, const char* name, SQFUNCTION fn)
{
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, fn, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

class SquirrelTailCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = sq_open(1024);
        registerNative(v, "probe", probe);
    }
    void TearDown() override { sq_close(v); }

    bool run(const std::string& source) { return sqTestRun(v, source); }
    HSQUIRRELVM v = nullptr;
};

TEST_F(SquirrelTailCall, DeepTailRecursionMakingATableAtEveryLevelRunsInConstantStackAndMemory)
{
    ASSERT_TRUE(run("function deep(n) { local t = { n = n }; if (n == 0) return probe(); return deep(n - 1); }"));
    const Figures before = figuresOf(v);
    ASSERT_TRUE(run("deep(10)"));
    const Figures shallow = atTheBottom;
    // Deep enough that keeping one value a level would show; a million
    // levels take seconds under the sanitizers, for the same figures.
    ASSERT_TRUE(run("deep(200000)"));
    EXPECT_EQ(atTheBottom, shallow);
    EXPECT_EQ(figuresOf(v).stackSlots, before.stackSlots);
    EXPECT_EQ(figuresOf(v).frames, before.frames);
}

TEST_F(SquirrelTailCall, ATailCallReleasesItsFramesVarArgs)
{
    ASSERT_TRUE(run(R"(
function bottom(...) { probe(); return vargc; }
function passesVarArgs(...) { return bottom(); }
)"));
    ASSERT_TRUE(run("bottom()"));
    const Figures alone = atTheBottom;
    struct Case {
        const char* call;
        size_t vargs;  // at the bottom
        size_t tables; // alive at the bottom, made for the call
    };
    const Case cases[] = {
        {"passesVarArgs({})", 0, 0},
        {"passesVarArgs({}, {}, {})", 0, 0},
        {"bottom({})", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(run(c.call));
        EXPECT_EQ(atTheBottom.vargs, c.vargs);
        EXPECT_EQ(atTheBottom.liveObjects, alone.liveObjects + c.tables);
    }
}

TEST(SquirrelStackValues, WhatFramesLeaveOnTheStackGoesWhenTheMachineCloses)
{
    const char* prelude = R"(
function returns() { local t = tracked(); return 1; }
function fails() { local t = tracked(); throw "failed"; }
function tails(w) { return w; }
function waits() { local t = tracked(); suspend(0); return 1; }
function cycle() { local t = { u = tracked() }; t.self <- t; return 1; }
)";
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"return", "returns()"},
        {"caught error", "try { fails(); } catch (e) {}"},
        {"uncaught error", "fails()"},
        {"tail call", "(function() { local t = tracked(); return tails(1); })()"},
        {"a frame reached from native code", "returns.call(this)"},
        {"a cycle on the stack", "cycle(); collectgarbage()"},
        {"a finished thread", "newthread(returns).call()"},
        {"a suspended thread", "::th <- newthread(waits); ::th.call()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trackedMade = trackedReleased = 0;
        HSQUIRRELVM v = sq_open(1024);
        registerNative(v, "tracked", tracked);
        ASSERT_TRUE(sqTestRun(v, prelude));
        sqTestRun(v, c.script);
        EXPECT_EQ(trackedMade, 1);
        sq_close(v);
        EXPECT_EQ(trackedReleased, 1);
    }
}

TEST(SquirrelStackValues, AReturnToNativeCodeReleasesWhatItsFramesLeft)
{
    // The tail call leaves the caller's table above the callee's registers;
    // the inner call leaves one among the caller's.
    const char* script = R"(
function small() { return 1; }
function big() { local a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6; local t = tracked(); return small(); }
function returns() { local t = tracked(); return 1; }
function calls() { returns(); return 1; }
)";
    for (const char* entry : {"big", "calls"}) {
        SCOPED_TRACE(entry);
        trackedMade = trackedReleased = 0;
        HSQUIRRELVM v = sq_open(1024);
        registerNative(v, "tracked", tracked);
        ASSERT_TRUE(sqTestRun(v, script));
        HSQUIRRELVM th = sq_newthread(v, 1024);
        sq_pushroottable(th);
        sq_pushstring(th, entry, -1);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(th, -2)));
        sq_pushroottable(th);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(th, 1, SQFalse, SQFalse)));
        EXPECT_EQ(trackedMade, 1);
        EXPECT_EQ(trackedReleased, 1);
        sq_pop(th, 2);
        sq_pop(v, 1);
        sq_close(v);
    }
}

TEST(SquirrelStackValues, AValueLeftOnTheStackGoesWhenALaterFrameWritesOverIt)
{
    trackedMade = trackedReleased = 0;
    HSQUIRRELVM v = sq_open(1024);
    registerNative(v, "tracked", tracked);
    ASSERT_TRUE(sqTestRun(v, R"(
function returns() { local t = tracked(); return 1; }
function overwrites() { local a = 1, b = 2, c = 3; }
function both() { returns(); local before = ::releasedSoFar(); overwrites(); return before; }
)"));
    registerNative(v, "releasedSoFar", [](HSQUIRRELVM vm) -> SQInteger {
        sq_pushinteger(vm, trackedReleased);
        return 1;
    });
    ASSERT_TRUE(sqTestRun(v, "::before <- both()"));
    sq_pushroottable(v);
    sq_pushstring(v, "before", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQInteger before = -1;
    sq_getinteger(v, -1, &before);
    sq_pop(v, 2);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(trackedReleased, 1);
    sq_close(v);
}

} // namespace
