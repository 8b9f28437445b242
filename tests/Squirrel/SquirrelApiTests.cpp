// Native interface of the script machine, exercised from C++.
#include "ByteStream.h"

#include <Squirrel/squirrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "SquirrelTestScripts.h"

namespace {

std::string printed;

void capturePrint(HSQUIRRELVM, const SQChar* format, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    printed += buf;
}

class SquirrelApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        printed.clear();
        v = sq_open(1024);
        sq_setprintfunc(v, capturePrint);
    }
    void TearDown() override { sq_close(v); }

    bool run(const std::string& source, bool raiseError = false) { return sqTestRun(v, source, raiseError); }
    std::string lastError() { return sqTestLastError(v); }
    HSQUIRRELVM v = nullptr;
};

TEST_F(SquirrelApi, StackPushGetAndTop)
{
    sq_pushinteger(v, 42);
    sq_pushfloat(v, 1.5f);
    sq_pushstring(v, "abc", -1);
    sq_pushbool(v, SQTrue);
    sq_pushnull(v);
    EXPECT_EQ(sq_gettop(v), 5);
    SQInteger i = 0;
    SQFloat f = 0;
    const SQChar* s = nullptr;
    SQBool b = SQFalse;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 1, &i)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, -4, &f)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getstring(v, 3, &s)));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getbool(v, -2, &b)));
    EXPECT_EQ(i, 42);
    EXPECT_EQ(f, 1.5f);
    EXPECT_STREQ(s, "abc");
    EXPECT_TRUE(b);
    EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
    EXPECT_TRUE(SQ_FAILED(sq_getstring(v, 1, &s)));
    sq_remove(v, 1);
    EXPECT_EQ(sq_gettype(v, 1), OT_FLOAT);
    sq_settop(v, 7);
    EXPECT_EQ(sq_gettop(v), 7);
    EXPECT_EQ(sq_gettype(v, 7), OT_NULL);
    sq_pop(v, 7);
    EXPECT_EQ(sq_gettop(v), 0);
}

TEST_F(SquirrelApi, TablesArraysAndIteration)
{
    sq_newtable(v);
    sq_pushstring(v, "x", -1);
    sq_pushinteger(v, 7);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pushstring(v, "x", -1);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
    SQInteger x = 0;
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(x, 7);
    sq_pop(v, 1);
    sq_pushstring(v, "missing", -1);
    EXPECT_TRUE(SQ_FAILED(sq_get(v, -2)));
    EXPECT_EQ(sq_gettop(v), 1);
    EXPECT_EQ(sq_getsize(v, -1), 1);
    sq_pop(v, 1);

    sq_newarray(v, 0);
    for (int n = 0; n < 3; ++n) {
        sq_pushinteger(v, n * 10);
        sq_arrayappend(v, -2);
    }
    EXPECT_EQ(sq_getsize(v, -1), 3);
    SQInteger sum = 0;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        SQInteger value;
        sq_getinteger(v, -1, &value);
        sum += value;
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ(sum, 30);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_arraypop(v, -1, SQTrue)));
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(x, 20);
    sq_pop(v, 2);
}

SQInteger nativeAdd(HSQUIRRELVM v)
{
    SQInteger a, b;
    sq_getinteger(v, 2, &a);
    sq_getinteger(v, 3, &b);
    sq_pushinteger(v, a + b);
    return 1;
}

SQInteger nativeFails(HSQUIRRELVM v) { return sq_throwerror(v, "native failure"); }

SQInteger nativeFreeVar(HSQUIRRELVM v)
{
    // free variables follow the parameters
    sq_push(v, sq_gettop(v));
    return 1;
}

void registerFunction(HSQUIRRELVM v, const char* name, SQFUNCTION f, SQInteger nparams, const char* mask)
{
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    if (nparams) sq_setparamscheck(v, nparams, mask);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

TEST_F(SquirrelApi, NativeClosuresWithChecksAndFreeVariables)
{
    registerFunction(v, "add", nativeAdd, 3, ".nn");
    registerFunction(v, "fails", nativeFails, 0, nullptr);
    sq_pushroottable(v);
    sq_pushstring(v, "freevar", -1);
    sq_pushstring(v, "captured", -1);
    sq_newclosure(v, nativeFreeVar, 1);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(run("print(add(2, 3) + \" \" + freevar())"));
    EXPECT_EQ(printed, "5 captured");
    EXPECT_FALSE(run("add(1)"));
    EXPECT_EQ(lastError(), "wrong number of parameters");
    EXPECT_FALSE(run("add(1, \"x\")"));
    EXPECT_EQ(lastError(), "parameter 2 has an invalid type 'string' ; expected: 'integer|float'");
    EXPECT_FALSE(run("fails()"));
    EXPECT_EQ(lastError(), "native failure");
    printed.clear();
    ASSERT_TRUE(run("try { fails() } catch (e) { print(\"caught \" + e) }"));
    EXPECT_EQ(printed, "caught native failure");
}

TEST_F(SquirrelApi, CallWithThisAndResult)
{
    ASSERT_TRUE(run("function getname(suffix) { return name + suffix; }"));
    sq_pushroottable(v);
    sq_pushstring(v, "getname", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_newtable(v);
    sq_pushstring(v, "name", -1);
    sq_pushstring(v, "table", -1);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "!", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)));
    const SQChar* s = nullptr;
    sq_getstring(v, -1, &s);
    EXPECT_STREQ(s, "table!");
    EXPECT_EQ(sq_gettop(v), 3); // root, closure, result
    sq_pop(v, 3);
}

