// Checks of loaded bytecode: instructions that would reach outside their
// function are refused before anything runs.
#include "SqBytecode.h"
#include "SqVM.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each test opens a fresh machine in SetUp. The prototype of the last compile is held in proto, so
// the raw pointer that compile returns stays valid until the next compile or TearDown.
class SquirrelBytecodeChecks : public ::testing::Test {
protected:
    void SetUp() override { v = sq_open(1024); }
    void TearDown() override
    {
        // The prototype reference is dropped before sq_close, so it is released while the machine
        // that created it is still open.
        proto = SQObjectPtr();
        sq_close(v);
    }
    // Compiles source and keeps the prototype of its main function (null
    // when the source does not compile).
    SQFunctionProto* compile(const std::string& source)
    {
        if (SQ_FAILED(sq_compilebuffer(v, source.c_str(), static_cast<SQInteger>(source.size()), "t", SQFalse)))
            return nullptr;
        // The compiled main closure is at the stack top. It is copied out and popped, and only its
        // prototype is kept, as an OT_FUNCPROTO reference.
        SQObjectPtr closure = v->at(-1);
        sq_pop(v, 1);
        proto = SQObjectPtr(OT_FUNCPROTO, closure._unVal.pClosure->proto);
        return proto._unVal.pFunctionProto;
    }
    // Returns the first instruction with that opcode. When there is none it records a test failure
    // and falls back to the first instruction, so a damage lambda still has something to edit.
    SQInstruction& first(SQFunctionProto& p, uint8_t op)
    {
        for (SQInstruction& i : p.code) {
            if (i.op == op) return i;
        }
        ADD_FAILURE() << "no instruction " << int(op);
        return p.code.front();
    }
    HSQUIRRELVM v = nullptr;
    SQObjectPtr proto;
};

// Code straight from the compiler must pass unchanged. The scripts cover literals, classes with
// attributes, generators, exceptions, free variables, default parameters and foreach.
TEST_F(SquirrelBytecodeChecks, CompiledCodePassesEveryCheck)
{
    const char* scripts[] = {
        "local a = [1, 2.5, \"s\", null, true]; local t = { x = 1, [2] = 3 }\nforeach (k, v in t) a.append(v)",
        "class A { x = 1; static s = 2; </ tag = 1 /> function f(p, q) { return p + q + x } }\nA().f(1, 3)",
        "function g(...) { yield vargc; return vargv[0] }\nlocal gen = g(1, 2); resume gen",
        "try { throw 1 } catch (e) { delete getroottable().nothing }\nlocal i = 0; while (i < 3) { i++; if (i == 2) continue }",
        "local k = 1; local f = function(a):(k) { return a * k + 2 << 1 >>> 1 }\nf(2); ::x <- 1; ::x += 1",
        "local k = 1; local f = function(a, b = k + 1, c = [k]):(k) { return a + b }\nf(2)",
        "local a = [1, 2]; foreach (i, v in a) { a = [3] }\nforeach (v in a.slice(0)) {}",
    };
    for (const char* s : scripts) {
        SQFunctionProto* compiled = compile(s);
        ASSERT_NE(compiled, nullptr) << s;
        SQFunctionProto& p = *compiled;
        // why receives the validator's reason when it refuses, and is printed with the failing
        // script.
        std::string why;
        EXPECT_TRUE(sqValidateCode(p, why)) << s << ": " << why;
        // Only the functions declared directly in the main function are checked, one level deep.
        for (const SQObjectPtr& f : p.functions) EXPECT_TRUE(sqValidateCode(*f._unVal.pFunctionProto, why)) << why;
    }
}

