/*
 * Tests the single script engine that the game shares: that every caller gets the same one, its
 * root namespace tables and standard libraries, and that script random numbers follow mrl::Random.
 * It also checks how print and script errors reach the log, with their level, source file, line
 * splitting and truncation. The binding layer is tested for classes placed in unattached namespace
 * tables and for argument-count checks with and without overloads. Every test runs against the one
 * virtual machine, so tests delete the root slots they add, and the final death test closes the
 * engine inside a child process.
 */
#include <gtest/gtest.h>

#include <SquirrelStd/sqstdaux.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../ScriptTestSupport.h"
#include "Tools/ScriptBindings.h"
#include "Tools/ScriptEngine.h"
#include "mrl/Random.h"

namespace tvk::test {
namespace {

// Log lines written by the print and error hooks carry this source path as their file; tests
// compare against it to pick out those lines.
constexpr const char* kHookSource = "src/Tools/ScriptBindings.cpp";

// Repeated calls return the same engine, and its machine is the binding layer's default one.
TEST(ScriptEngineTest, OneEngineForEveryCaller) {
  ScriptEngine& first = CreateScriptEngine();
  EXPECT_EQ(&first, &CreateScriptEngine());
  ASSERT_NE(first.GetVM(), nullptr);
  EXPECT_EQ(bind::DefaultVM(), first.GetVM());
}

TEST(ScriptEngineTest, RootNamespacesAreTheEnginesTables) {
  ScriptEngine& engine = CreateScriptEngine();
  // Setting _probe through the engine and reading it from a script proves the root slot and the
  // engine's table are one table; the slot is deleted afterwards.
  for (const char* name : {"svc", "mrl", "vlm", "tvk"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(engine.HasNamespace(name));
    EXPECT_TRUE(Evaluate<bool>(std::string("typeof ") + name + " == \"table\""));
    // The root slot and the engine's table are one table.
    engine.GetNamespace(name).SetValue("_probe", 5);
    EXPECT_EQ(Evaluate<int>(std::string(name) + "._probe"), 5);
    engine.GetNamespace(name).DeleteSlot("_probe");
  }
  // svc holds no slots here, while mrl and tvk already hold bound classes; the fallback of -1
  // keeps a failed evaluation from reading as empty.
  EXPECT_EQ(Evaluate<int>("svc.len()", -1), 0);
  EXPECT_TRUE(Evaluate<bool>("\"Object\" in mrl && \"SenseManager\" in tvk"));
}

TEST(ScriptEngineTest, UnknownNamespaceIsANewTableAttachedNowhere) {
  ScriptEngine& engine = CreateScriptEngine();
  // A name with "::" that is not a root namespace gives a new table the engine keeps, so a second
  // lookup finds the marker, yet the root table has no slot of that name.
  bind::Table made = engine.GetNamespace("tests::Detached");
  ASSERT_FALSE(made.IsNull());
  made.SetValue("marker", 1);
  int marker = 0;
  EXPECT_TRUE(engine.GetNamespace("tests::Detached").GetValue("marker", marker));
  EXPECT_EQ(marker, 1);
  EXPECT_FALSE(Evaluate<bool>("\"tests::Detached\" in getroottable()", true));
}

TEST(ScriptEngineTest, StandardLibrariesAreInTheRoot) {
  for (const char* name : {"blob", "file", "clock", "sqrt", "format", "PI", "RAND_MAX"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Evaluate<bool>(std::string("\"") + name + "\" in getroottable()"));
  }
}

// Seeding both with 1234 and getting the same three numbers shows that srand and rand in scripts
// use mrl::Random.
TEST(ScriptEngineTest, ScriptRandomNumbersComeFromTheEngineGenerator) {
  mrl::Random::Seed(1234);
  const int expected[3] = {mrl::Random::Next(), mrl::Random::Next(), mrl::Random::Next()};
  ASSERT_TRUE(RunScript("srand(1234); _r <- [rand(), rand(), rand()];"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Evaluate<int>("_r[" + std::to_string(i) + "]"), expected[i]);
  }
}

TEST(ScriptPrintTest, PrintIsLoggedAsInformation) {
  LogCapture log;
  ASSERT_TRUE(RunScript("print(\"hello from a script\");"));
  const auto lines = log.Matching("hello from a script");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "hello from a script");
  EXPECT_EQ(lines[0].level, mrl::LOG_INFO);
  EXPECT_EQ(lines[0].file, kHookSource);
}

// 2000 characters printed, one log line of the first 1023 kept.
TEST(ScriptPrintTest, LongPrintIsCutTo1023Characters) {
  LogCapture log;
  const std::string text(2000, 'q');
  ASSERT_TRUE(RunScript("print(\"" + text + "\");"));
  const auto lines = log.Matching("qqqq");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, text.substr(0, 1023));
}

// A print of several lines is several log lines; blank ones are left out
// and what else a line holds is the log's to escape.
TEST(ScriptPrintTest, EachPrintedLineIsALogLineOfItsOwn) {
  LogCapture log;
  // The script text is "\nfirst\r\nsecond\n\nthird\tend\n": the leading and doubled newlines give
  // no lines, "\r\n" ends "second", and the tab comes back escaped by the log as backslash-t.
  ASSERT_TRUE(RunScript("print(\"\\nfirst\\r\\nsecond\\n\\nthird\\tend\\n\");"));
  std::vector<std::string> texts;
  for (const mrl::LogMessage& message : log.Messages())
    if (message.file == kHookSource) texts.push_back(message.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "third\\tend"}));
}