int handlerCalls = 0;
std::string handlerError;
SQInteger errorHandler(HSQUIRRELVM v)
{
    ++handlerCalls;
    const SQChar* s = "";
    if (SQ_SUCCEEDED(sq_getstring(v, 2, &s))) handlerError = s;
    SQStackInfos si;
    if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si))) handlerError += std::string(" at ") + si.source + ":" + std::to_string(si.line);
    return 0;
}

TEST_F(SquirrelApi, ErrorHandlerRunsOnlyForUncaughtErrors)
{
    handlerCalls = 0;
    sq_newclosure(v, errorHandler, 0);
    sq_seterrorhandler(v);
    EXPECT_TRUE(run("try { throw \"inside\" } catch (e) {}", true));
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_FALSE(run("local a = 1\nthrow \"outside\"", true));
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(handlerError, "outside at test:2");
    EXPECT_FALSE(run("throw \"quiet\"", false));
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(lastError(), "quiet");
}

TEST_F(SquirrelApi, CompileErrorsAreReported)
{
    static std::string compileError;
    static SQInteger compileLine;
    static SQInteger compileColumn;
    sq_setcompilererrorhandler(v, [](HSQUIRRELVM, const SQChar* desc, const SQChar*, SQInteger line, SQInteger column) {
        compileError = desc;
        compileLine = line;
        compileColumn = column;
    });
    // Line and column are where the lexer reads: one past the token the
    // parser stopped at. The first line counts columns from 0, the others
    // from 1; a newline inside a block comment does not restart the count.
    const struct {
        const char* source;
        const char* error;
        SQInteger line;
        SQInteger column;
    } cases[] = {
        {"local a = 1\nlocal = 2", "expected 'IDENTIFIER'", 2, 8},
        {"local y = 2 3", "end of statement expected (; or lf)", 1, 13},
        {"\nlocal y = 2 3", "end of statement expected (; or lf)", 2, 14},
        {"/* a\nb */ local y = 2 3", "end of statement expected (; or lf)", 2, 23},
        {"local x = 1e3", "invalid numeric format", 1, 11},
        {"local t = {\n a = 1 b\n", "expected '='", 3, 1},
        // Found as the keyword is read: just past it.
        {"function f() { if (1) break; }", "'break' has to be in a loop block", 1, 27},
        {"while (1) {}\nfunction f() { continue }", "'continue' has to be in a loop block", 2, 24},
        // Judged once all its digits are read.
        {"local x = 0x100000000;", "too many digits for an Hex number", 1, 21},
    };
    for (const auto& c : cases) {
        compileError.clear();
        EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, c.source, static_cast<SQInteger>(std::strlen(c.source)), "bad", SQTrue)));
        EXPECT_EQ(compileError, c.error) << c.source;
        EXPECT_EQ(compileLine, c.line) << c.source;
        EXPECT_EQ(compileColumn, c.column) << c.source;
        EXPECT_EQ(sq_gettop(v), 0);
    }
}

int releasedCount = 0;
SQInteger countRelease(SQUserPointer, SQInteger)
{
    ++releasedCount;
    return 1;
}

TEST_F(SquirrelApi, ReleaseHooksRunAtTheLastReference)
{
    releasedCount = 0;
    sq_pushroottable(v);
    sq_pushstring(v, "ud", -1);
    SQUserPointer p = sq_newuserdata(v, 16);
    ASSERT_NE(p, nullptr);
    sq_setreleasehook(v, -1, countRelease);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(run("other <- ud\nud = null"));
    EXPECT_EQ(releasedCount, 0);
    ASSERT_TRUE(run("local last = other\nother = null"));
    EXPECT_EQ(releasedCount, 1); // the local was the last reference

}

