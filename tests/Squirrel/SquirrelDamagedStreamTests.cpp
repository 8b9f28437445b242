// Damaged compiled scripts: every stream is refused with the loader's error,
// or loads and runs (in a thread, woken while it suspends) without touching
// memory it does not own, which the sanitizer build checks. The damaged
// streams run in a child process, so that one the damage made loop forever
// is cut short by a timer and counts as run.
#include "ByteStream.h"
#include "SqClosure.h"
#include "SqFunctionProto.h"
#include "SqVM.h"
#include "SquirrelTestScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Whether the address sanitizer is reporting an error (when it is linked in).
extern "C" int __asan_report_present() __attribute__((weak));

namespace {

// Scripts that each return a function value: its stream is what is damaged.
const char* const kShapes[] = {
    // a generator stepped by foreach
    "return function() { local g = function() { yield 1; yield 2; }; local r = 0; foreach (v in g()) r += v; return r; }",
    // a function that suspends the thread it runs in, and a thread of its own
    "return function(x = 2) { local v = suspend(x); local th = newthread(function(a) { return suspend(a) + 1; });\n"
    "  local r = th.call(v); local t2 = newthread(function(a) { return suspend(a); }); t2.call(1); t2.wakeup(2);\n"
    "  return r + th.wakeup(5) + suspend(r); }",
    // a class with a base, a constructor, a static and attributes
    "return function() { class A { x = 1; static s = 2; </ tag = 1 /> y = 3; constructor(v) { x = v; }\n"
    "  function get() { return x + s; } }\n"
    "  class B extends A { function get() { return A.get() * 2; } }\n"
    "  local b = B(3); return b.get() + (b instanceof A ? 1 : 0) + A.s; }",
    // free variables, and loops over arrays and tables
    "return function() { local k = 3, t = { a = 1, b = 2 }; local f = function(a):(k, t) { return a * k + t.a; };\n"
    "  local s = 0; for (local i = 0; i < 4; i++) s += f(i); foreach (key, v in t) s += v;\n"
    "  foreach (i, v in [5, 6]) s -= i * v; return s; }",
    // try, throw and catch, and an error raised by the machine
    "return function() { local s = \"\"; try { throw \"x\"; } catch (e) { s += e; }\n"
    "  try { local a = [1]; a[5]; } catch (e) { s += typeof e; } try { try { throw 1; } catch (e) { throw e + 1; } } catch (e) { s += e; }\n"
    "  return s; }",
    // switch with fall-through and default
    "return function(n = 2) { local r = 0; switch (n) { case 1: r = 10; break; case 2: r = 20; case 3: r += 5; break;\n"
    "  default: r = -1; } switch (\"b\") { case \"a\": r++; default: r--; } return r; }",
    // default parameter values and var args
    "return function() { local f = function(a, b = 5, c = \"c\") { return a + b + c; };\n"
    "  local g = function(a, ...) { local s = a; for (local i = 0; i < vargc; i++) s += vargv[i]; return s; };\n"
    "  return f(1) + f(1, 2) + g(1) + g(1, 2, 3, 4); }",
    // a tail call, recursive through the root table
    "return function() { ::tc <- function(n, acc) { if (n == 0) return acc; return tc(n - 1, acc + n); };\n"
    "  local t = { m = function(x) { return x + 1; } }; return tc(8, 0) + t.m(1); }",
    // a delegate, its parent, clone and delete
    "return function() { local base = { get = function() { return this.v * 2; } }; local t = delegate base : { v = 4 };\n"
    "  local c = clone t; c.v = 5; delete c.v; c.w <- 1; return t.get() + (t.parent == base ? 1 : 0) + c.w; }",
};

// Writes the function value the script returns.
std::string streamOf(HSQUIRRELVM v, const char* script, const char* sourceName)
{
    ByteStream out;
    SQInteger top = sq_gettop(v);
    const SQInteger length = static_cast<SQInteger>(std::strlen(script));
    if (SQ_SUCCEEDED(sq_compilebuffer(v, script, length, sourceName, SQTrue))) {
        sq_pushroottable(v);
        if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue))) sq_writeclosure(v, writeBytes, &out);
    }
    sq_settop(v, top);
    return out.bytes;
}

void printNothing(HSQUIRRELVM, const SQChar*, ...) {}

HSQUIRRELVM openMachine()
{
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, printNothing);
    return v;
}

// How a damaged stream went.
enum class Outcome { Refused, UnclearRefusal, Ran, RanIntoAnError };