TEST(ScriptErrorTest, SyntaxErrorInTextNamesInlineAndTheLine) {
  LogCapture log;
  bind::Script script(VM());
  // The syntax error is on the third line, so the message must end "(inline:3)".
  EXPECT_FALSE(script.CompileString("local a = 1;\nlocal b = 2;\nlocal c = ;\n"));
  const auto lines = log.Matching("Script error: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_EQ(lines[0].text.rfind("Script error: ", 0), 0u);
  // Longer than the prefix plus the location means a description sits between them.
  EXPECT_GT(lines[0].text.size(), std::string("Script error: (inline:3)").size()) << "the description is missing";
  EXPECT_TRUE(lines[0].text.ends_with("(inline:3)")) << lines[0].text;
  EXPECT_EQ(lines[0].file, kHookSource);
}

TEST(ScriptErrorTest, SyntaxErrorInFileNamesThePath) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "tvk_script_host_syntax.nut";
  {
    std::ofstream file(path);
    file << "local a = 1;\nlocal b = 2;\nlocal c = ;\n";
  }
  LogCapture log;
  bind::Script script(VM());
  EXPECT_FALSE(script.CompileFile(path.string()));
  const auto lines = log.Matching("Script error: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].text.ends_with("(" + path.string() + ":3)")) << lines[0].text;
  std::filesystem::remove(path);
}

TEST(ScriptErrorTest, RunTimeErrorLogsTheErrorAndTheCallStackAndTheCallerGoesOn) {
  LogCapture log;
  // The throw ends the script, so _before is set and _after never is.
  EXPECT_FALSE(RunScript("_before <- 1;\nfunction Fail() { local here = 7; throw \"boom\"; }\nFail();\n_after <- 1;"));
  EXPECT_EQ(RootValue<int>("_before"), 1) << "what ran before the error stays";
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_after"));

  const auto& messages = log.Messages();
  // errorAt ends at the last matching line; every line after it must be an error and one must hold
  // the call stack.
  size_t errorAt = messages.size();
  for (size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].text == "A script error occured: boom") errorAt = i;
  }
  ASSERT_LT(errorAt, messages.size());
  EXPECT_EQ(messages[errorAt].level, mrl::LOG_ERROR);
  bool sawCallStack = false;
  for (size_t i = errorAt + 1; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].level, mrl::LOG_ERROR) << messages[i].text;
    sawCallStack = sawCallStack || messages[i].text.find("CALLSTACK") != std::string::npos;
  }
  EXPECT_TRUE(sawCallStack);
  // After the error is logged the printing state is off again, which is why the next print is
  // logged as information.
  EXPECT_FALSE(IsPrintingScriptError());

  // The machine is usable again and prints are information once more.
  log.Clear();
  ASSERT_TRUE(RunScript("print(\"after the error\");"));
  ASSERT_EQ(log.Matching("after the error").size(), 1u);
  EXPECT_EQ(log.Matching("after the error")[0].level, mrl::LOG_INFO);
}

TEST(ScriptErrorTest, ErrorThatIsNoTextIsUnknown) {
  LogCapture log;
  // A thrown integer is not text, so only the "unknown" error line appears.
  EXPECT_FALSE(RunScript("throw 42;"));
  EXPECT_TRUE(log.Contains("An unknown script error occured: ", mrl::LOG_ERROR));
  EXPECT_FALSE(log.Contains("A script error occured", -1));
}