HSQUIRRELVM hookVm = nullptr;
// Calls the root table's function of that name with the given arguments on
// the machine of the release hooks, leaving its stack as it was.
void callRootFunction(const char* name, std::initializer_list<SQInteger> args)
{
    SQInteger top = sq_gettop(hookVm);
    sq_pushroottable(hookVm);
    sq_pushstring(hookVm, name, -1);
    sq_get(hookVm, -2);
    sq_pushroottable(hookVm);
    for (SQInteger a : args) sq_pushinteger(hookVm, a);
    sq_call(hookVm, static_cast<SQInteger>(args.size()) + 1, SQFalse, SQFalse);
    sq_settop(hookVm, top);
}
// A release hook that runs deeply recursive script code on the machine whose
// instruction released the value, so that its value stack grows and moves.
SQInteger growStackOnRelease(SQUserPointer, SQInteger)
{
    callRootFunction("grow", {3000});
    return 1;
}

TEST_F(SquirrelApi, ReleaseHookMovingTheStackLeavesTheRunningCodeIntact)
{
    // Each line drops the last reference through a different instruction.
    const char* scripts[] = {
        "local u = hooked(), x = 5\nu = x\nprint(x + 1)",
        "local u = hooked(), x = 5\nu = 7\nprint(x + 1)",
        "local u = hooked(), x = 5\nu = x + 2\nprint(x + 1)",
        "local u = hooked(), x = 5\nu = null\nprint(x + 1)",
        "local f = function(a) { return a }\nlocal u = hooked(), x = 5\nu = f(x)\nprint(x + 1)",
        "local u = hooked(), x = 5\nu = getroottable()\nprint(x + 1)",
        // The condition leaves the value in the register the call then uses.
        "local p = print\nif (hooked()) p(6)",
        // Left in a temporary that a call's frame releases as it ends.
        "local p = print\nif ([0, hooked()].len()) p(6)",
        "local p = print\nlocal t = [0, 0]\nif (t[0] = hooked()) p(6)",
        // Kept by a frame a tail call reused: released as it returns, and as
        // the frame's next tail call drops the values kept before.
        "function f(a) { return a + 1 }\nfunction g(x) { local u = hooked(); return f(x) }\nprint(g(5))",
        "function f(a) { return a + 1 }\nfunction h(x) { local y = x; return f(y) }\n"
        "function g(x) { local u = hooked(); return h(x) }\nprint(g(5))",
    };
    for (const char* script : scripts) {
        // A new machine each time, so that the hook's recursion grows its stack.
        sq_close(v);
        v = sq_open(1024);
        sq_setprintfunc(v, capturePrint);
        hookVm = v;
        registerFunction(
            v, "hooked",
            [](HSQUIRRELVM vm) -> SQInteger {
                sq_newuserdata(vm, 4);
                sq_setreleasehook(vm, -1, growStackOnRelease);
                return 1;
            },
            0, nullptr);
        ASSERT_TRUE(run("function grow(n) { local a = n, b = n; return n > 0 ? grow(n - 1) : a + b }"));
        printed.clear();
        ASSERT_TRUE(run(script)) << script;
        EXPECT_EQ(printed, "6") << script;
    }
}

// A host whose userdata and instances run the script function onRelease
// from their release hooks: hooked(delegate) makes a userdata (the delegate
// may be null), hookedInstance(class) an instance of a script class.
class SquirrelReleaseHooks : public SquirrelApi {
protected:
    void SetUp() override
    {
        SquirrelApi::SetUp();
        open();
    }
    // A machine of its own for each script, so that a hook's recursion grows
    // the value stack from its first size.
    void open()
    {
        sq_close(v);
        v = sq_open(1024);
        sq_setprintfunc(v, capturePrint);
        hookVm = v;
        registerFunction(v, "hooked", makeHookedUserData, 2, ".t|o");
        registerFunction(v, "hookedInstance", makeHookedInstance, 2, ".y");
        printed.clear();
    }
    static SQInteger callOnRelease(SQUserPointer, SQInteger)
    {
        callRootFunction("onRelease", {});
        return 1;
    }
    static SQInteger makeHookedUserData(HSQUIRRELVM vm)
    {
        sq_newuserdata(vm, 4);
        if (sq_gettype(vm, 2) == OT_TABLE) {
            sq_push(vm, 2);
            sq_setdelegate(vm, -2);
        }
        sq_setreleasehook(vm, -1, callOnRelease);
        return 1;
    }
    static SQInteger makeHookedInstance(HSQUIRRELVM vm)
    {
        static int payload = 0;
        if (SQ_FAILED(sq_createinstance(vm, 2))) return SQ_ERROR;
        sq_setinstanceup(vm, -1, &payload); // an instance's hook needs a user pointer
        sq_setreleasehook(vm, -1, callOnRelease);
        return 1;
    }
    void expectPrints(const std::string& script, const std::string& expected)
    {
        open();
        EXPECT_TRUE(run(script)) << script << "\n" << lastError();
        EXPECT_EQ(printed, expected) << script;
    }
};

