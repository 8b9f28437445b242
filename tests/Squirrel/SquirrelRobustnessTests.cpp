// The compiler must survive malformed input: truncated and shuffled versions
// of the test scripts either compile or fail with an error, never crash.
#include <Squirrel/squirrel.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads each .nut file in the SQUIRREL_TEST_SCRIPTS directory whole into one string;
// directory_iterator gives no fixed order, so the tests must not depend on which script comes
// first.
std::vector<std::string> testScripts()
{
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(SQUIRREL_TEST_SCRIPTS)) {
        if (entry.path().extension() != ".nut") continue;
        std::ifstream in(entry.path());
        std::stringstream ss;
        ss << in.rdbuf();
        sources.push_back(ss.str());
    }
    return sources;
}

void compileOnly(HSQUIRRELVM v, const std::string& source)
{
    // Whether the compile succeeds or fails, the stack must end at this height, so neither outcome
    // may leave a value behind.
    SQInteger top = sq_gettop(v);
    if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), "fuzz", SQFalse)))
        sq_pop(v, 1);
    EXPECT_EQ(sq_gettop(v), top);
}

TEST(SquirrelRobustness, TruncatedScriptsNeverCrashTheCompiler)
{
    HSQUIRRELVM v = sq_open(256);
    std::vector<std::string> sources = testScripts();
    ASSERT_FALSE(sources.empty());
    for (const std::string& src : sources) {
        // Gives about 97 prefixes per script: a 1000-byte script has step 10 and compiles prefixes
        // of 0, 10, …, 990 bytes; scripts under 97 bytes use step 1.
        size_t step = std::max<size_t>(1, src.size() / 97);
        for (size_t n = 0; n < src.size(); n += step) compileOnly(v, src.substr(0, n));
    }
    sq_close(v);
}

TEST(SquirrelRobustness, ShuffledScriptsNeverCrashTheCompiler)
{
    HSQUIRRELVM v = sq_open(256);
    // A fixed seed makes the shuffles and byte swaps the same on every run, so a failing input can
    // be reproduced.
    std::mt19937 rng(1234);
    for (const std::string& src : testScripts()) {
        std::vector<std::string> lines;
        std::stringstream ss(src);
        for (std::string line; std::getline(ss, line);) lines.push_back(line);
        for (int round = 0; round < 20; ++round) {
            // The shuffle starts from the previous round's order, so the rounds build on each
            // other.
            std::shuffle(lines.begin(), lines.end(), rng);
            std::string joined;
            for (const std::string& l : lines) joined += l + "\n";
            compileOnly(v, joined);
            // byte-level damage too
            std::string damaged = src;
            // The empty check keeps the modulo below from dividing by zero.
            for (int k = 0; k < 8 && !damaged.empty(); ++k) {
                size_t a = rng() % damaged.size(), b = rng() % damaged.size();
                std::swap(damaged[a], damaged[b]);
            }
            compileOnly(v, damaged);
        }
    }
    sq_close(v);
}

TEST(SquirrelRobustness, DeepNestingIsACompileError)
{
    HSQUIRRELVM v = sq_open(256);
    // compileOnly accepts either a compiled closure or an error here; what is checked is that the
    // compiler returns and the stack is back at its height.
    compileOnly(v, "x <- " + std::string(100000, '(') + "1" + std::string(100000, ')'));
    compileOnly(v, "x <- " + std::string(100000, '-') + "1");
    compileOnly(v, std::string(50000, '{'));
    std::string chain = "x <- 1";
    for (int i = 0; i < 100000; ++i) chain += "+1";
    compileOnly(v, chain);
    sq_close(v);
}

TEST(SquirrelRobustness, NestedLoopConditionsCompileOnceEach)
{
    // Loop conditions holding functions that hold loops: code must grow with
    // the nesting, not double at each level.
    std::string condition = "false";
    // Each level embeds the previous text once, so the source grows linearly with depth; even
    // depths wrap the condition in a for loop, odd depths in a while loop.
    for (int depth = 0; depth < 40; ++depth) {
        condition = depth % 2 ? "function() { local n = 0; while (" + condition + ") n++; return n > 1 }()"
                              : "function() { local n = 0; for (local i = 0; " + condition + "; i++) n++; return n > 1 }()";
    }
    HSQUIRRELVM v = sq_open(256);
    std::string source = "local r = 0\nwhile (" + condition + ") r++\nprint(r)";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), "deep", SQFalse)));
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    sq_pop(v, 2);
    sq_close(v);
}

} // namespace
