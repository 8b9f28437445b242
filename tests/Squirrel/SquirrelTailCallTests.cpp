// Tail calls seen from inside the machine: a frame reused by a tail call
// keeps its caller's values only while the callee runs, so a deep tail
// recursion runs in constant stack and memory and nothing it kept outlives
// the frame, however the frame ends.
#include <Squirrel/squirrel.h>

#include <gtest/gtest.h>

#include <string>

#include "SqSharedState.h"
#include "SqVM.h"
#include "SquirrelTestScripts.h"

namespace {

// What the machine holds: every live collectable value (tables, closures,
// instances...), its value stack, its frames and the callers' values kept.
struct Figures {
    size_t liveObjects = 0;
    size_t stackSlots = 0;
    size_t frames = 0;
    size_t callerValues = 0;
    bool operator==(const Figures&) const = default;
};

Figures figuresOf(HSQUIRRELVM v)
{
    Figures f;
    for (SQCollectable* o = v->shared->gcList; o; o = o->gcNext) ++f.liveObjects;
    f.stackSlots = v->stack.size();
    f.frames = v->frames.size();
    f.callerValues = v->callerValues.size();
    return f;
}

void PrintTo(const Figures& f, std::ostream* os)
{
    *os << "{live " << f.liveObjects << ", stack " << f.stackSlots << ", frames " << f.frames << ", kept "
        << f.callerValues << "}";
}

Figures atTheBottom;

SQInteger probe(HSQUIRRELVM v)
{
    atTheBottom = figuresOf(v);
    return 0;
}

class SquirrelTailCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = sq_open(1024);
        sq_pushroottable(v);
        sq_pushstring(v, "probe", -1);
        sq_newclosure(v, probe, 0);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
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
    EXPECT_EQ(figuresOf(v), before);
}

TEST_F(SquirrelTailCall, KeptValuesGoWithTheFrameHoweverItEnds)
{
    ASSERT_TRUE(run(R"(
function g() { return this.v; }
function fails(w) { throw "failed"; }
function waits(w) { suspend(0); return w.ref().v; }
function inThread(f) { local th = newthread(f); th.call(); return th; }
)"));
    struct Case {
        const char* what;
        const char* script;
        bool succeeds;
    };
    const Case cases[] = {
        {"return", "(function() { local env = { v = 1 }; return g.bindenv(env)(); })()", true},
        {"uncaught error", "(function() { local t = { v = 1 }; return fails(t.weakref()); })()", false},
        {"caught error", "try { (function() { local t = { v = 1 }; return fails(t.weakref()); })() } catch (e) {}",
         true},
        {"called from native code", "(function() { local env = { v = 1 }; return g.bindenv(env)(); }).call(this)",
         true},
        {"woken thread", "inThread(function() { local t = { v = 1 }; return waits(t.weakref()); }).wakeup()", true},
        {"dropped suspended thread", "inThread(function() { local t = { v = 1 }; return waits(t.weakref()); })",
         true},
        {"debug hook", "setdebughook(function(e, s, l, n) {}); "
                       "(function() { local env = { v = 1 }; return g.bindenv(env)(); })(); setdebughook(null)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Figures before = figuresOf(v);
        EXPECT_EQ(run(c.script), c.succeeds);
        EXPECT_EQ(figuresOf(v), before);
    }
}

TEST_F(SquirrelTailCall, OnlyValuesWhoseLastReferenceTheCallerHoldsWaitForTheCallee)
{
    ASSERT_TRUE(run(R"(
shared <- { v = 1 };
function bottom(...) { probe(); return 0; }
function holdsShared() { local s = ::shared; local me = this; return bottom(); }
function holdsOwn() { local t = {}; return bottom(); }
function holdsOwnTwice() { local t = {}; local u = t; return bottom(); }
function holdsOwnInOwn() { local t = {}; local a = [t]; return bottom(); }
function passesOwn() { local t = {}; return bottom(t); }
function passedOwnVarArg(...) { return bottom(); }
)"));
    struct Case {
        const char* call;
        size_t kept;
    };
    const Case cases[] = {
        {"holdsShared()", 0},
        {"holdsOwn()", 1},
        // Two registers of the frame hold t: one is kept.
        {"holdsOwnTwice()", 1},
        // The array is kept, and t in it.
        {"holdsOwnInOwn()", 1},
        {"passesOwn()", 0},
        {"passedOwnVarArg({})", 1},
        {"passedOwnVarArg(::shared)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const Figures before = figuresOf(v);
        ASSERT_TRUE(run(c.call));
        EXPECT_EQ(atTheBottom.callerValues, c.kept);
        EXPECT_EQ(figuresOf(v), before);
    }
}

} // namespace