// The bound function's this is the hooked value's last reference: binding
// the environment releases it, and the hook's recursion moves the value stack
// while the call writes the callee's default parameter and outer variables.
TEST_F(SquirrelReleaseHooks, CallOfABoundFunctionWhoseThisGoesWithTheBinding)
{
    const std::string prelude =
        "function grow(n) { local a = n, b = n; return n > 0 ? grow(n - 1) : a + b }\n"
        "function onRelease() { grow(3000); ::released <- \" released\" }\n"
        "::released <- \" kept\"\n"
        "local env = { v = 1 }, n = 2, s = \"!\"\n"
        "::m <- function(x, y = \"?\") : (n, s) { return x + y + v + n + s + ::released }.bindenv(env)\n"
        "::dele <- { m = ::m }\n"
        "class C {}\n"
        "C.m <- ::m\n";
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"print(hooked(::dele).m(\"x\"))", "x?12! released"},
        {"print(hooked(::dele).m(\"x\", \"y\"))", "xy12! released"},
        {"function t() { return hooked(::dele).m(\"x\") }\nprint(t())", "x?12! released"},
        {"print(hookedInstance(C).m(\"x\"))", "x?12! released"},
        {"function t() { return hookedInstance(C).m(\"x\", \"y\") }\nprint(t())", "xy12! released"},
    };
    for (const auto& c : cases) expectPrints(prelude + c.call, c.expected);
}

// A collection run by a hook leaves the dying value, the values waiting
// behind it for their destruction, and whatever they hold, to that
// destruction; lookups in a hook no longer find them.
TEST_F(SquirrelReleaseHooks, HookRunningACollectionOrLookingUpDyingValues)
{
    const char* collect = "function onRelease() { collectgarbage() }\n";
    const struct {
        std::string script;
        const char* expected;
    } cases[] = {
        {std::string(collect) + "local u = hooked(null)\nu = null\nprint(\"done\")", "done"},
        {std::string(collect) + "local d = { k = 1 }\nlocal a = [hooked(d), hooked({ d = d })]\nd = null\na = null\n"
                                "print(\"done\")",
         "done"},
        {std::string(collect) + "class C { f = {} }\nlocal i = hookedInstance(C)\ni = null\nprint(\"done\")", "done"},
        // The hook runs inside a collection, on a cycle it frees.
        {std::string(collect) + "local c = {}\nc.self <- c\nc.u <- hooked({ c = c })\nc = null\n"
                                "print(collectgarbage() > 0)",
         "true"},
        {"function onRelease() { ::seen <- typeof ::w1 + \" \" + typeof ::w2 }\n"
         "local t1 = {}, t2 = {}\n::w1 <- t1.weakref()\n::w2 <- t2.weakref()\n"
         "local a = [t1, hooked(null), t2]\nt1 = null\nt2 = null\na = null\nprint(::seen)",
         "null null"},
        {"function onRelease() { ::keep <- \"zz\" + 7 }\nlocal n = 7\nlocal a = [\"zz\" + n, hooked(null)]\na = null\n"
         "print(::keep + \" \" + (::keep == \"zz7\"))",
         "zz7 true"},
    };
    for (const auto& c : cases) expectPrints(c.script, c.expected);
}

// The key register of a foreach may hold what the loop's body left there, and
// the next step's store releases it: the hook then empties the array, which
// ends the loop, or moves the stack under the generator's step.
TEST_F(SquirrelReleaseHooks, ForeachStepWhoseKeyReleaseRunsAHook)
{
    expectPrints("function onRelease() { ::arr.clear() }\n::arr <- [{ v = 1 }, { v = 2 }, { v = 3 }]\nlocal out = 0\n"
                 "foreach (k, t in ::arr) { out += t.v; k = hooked(null) }\nprint(out)",
                 "1");
    expectPrints("function grow(n) { local a = n, b = n; return n > 0 ? grow(n - 1) : a + b }\n"
                 "function onRelease() { grow(3000) }\nfunction gen() { yield 1; yield 5 }\nlocal out = 0\n"
                 "foreach (k, v in gen()) { out += v; k = hooked(null) }\nprint(out)",
                 "6");
}

TEST_F(SquirrelApi, ClassesInstancesTypeTagsAndUserPointers)
{
    static int tag = 0;
    releasedCount = 0;
    sq_pushroottable(v);
    sq_pushstring(v, "Native", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newclass(v, SQFalse)));
    sq_settypetag(v, -1, &tag);
    sq_pushstring(v, "value", -1);
    sq_pushinteger(v, 3);
    sq_newslot(v, -3, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    static int payload = 99;
    sq_setinstanceup(v, -1, &payload);
    sq_setreleasehook(v, -1, countRelease);
    SQUserPointer up = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, &tag)));
    EXPECT_EQ(up, &payload);
    static int otherTag = 0;
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, &otherTag)));
    sq_push(v, -2);
    sq_push(v, -2);
    EXPECT_TRUE(sq_instanceof(v));
    sq_pop(v, 3);
    EXPECT_EQ(releasedCount, 1);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(run("class Derived extends Native {}\nlocal d = Derived()\nprint(d.value)"));
    EXPECT_EQ(printed, "3");
}