// Loads streams into one machine and calls the functions that load in a
// thread, waking it a few times while it suspends. A thread left idle runs
// the next function too; what a damaged script leaves in the root table is
// one more thing for the next to meet.
class StreamRunner {
public:
    StreamRunner() : machine_(openMachine()) {}
    ~StreamRunner() { sq_close(machine_); }
    StreamRunner(const StreamRunner&) = delete;
    StreamRunner& operator=(const StreamRunner&) = delete;

    Outcome loadAndRun(const std::string& bytes)
    {
        ByteStream in{bytes, 0};
        if (SQ_FAILED(sq_readclosure(machine_, readBytes, &in))) {
            const std::string text = sqTestLastError(machine_);
            const bool clear = text.find("closure stream") != std::string::npos || text == "out of memory";
            return clear ? Outcome::Refused : Outcome::UnclearRefusal;
        }
        if (!thread_) {
            thread_ = sq_newthread(machine_, 256);
            sq_getstackobj(machine_, -1, &threadHandle_);
            sq_addref(machine_, &threadHandle_);
            sq_pop(machine_, 1);
        }
        const SQInteger top = sq_gettop(thread_);
        sq_move(thread_, machine_, -1);
        sq_pop(machine_, 1);
        sq_pushroottable(thread_);
        bool ok = SQ_SUCCEEDED(sq_callsuspendable(thread_, 1, SQTrue, SQFalse));
        for (int n = 0; ok && n < 4 && sq_getvmstate(thread_) == SQ_VMSTATE_SUSPENDED; ++n) {
            sq_pushinteger(thread_, n + 7);
            ok = SQ_SUCCEEDED(sq_wakeupvm(thread_, SQTrue, SQTrue, SQFalse, SQFalse));
        }
        const bool idle = sq_getvmstate(thread_) == SQ_VMSTATE_IDLE;
        if (idle) sq_settop(thread_, top);
        else {
            sq_release(machine_, &threadHandle_);
            thread_ = nullptr;
        }
        if (++runs_ % 16 == 0) sq_collectgarbage(machine_);
        return ok && idle ? Outcome::Ran : Outcome::RanIntoAnError;
    }

private:
    HSQUIRRELVM machine_;
    HSQUIRRELVM thread_ = nullptr;
    HSQOBJECT threadHandle_{};
    int runs_ = 0;
};

struct Damaged {
    std::string bytes;
    std::string what;
};

// Bytes of a stream changed: width bytes at `at` set to value (little
// endian), or with width 0 the stream cut at `at`.
struct Edit {
    size_t shape;
    size_t at;
    uint32_t value;
    size_t width;
};

// A child's exit status when the timer cut a stream short.
constexpr int kCutShort = 86;

// The timer's signal in a child: the stream ran too long, unless the
// sanitizer is writing its report of a fault, which must end as it ends.
void cutShort(int)
{
    if (__asan_report_present && __asan_report_present()) return;
    _exit(kCutShort);
}

// What the child tells the parent: the stream it is running, and a stream
// refused without the loader's error.
struct ChildReport {
    int current;
    int unclear;
};

class SquirrelDamagedStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        v = openMachine();
        // Debug info on, so that LINE instructions are in the streams too.
        sq_enabledebuginfo(v, SQTrue);
        for (const char* shape : kShapes) {
            streams.push_back(streamOf(v, shape, "shape"));
            ASSERT_FALSE(streams.back().empty()) << shape;
        }
    }
    void TearDown() override { sq_close(v); }

    // Of more damaged streams than a test has the time for, a fixed sample.
    template <typename T>
    static std::vector<T> sampled(std::vector<T> all)
    {
        std::shuffle(all.begin(), all.end(), std::mt19937(72));
        all.resize(std::min(all.size(), kMostStreams));
        return all;
    }

    std::vector<Damaged> applied(const std::vector<Edit>& edits) const
    {
        std::vector<Damaged> damaged;
        for (const Edit& e : edits) {
            std::string bytes = streams[e.shape];
            std::string what;
            if (e.width == 0) {
                bytes.resize(e.at);
                what = "cut at " + std::to_string(e.at);
            } else {
                for (size_t k = 0; k < e.width; ++k) bytes[e.at + k] = static_cast<char>(e.value >> (8 * k));
                what = std::to_string(e.width) + " bytes at " + std::to_string(e.at) + " = " + std::to_string(e.value);
            }
            damaged.push_back({bytes, describe(e.shape, what)});
        }
        return damaged;
    }

    // Runs the streams in child processes; a stream running longer than the
    // timer allows ends its child, and the next child goes on after it.
    void runAll(const std::vector<Damaged>& damaged)
    {
        void* shared = mmap(nullptr, sizeof(ChildReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        auto* report = static_cast<ChildReport*>(shared);
        int next = 0;
        int cutShort = 0;
        while (next < static_cast<int>(damaged.size())) {
            report->current = next;
            report->unclear = -1;
            std::fflush(nullptr);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) runInChild(damaged, next, report);
            int status = 0;
            waitpid(child, &status, 0);
            const Damaged& at = damaged[static_cast<size_t>(report->current)];
            if (WIFEXITED(status) && WEXITSTATUS(status) == kCutShort) {
                ++cutShort;
                next = report->current + 1;
                continue;
            }
            if (report->unclear >= 0) {
                ADD_FAILURE() << "refused without the loader's error: " << damaged[size_t(report->unclear)].what;
                next = report->unclear + 1;
                continue;
            }
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the machine failed on " << at.what;
            break;
        }
        munmap(shared, sizeof(ChildReport));
        // Loops the damage made endless are rare; many would mean the
        // timer cuts short streams that merely run slowly.
        EXPECT_LT(cutShort, static_cast<int>(damaged.size()) / 20 + 5);
    }

    [[noreturn]] static void runInChild(const std::vector<Damaged>& damaged, int first, ChildReport* report)
    {
        std::signal(SIGALRM, cutShort);
        StreamRunner runner;
        for (size_t i = static_cast<size_t>(first); i < damaged.size(); ++i) {
            report->current = static_cast<int>(i);
            itimerval timer{};
            timer.it_value.tv_usec = 100 * 1000;
            setitimer(ITIMER_REAL, &timer, nullptr);
            if (runner.loadAndRun(damaged[i].bytes) == Outcome::UnclearRefusal) {
                report->unclear = static_cast<int>(i);
                _exit(3);
            }
        }
        _exit(0);
    }

    std::string describe(size_t shape, const std::string& damage) const
    {
        return "shape " + std::to_string(shape) + " (" + std::string(kShapes[shape]).substr(7, 60) + "...), " + damage;
    }

    static constexpr size_t kMostStreams = 600;
    HSQUIRRELVM v = nullptr;
    std::vector<std::string> streams;
};

TEST_F(SquirrelDamagedStreams, UndamagedStreamsRun)
{
    // The shapes themselves load and run to the end.
    StreamRunner runner;
    for (const std::string& s : streams) EXPECT_EQ(runner.loadAndRun(s), Outcome::Ran);
}

TEST_F(SquirrelDamagedStreams, EverySingleByteChanged)
{
    std::vector<Edit> edits;
    for (size_t s = 0; s < streams.size(); ++s) {
        for (size_t at = 0; at < streams[s].size(); ++at) {
            const uint8_t was = static_cast<uint8_t>(streams[s][at]);
            for (uint8_t now : {uint8_t(was + 1), uint8_t(was - 1), uint8_t(was ^ 0x80), uint8_t(0), uint8_t(0xff)}) {
                if (now != was) edits.push_back({s, at, now, 1});
            }
        }
    }
    runAll(applied(sampled(std::move(edits))));
}

TEST_F(SquirrelDamagedStreams, BoundaryNumbersAtEveryOffsetAndTruncations)
{
    // A 32-bit boundary value written at any offset reaches each count,
    // length and operand field whatever the layout.
    const uint32_t values[] = {1, 0xff, 0xffff, 0x7fffffff, 0xffffffff, (1u << 22) + 1};
    std::vector<Edit> edits;
    for (size_t s = 0; s < streams.size(); ++s) {
        for (size_t at = 0; at + 4 <= streams[s].size(); ++at) {
            for (uint32_t value : values) edits.push_back({s, at, value, 4});
        }
        for (size_t length = 0; length < streams[s].size(); ++length) edits.push_back({s, length, 0, 0});
    }
    runAll(applied(sampled(std::move(edits))));
}

TEST_F(SquirrelDamagedStreams, RandomDamageOfOneToThreeBytes)
{
    std::mt19937 random(400);
    std::vector<Damaged> damaged;
    for (size_t n = 0; n < kMostStreams; ++n) {
        const size_t s = random() % streams.size();
        std::string bytes = streams[s];
        std::string what;
        for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) {
            const size_t at = random() % bytes.size();
            bytes[at] = static_cast<char>(random());
            what += " " + std::to_string(at);
        }
        damaged.push_back({bytes, describe(s, "bytes" + what + " random, draw " + std::to_string(n))});
    }
    runAll(damaged);
}