// Each case compiles its source and checks that the undamaged prototype passes. It then applies
// one edit and expects a refusal, so every refusal comes from the edit and not from the source.
TEST_F(SquirrelBytecodeChecks, InstructionsOutsideTheirFunctionAreRefused)
{
    using Damage = std::function<void(SQFunctionProto&)>;
    // Each case pairs a source with a lambda that changes one field of the compiled prototype, or
    // of a nested one, in place.
    const struct {
        const char* source;
        Damage damage;
    } cases[] = {
        {"local a = 1; local b = a + a", [this](SQFunctionProto& p) { first(p, OP_ADD).c = 200; }},
        {"local a = 1; local b = a", [this](SQFunctionProto& p) { first(p, OP_MOVE).b = 0xfff0; }},
        {"local a = \"s\"", [this](SQFunctionProto& p) { first(p, OP_LOAD).c = 99; }},
        {"local a = \"s\"", [this](SQFunctionProto& p) { first(p, OP_LOAD).c = -1; }},
        {"print(1)", [this](SQFunctionProto& p) { p.literals[static_cast<size_t>(first(p, OP_GETK).c)] = SQObjectPtr(SQInteger(5)); }},
        {"local i = 0; while (i < 3) i++", [this](SQFunctionProto& p) { first(p, OP_JGEK).c = 1000; }},
        {"local i = 0; while (i < 3) i++", [this](SQFunctionProto& p) { first(p, OP_JLTK).c = -50; }},
        {"local x; local y", [this](SQFunctionProto& p) { first(p, OP_LOADNULLS).c = 300; }},
        {"local t = {}\nt.f(1)", [this](SQFunctionProto& p) { first(p, OP_CALL).b = 250; }},
        {"local t = {}\nt.f(1)", [this](SQFunctionProto& p) { first(p, OP_CALL).c = 249; }},
        {"print(1)", [this](SQFunctionProto& p) { first(p, OP_THISCALL).b = 250; }},
        {"print(1)", [this](SQFunctionProto& p) { first(p, OP_THISCALL).b = 2 | 249 << 8; }},
        {"print(1)", [this](SQFunctionProto& p) { first(p, OP_THISCALL).b = 0; }},
        {"print(1)", [this](SQFunctionProto& p) { first(p, OP_THISCALL).c = 249; }},
        {"local f = function() {}", [this](SQFunctionProto& p) { first(p, OP_CLOSURE).c = 3; }},
        {"local f = function() {}", [this](SQFunctionProto& p) { first(p, OP_CLOSURE).b = 250; }},
        {"local t = {}", [this](SQFunctionProto& p) { first(p, OP_NEWTABLE).c = 0x7fffffff; }},
        {"local a = [1]", [this](SQFunctionProto& p) { first(p, OP_NEWARRAY).c = -4; }},
        {"try { } catch (e) { }", [this](SQFunctionProto& p) { first(p, OP_PUSHTRAP).c = 77; }},
        {"foreach (v in [1]) {}", [this](SQFunctionProto& p) { first(p, OP_FOREACH).a = static_cast<uint8_t>(p.stackSize - 2); }},
        {"local a = [1]; foreach (v in a) {}", [this](SQFunctionProto& p) { first(p, OP_FOREACH).b = static_cast<uint16_t>(p.stackSize); }},
        {"local f = function(a = 1) {}", [](SQFunctionProto& p) { p.functions[0]._unVal.pFunctionProto->nDefaults = 250; }},
        {"local a = 1", [](SQFunctionProto& p) { p.code.back().op = OP_LOADINT; }},
        {"local a = 1", [](SQFunctionProto& p) { p.code.front().op = 0xee; }},
        {"local a = 1", [](SQFunctionProto& p) { p.code.clear(); }},
        {"class A { x = 1 }", [this](SQFunctionProto& p) { first(p, OP_NEWMEMBER).c = 0x20000 | 0xffff; }},
        // Registers the machine writes while it still reads another.
        {"foreach (v in [1]) {}", [this](SQFunctionProto& p) { first(p, OP_FOREACH).b = first(p, OP_FOREACH).a + 2; }},
        {"foreach (v in [1]) {}", [this](SQFunctionProto& p) { first(p, OP_FOREACH).b = first(p, OP_FOREACH).a + 1; }},
        {"print(1)", [this](SQFunctionProto& p) {
             // The b operand is built with 2 in its low byte and i.a + 1 in the byte above. For
             // example, a = 3 gives b = 2 | 4 << 8 = 0x402.
             SQInstruction& i = first(p, OP_THISCALL);
             i.b = static_cast<uint16_t>(2 | (i.a + 1) << 8);
         }},
        // Operand forms: flags, literal kinds and unused fields.
        {"local a = 1; local b = a", [this](SQFunctionProto& p) { first(p, OP_MOVE).c = 2; }},
        {"local a = true", [this](SQFunctionProto& p) { first(p, OP_LOADBOOL).c = 2; }},
        {"local s = \"x\"; local a = 1; local b = a * 3",
         [this](SQFunctionProto& p) { first(p, OP_MULK).c = first(p, OP_LOAD).c; }},
        {"local a = 1", [](SQFunctionProto& p) { p.code.back().c = 1; }},
        {"local a = 1", [](SQFunctionProto& p) { p.code.back().b = 2; }},
    };
    for (const auto& c : cases) {
        SQFunctionProto* compiled = compile(c.source);
        ASSERT_NE(compiled, nullptr) << c.source;
        SQFunctionProto& p = *compiled;
        std::string why;
        // ASSERT rather than EXPECT: if the source already fails, the refusal after damage would
        // prove nothing, so the test stops.
        ASSERT_TRUE(sqValidateCode(p, why)) << c.source << ": " << why;
        // The damage is applied to the kept prototype itself. The next compile replaces proto, so
        // each case starts from freshly compiled code.
        c.damage(p);
        EXPECT_FALSE(sqValidateCode(p, why)) << c.source;
    }
}

} // namespace