// The first instance locks a class for the native interface as for scripts:
// sq_newslot then neither adds nor replaces a member, nor a metamethod.
TEST_F(SquirrelApi, NewSlotOnAClassFailsOnceItHasAnInstance)
{
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newclass(v, SQFalse)));
    const SQInteger cls = sq_gettop(v);
    sq_pushstring(v, "x", -1);
    sq_pushinteger(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, cls, SQFalse)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, cls)));
    sq_pop(v, 1);
    for (const char* key : {"x", "y", "_add"}) {
        SCOPED_TRACE(key);
        sq_pushstring(v, key, -1);
        sq_pushinteger(v, 7);
        EXPECT_TRUE(SQ_FAILED(sq_newslot(v, cls, SQFalse)));
        EXPECT_EQ(lastError(), "trying to modify a class that has already been instantiated");
        sq_settop(v, cls);
    }
    sq_pushstring(v, "x", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, cls)));
    SQInteger x = 0;
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(x, 1);
    sq_pop(v, 2);
}

TEST_F(SquirrelApi, StrongReferencesKeepValuesAlive)
{
    HSQOBJECT obj;
    sq_resetobject(&obj);
    sq_newtable(v);
    sq_getstackobj(v, -1, &obj);
    sq_addref(v, &obj);
    sq_weakref(v, -1);
    sq_pop(v, 2);
    sq_pushobject(v, obj);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_pop(v, 1);
    EXPECT_TRUE(sq_release(v, &obj));
    EXPECT_EQ(obj._type, OT_NULL);
}

TEST_F(SquirrelApi, StackInfosAndLocalsFromNative)
{
    static std::string seen;
    registerFunction(
        v, "inspect",
        [](HSQUIRRELVM vm) -> SQInteger {
            SQStackInfos si;
            sq_stackinfos(vm, 1, &si);
            seen = std::string(si.funcname) + "@" + std::to_string(si.line) + ":";
            for (SQUnsignedInteger n = 0;; ++n) {
                const SQChar* name = sq_getlocal(vm, 1, n);
                if (!name) break;
                seen += std::string(" ") + name;
                sq_pop(vm, 1);
            }
            return 0;
        },
        0, nullptr);
    ASSERT_TRUE(run("function f(a) {\n local b = 2\n inspect()\n}\nf(1)"));
    EXPECT_EQ(seen, "f@3: b a this");
}

TEST_F(SquirrelApi, GarbageCollectorFreesCycles)
{
    releasedCount = 0;
    sq_pushroottable(v);
    sq_pushstring(v, "ud", -1);
    sq_newuserdata(v, 4);
    sq_setreleasehook(v, -1, countRelease);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    ASSERT_TRUE(run("local a = {}, b = {}\na.b <- b\nb.a <- a\na.ud <- ud\ndelete getroottable().ud"));
    EXPECT_EQ(releasedCount, 0);
    EXPECT_GE(sq_collectgarbage(v), 2);
    EXPECT_EQ(releasedCount, 1);
}

TEST_F(SquirrelApi, HostileScriptsEndWithErrors)
{
    EXPECT_FALSE(run("function f(n) { return f(n + 1) + 1 }\nf(0)"));
    EXPECT_FALSE(run("local t = { _get = null }\nfunction g() { local d = delegate { _get = function(k) { return this[k] } } : {}; return d.x }\ng()"));
    EXPECT_FALSE(run("local a = array(0x7fffffff)"));
    EXPECT_FALSE(run("local x = -2147483647 - 1\nlocal y = x % 0"));
    EXPECT_TRUE(run("local x = (-2147483647 - 1) / -1\nprint(x)"));
    EXPECT_FALSE(run("class A { function _add(o) { throw \"in metamethod\" } }\nlocal r = A() + 1"));
    EXPECT_EQ(lastError(), "in metamethod");
}

std::string hookEvents;

// Debug hook: records "event function line" per call.
SQInteger recordHookEvent(HSQUIRRELVM v)
{
    SQInteger event = 0, line = 0;
    const SQChar* source = "?";
    const SQChar* name = "?";
    sq_getinteger(v, 2, &event);
    sq_getstring(v, 3, &source);
    sq_getinteger(v, 4, &line);
    sq_getstring(v, 5, &name);
    hookEvents += std::string(1, static_cast<char>(event)) + " " + name + " " + std::to_string(line) + "\n";
    return 0;
}