// Each operand field of each instruction set to the values at the edges of
// its role: registers at and past the stack size and next to the
// instruction's own, literal and function indexes past their tables, jumps
// to either end and past them. The damaged function is written as it is.
TEST_F(SquirrelDamagedStreams, OperandFieldsAtTheirBounds)
{
    struct Change {
        SQInteger closure; // stack index of the loaded closure
        SQFunctionProto* proto;
        size_t pc;
        char field;
        int64_t value;
    };
    std::vector<Change> changes;
    for (const std::string& stream : streams) {
        ByteStream in{stream, 0};
        ASSERT_TRUE(SQ_SUCCEEDED(sq_readclosure(v, readBytes, &in)));
        std::vector<SQFunctionProto*> protos{v->at(-1)._unVal.pClosure->proto};
        for (size_t p = 0; p < protos.size(); ++p) {
            for (const SQObjectPtr& f : protos[p]->functions) protos.push_back(f._unVal.pFunctionProto);
        }
        for (SQFunctionProto* p : protos) {
            const int64_t regs = p->stackSize;
            const int64_t size = static_cast<int64_t>(p->code.size());
            for (size_t pc = 0; pc < p->code.size(); ++pc) {
                const SQInstruction& i = p->code[pc];
                const int64_t toStart = -static_cast<int64_t>(pc) - 1, toEnd = size - static_cast<int64_t>(pc) - 1;
                const int64_t edges[] = {0,        1,         regs - 1, regs,    regs + 1, 0xff,     0xffff,
                                         -1,       toStart,   toStart - 1, toEnd - 1, toEnd, INT32_MAX, INT32_MIN,
                                         i.a + 1,  i.a + 2,   i.a + 3,  (i.a + 1) << 8 | (i.b & 0xff)};
                for (char field : {'a', 'b', 'c'}) {
                    for (int64_t e : edges) changes.push_back({sq_gettop(v), p, pc, field, e});
                }
            }
        }
    }
    std::vector<Damaged> damaged;
    for (const Change& c : sampled(std::move(changes))) {
        SQInstruction& i = c.proto->code[c.pc];
        const SQInstruction kept = i;
        if (c.field == 'a') i.a = static_cast<uint8_t>(c.value);
        else if (c.field == 'b') i.b = static_cast<uint16_t>(c.value);
        else i.c = static_cast<int32_t>(c.value);
        ByteStream out;
        sq_push(v, c.closure);
        sq_writeclosure(v, writeBytes, &out);
        sq_pop(v, 1);
        i = kept;
        damaged.push_back({out.bytes, describe(static_cast<size_t>(c.closure - 1), "instruction " + std::to_string(c.pc) +
                                                   " of " + std::to_string(c.proto->code.size()) + ", " + c.field +
                                                   " = " + std::to_string(c.value))});
    }
    runAll(damaged);
}

TEST_F(SquirrelDamagedStreams, ForeachWithItsContainerAmongItsOwnRegistersIsRefused)
{
    // The generator's function of the first shape, without debug info: byte
    // 107 is the low byte of its FOREACH's container register, the loop's
    // copy in a = 3. Changed to 2 it names the local r below the loop (a
    // form the compiler makes), which runs into an error; changed to 4 or 5
    // it names the loop's own iterator or key, which the machine writes while
    // it steps the generator in that register.
    sq_enabledebuginfo(v, SQFalse);
    const std::string stream = streamOf(v, kShapes[0], "damage.nut");
    ASSERT_GT(stream.size(), 107u);
    ASSERT_EQ(stream[105], OP_FOREACH);
    ASSERT_EQ(stream[106], 3);
    ASSERT_EQ(stream[107], 3);
    StreamRunner runner;
    std::string bytes = stream;
    bytes[107] = 2;
    EXPECT_EQ(runner.loadAndRun(bytes), Outcome::RanIntoAnError);
    for (char overlapping : {4, 5, 6}) {
        bytes[107] = overlapping;
        ByteStream in{bytes, 0};
        EXPECT_TRUE(SQ_FAILED(sq_readclosure(v, readBytes, &in)));
        EXPECT_EQ(sqTestLastError(v), "invalid closure stream: instruction 4 (FOREACH): operands out of range");
    }
}

} // namespace