// A component type as other bindings make one: into the unattached
// "tvk::OC" table, reached only through what bound functions return.
struct Gauge {
  // Starts at 3, so a bump of 4 reads 7.
  int reading = 3;
  int Read() const { return reading; }
  void Bump(int by) { reading += by; }
};
// Three Pick overloads of zero, one and two arguments let bindings pick which ones scripts can
// call.
struct GaugeOwner {
  Gauge gauge;
  Gauge* GetGauge() { return &gauge; }
  int Pick() { return 0; }
  int Pick(int a) { return a; }
  int Pick(int a, int b) { return a + b; }
};

TEST(ScriptBindingTest, ClassInUnattachedTableAnswersThroughReturnedInstance) {
  ScriptEngine& engine = CreateScriptEngine();
  // Gauge is bound only into "tvk::OC", so neither the root table nor tvk names it; scripts reach
  // it through getGauge.
  bind::Class<Gauge>(engine.GetNamespace("tvk::OC"), "Gauge").Func("read", &Gauge::Read).Func("bump", &Gauge::Bump);
  bind::Class<GaugeOwner>(engine.GetNamespace("tvk"), "GaugeOwnerForTest").Func("getGauge", &GaugeOwner::GetGauge);
  GaugeOwner owner;
  bind::Table::Root(VM()).SetValue("_owner", &owner);

  EXPECT_FALSE(Evaluate<bool>("\"Gauge\" in getroottable()", true));
  EXPECT_FALSE(Evaluate<bool>("\"Gauge\" in tvk", true));
  EXPECT_TRUE(RunScript("_owner.getGauge().bump(4);"));
  EXPECT_EQ(Evaluate<int>("_owner.getGauge().read()"), 7);
  // The C++ member changed, so the script worked on the owner's gauge itself.
  EXPECT_EQ(owner.gauge.reading, 7);
  bind::Table::Root(VM()).DeleteSlot("_owner");
}

TEST(ScriptBindingTest, WrongArgumentCountIsAScriptErrorUnlessOverloaded) {
  ScriptEngine& engine = CreateScriptEngine();
  bind::Class<GaugeOwner> owners(engine.GetNamespace("tvk"), "GaugeOwnerForTest");
  // "pick" gets the zero- and one-argument forms, "single" only the one-argument form; no
  // two-argument form is bound.
  owners.Func("pick", static_cast<int (GaugeOwner::*)()>(&GaugeOwner::Pick))
      .Func("pick", static_cast<int (GaugeOwner::*)(int)>(&GaugeOwner::Pick))
      .Func("single", static_cast<int (GaugeOwner::*)(int)>(&GaugeOwner::Pick));
  GaugeOwner owner;
  bind::Table::Root(VM()).SetValue("_owner", &owner);

  LogCapture log;
  // "single" with zero or two arguments is a script error, one log line each.
  EXPECT_FALSE(RunScript("_owner.single();"));
  EXPECT_FALSE(RunScript("_owner.single(1, 2);"));
  EXPECT_EQ(log.Matching("A script error occured").size(), 2u);

  log.Clear();
  // With no two-argument "pick" bound, pick(1, 2) runs without an error and yields null.
  EXPECT_TRUE(RunScript("_picked <- _owner.pick(1, 2);"));
  EXPECT_EQ(Evaluate<bool>("_picked == null"), true);
  EXPECT_EQ(Evaluate<int>("_owner.pick(5)"), 5);
  EXPECT_TRUE(log.Matching("A script error occured").empty());
  bind::Table::Root(VM()).DeleteSlot("_owner");
}

TEST(ScriptEngineDeathTest, DestroyClosesTheMachineForGood) {
  // The engine is closed in a child process so the other tests keep their machine; exit code 0
  // only when the close was logged both times and the engine stayed closed, and the empty pattern
  // accepts any error output.
  EXPECT_EXIT(
      {
        LogCapture log;
        DestroyScriptEngine();
        const bool logged = log.Contains("Script engine destroyed.");
        ScriptEngine& again = CreateScriptEngine();
        const bool stayedClosed = again.GetVM() == nullptr && again.GetNamespace("mrl").IsNull();
        // A second destruction (a second game's shutdown) is harmless.
        log.Clear();
        DestroyScriptEngine();
        const bool loggedAgain = log.Contains("Script engine destroyed.");
        std::_Exit(logged && stayedClosed && loggedAgain ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tvk::test