TEST_F(SquirrelApi, DebugHookSeesCallsReturnsAndLinesWithDebugInfo)
{
    const std::string script = "function f(a) {\n  local b = a + 1\n  return b\n}\nf(1)\n";
    sq_newclosure(v, recordHookEvent, 0);
    sq_setdebughook(v);
    // Without debug info only calls and returns are reported.
    hookEvents.clear();
    ASSERT_TRUE(run(script));
    EXPECT_EQ(hookEvents, "c main 1\nc f 2\nr f 3\nr main 5\n");
    sq_enabledebuginfo(v, SQTrue);
    hookEvents.clear();
    ASSERT_TRUE(run(script));
    EXPECT_EQ(hookEvents, "c main 1\nl main 1\nl main 5\nc f 2\nl f 2\nl f 3\nr f 3\nr main 5\n");
    // The hook's own work is not reported, and removing it stops the events.
    sq_pushnull(v);
    sq_setdebughook(v);
    hookEvents.clear();
    ASSERT_TRUE(run(script));
    EXPECT_EQ(hookEvents, "");
}

TEST_F(SquirrelApi, DebugHookWrittenInScriptRunsWithoutReportingItself)
{
    sq_enabledebuginfo(v, SQTrue);
    ASSERT_TRUE(run("events <- []\n"
                    "setdebughook(function(type, source, line, name) { ::events.append(type.tochar() + line) })\n"
                    "function g() { return 1 }\n"
                    "g()\n"
                    "setdebughook(null)\n"
                    "local s = \"\"\n"
                    "foreach (e in events) s += e + \" \"\n"
                    "print(s)"));
    EXPECT_EQ(printed, "l3 l4 c3 l3 r3 l5 ");
}

TEST_F(SquirrelApi, WakeupCanThrowIntoTheSuspendedThread)
{
    ASSERT_TRUE(run("function body() {\n"
                    "  try { ::suspend(\"waiting\"); print(\"not thrown\") }\n"
                    "  catch (e) { print(\"caught \" + e) }\n"
                    "  ::suspend(\"again\")\n"
                    "  return \"done\"\n"
                    "}"));
    HSQUIRRELVM t = sq_newthread(v, 1024);
    sq_pushroottable(t);
    sq_pushstring(t, "body", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(t, -2)));
    sq_pushroottable(t);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_callsuspendable(t, 1, SQTrue, SQFalse)));
    ASSERT_EQ(sq_getvmstate(t), SQ_VMSTATE_SUSPENDED);
    sq_throwerror(t, "stop");
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(t, SQFalse, SQTrue, SQFalse, SQTrue)));
    EXPECT_EQ(printed, "caught stop");
    EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_SUSPENDED);
    const SQChar* yielded = "";
    sq_getstring(t, -1, &yielded);
    EXPECT_STREQ(yielded, "again");
    sq_pop(t, 1);
    // Uncaught, the error ends the thread's run and is reported.
    sq_throwerror(t, "fatal");
    EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(t, SQFalse, SQFalse, SQFalse, SQTrue)));
    EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_IDLE);
    sq_getlasterror(t);
    const SQChar* err = "";
    sq_getstring(t, -1, &err);
    EXPECT_STREQ(err, "fatal");
    sq_pop(v, 1);
}

} // namespace

namespace {

const char* const kSerialisedScript =
    "local k = 3\n"
    "function add(a, ...) { return a + (vargc > 0 ? vargv[0] : 10) }\n"
    "class Point { x = 0; y = 0.5; constructor(px) { x = px } function len() { return x * 2 } }\n"
    "function gen(n) { for (local i = 0; i < n; i++) yield i }\n"
    "local f = function(v):(k) { return v * k }\n"
    "local s = \"\"\n"
    "foreach (v in gen(3)) s += v\n"
    "try { throw \"boom\" } catch (e) { s += \" \" + e }\n"
    "print(add(1) + \" \" + add(1, 2) + \" \" + Point(4).len() + \" \" + Point(1).y + \" \" + f(5) + \" \" + s\n"
    "  + \" \" + (true && null == null) + \" \" + 0x7fffffff)\n"
    "return \"result\"\n";

class SquirrelBytecode : public SquirrelApi {
protected:
    // Compiles the script and writes its closure; the closure stays pushed.
    std::string compileAndWrite(const std::string& source)
    {
        EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, source.c_str(), static_cast<SQInteger>(source.size()), "saved.nut", SQFalse)));
        ByteStream out;
        EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, writeBytes, &out)));
        return out.bytes;
    }
    bool readBack(const std::string& bytes)
    {
        ByteStream in{bytes, 0};
        return SQ_SUCCEEDED(sq_readclosure(v, readBytes, &in));
    }
    // Calls the closure on top of the stack; leaves the stack as before.
    bool callTop(std::string* result = nullptr)
    {
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse));
        if (ok) {
            const SQChar* s = "";
            if (result && SQ_SUCCEEDED(sq_getstring(v, -1, &s))) *result = s;
            sq_pop(v, 1);
        }
        sq_pop(v, 1);
        return ok;
    }
};

TEST_F(SquirrelBytecode, ClosuresWrittenAndReadBackRunTheSame)
{
    std::string bytes = compileAndWrite(kSerialisedScript);
    std::string direct;
    ASSERT_TRUE(callTop(&direct));
    std::string printedDirect = printed;
    EXPECT_EQ(printedDirect, "11 3 8 0.5 15 012 boom true 2147483647");
    printed.clear();
    ASSERT_TRUE(readBack(bytes));
    std::string loaded;
    ASSERT_TRUE(callTop(&loaded));
    EXPECT_EQ(printed, printedDirect);
    EXPECT_EQ(loaded, "result");
    // Errors in loaded code name the original source and line.
    bytes = compileAndWrite("local a = 1\nlocal b = a.nothing\n");
    sq_pop(v, 1);
    ASSERT_TRUE(readBack(bytes));
    EXPECT_FALSE(callTop());
    EXPECT_EQ(lastError(), "the index 'nothing' does not exist");
}

TEST_F(SquirrelBytecode, RunningAClosureLeavesItsWrittenFormAlone)
{
    const std::string before = compileAndWrite(kSerialisedScript);
    sq_push(v, -1);
    ASSERT_TRUE(callTop());
    ByteStream after;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, writeBytes, &after)));
    EXPECT_EQ(after.bytes, before);
    sq_pop(v, 1);
}

TEST_F(SquirrelBytecode, ClosuresWithFreeVariablesAndNativesAreRefused)
{
    ASSERT_TRUE(run("captured <- function() { local x = 1; return function():(x) { return x } }()"));
    sq_pushroottable(v);
    sq_pushstring(v, "captured", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    ByteStream out;
    EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, writeBytes, &out)));
    EXPECT_EQ(lastError(), "cannot serialize a closure with free variables");
    sq_pop(v, 1);
    sq_pushstring(v, "print", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, writeBytes, &out)));
    sq_pop(v, 2);
}

TEST_F(SquirrelBytecode, DefaultParameterValuesTravelWithTheClosure)
{
    // A compiled script makes its functions' default values when it runs.
    std::string bytes = compileAndWrite("function f(a, b = 10) { return a + b }\nreturn f(1) + \" \" + f(1, 2)");
    sq_pop(v, 1);
    ASSERT_TRUE(readBack(bytes));
    std::string result;
    ASSERT_TRUE(callTop(&result));
    EXPECT_EQ(result, "11 3");
    // A closure made with default values carries them.
    ASSERT_TRUE(run("made <- function(a = 5, b = \"x\") { return a + b }\nlisted <- function(a = []) {}"));
    sq_pushroottable(v);
    sq_pushstring(v, "made", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    ByteStream out;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, writeBytes, &out)));
    sq_pop(v, 2);
    ASSERT_TRUE(readBack(out.bytes));
    ASSERT_TRUE(callTop(&result));
    EXPECT_EQ(result, "5x");
    // The stream must hold one value for each default of the function: the
    // count comes just before the two values (5 bytes, then 6).
    const SQInteger top = sq_gettop(v);
    const size_t countAt = out.bytes.size() - 4 - 5 - 6;
    for (char count : {0, 1, 3}) {
        std::string damaged = out.bytes;
        damaged[countAt] = count;
        EXPECT_FALSE(readBack(damaged)) << int(count);
        EXPECT_EQ(lastError(), "invalid closure stream: bad default parameter values");
        EXPECT_EQ(sq_gettop(v), top);
    }
    // Only values a stream can hold are written.
    sq_pushroottable(v);
    sq_pushstring(v, "listed", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    ByteStream refused;
    EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, writeBytes, &refused)));
    EXPECT_EQ(lastError(), "cannot serialize a default parameter value of type array");
    sq_pop(v, 2);
}

TEST_F(SquirrelBytecode, DamagedStreamsEndInErrors)
{
    std::string bytes = compileAndWrite(kSerialisedScript);
    sq_pop(v, 1);
    SQInteger top = sq_gettop(v);
    // Every truncation fails cleanly.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_FALSE(readBack(bytes.substr(0, n))) << n;
        EXPECT_EQ(sq_gettop(v), top);
    }
    EXPECT_FALSE(readBack("SQVM"));
    std::string otherVersion = bytes;
    otherVersion[4] = 99;
    EXPECT_FALSE(readBack(otherVersion));
    EXPECT_EQ(lastError(), "unsupported closure stream version");
    // Flipped bytes either fail to read or give a function that passed every check.
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = bytes;
        for (int flips = 0; flips < 3; ++flips) {
            seed = seed * 1103515245u + 12345u;
            size_t at = 9 + (seed >> 8) % (damaged.size() - 9);
            seed = seed * 1103515245u + 12345u;
            damaged[at] = static_cast<char>(seed >> 16);
        }
        if (readBack(damaged)) sq_pop(v, 1);
        EXPECT_EQ(sq_gettop(v), top);
    }
}

} // namespace

namespace {

TEST_F(SquirrelApi, NestedThreadsGeneratorsAndCallsStopAtTheNativeStackGuard)
{
    // Every thread, generator and native call runs on the one native stack:
    // the guard must count them all, whichever thread they run in.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"function f() { newthread(f).call() }\nf()", "Native stack overflow"},
        {"function f() { local t = newthread(function() { f() }); t.call() }\nf()", "Native stack overflow"},
        {"function h() { h.call(this) }\nh()", "Native stack overflow"},
        {"function k() { newthread(function() { foreach (x in (function() { yield k() })()) {} }).call() }\nk()",
         "Native stack overflow"},
        // resume runs the generator as a frame of the same loop: the frame limit.
        {"function g() { yield resume g() }\nresume g()", "stack overflow"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(run(c.script)) << c.script;
        EXPECT_EQ(lastError(), c.error) << c.script;
    }
    // The machine stays usable afterwards.
    EXPECT_TRUE(run("function f(n) { return n == 0 ? 0 : newthread(f).call(n - 1) + 1 }\nprint(f(20))"));
    EXPECT_EQ(printed, "20");
}

// Source of count one-line functions fN() { return N } and a call of the last.
std::string manyFunctions(int count)
{
    std::string source;
    for (int n = 0; n < count; ++n) source += "function f" + std::to_string(n) + "() { return " + std::to_string(n) + " }\n";
    return source + "print(f" + std::to_string(count - 1) + "() + \" \" + f4463() + \" \" + f0())\n";
}

TEST_F(SquirrelApi, SeventyThousandFunctionsInOneFunctionKeepTheirOwnIndexes)
{
    ASSERT_TRUE(run(manyFunctions(70000))) << lastError();
    EXPECT_EQ(printed, "69999 4463 0");
}

TEST_F(SquirrelApi, SeventyThousandMemberNamesInOneFunctionKeepTheirOwnLiterals)
{
    // t.kN = N uses the literal of kN as its key; past 65535 literals it
    // must not wrap around to another key.
    std::string source = "local t = {}\n";
    for (int n = 0; n < 70000; ++n) source += "t.k" + std::to_string(n) + " <- null\n";
    for (int n = 0; n < 70000; ++n) source += "t.k" + std::to_string(n) + " = " + std::to_string(n) + "\n";
    source += "print(t.k69999 + \" \" + t.k4463 + \" \" + t.len())\n";
    ASSERT_TRUE(run(source)) << lastError();
    EXPECT_EQ(printed, "69999 4463 70000");
}

TEST_F(SquirrelApi, FloatsOutsideTheIntegerRangeConvertToTheNearestInteger)
{
    const struct {
        SQFloat value;
        SQInteger expected;
    } cases[] = {
        {3.0e9f, INT32_MAX}, {1.0e23f, INT32_MAX}, {-3.0e9f, INT32_MIN}, {-1.0e23f, INT32_MIN},
        {-7.9f, -7},         {2147483520.0f, 2147483520},              {std::nanf(""), INT32_MIN},
    };
    for (const auto& c : cases) {
        sq_pushfloat(v, c.value);
        SQInteger i = 0;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &i)));
        EXPECT_EQ(i, c.expected) << c.value;
        HSQOBJECT o;
        sq_getstackobj(v, -1, &o);
        EXPECT_EQ(sq_objtointeger(&o), c.expected) << c.value;
        sq_pop(v, 1);
    }
}

TEST_F(SquirrelApi, ArraysStopGrowingAtTheSizeLimit)
{
    // 1 << 24 elements: the limit itself is allowed, one more is refused by
    // every way an array grows.
    ASSERT_TRUE(run("big <- array(16777216)"));
    const char* growths[] = {"big.append(1)", "big.push(1)", "big.insert(0, 1)", "big.extend([1])",
                             "big.resize(16777217)"};
    for (const char* growth : growths) {
        EXPECT_FALSE(run(growth)) << growth;
        EXPECT_EQ(lastError(), "array too big") << growth;
    }
    sq_pushroottable(v);
    sq_pushstring(v, "big", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushinteger(v, 1);
    EXPECT_TRUE(SQ_FAILED(sq_arrayappend(v, -2)));
    EXPECT_TRUE(SQ_FAILED(sq_arrayinsert(v, -2, 0)));
    sq_pop(v, 1);
    EXPECT_EQ(sq_getsize(v, -1), 16777216);
    sq_pop(v, 2);
    EXPECT_TRUE(run("big.pop(); big.append(2); print(big.len() + \" \" + big.top()); big = null"));
    EXPECT_EQ(printed, "16777216 2");
}

} // namespace
