// The script machine's own test scripts, run through the game's script host:
// the engine must print what the stand-alone interpreter prints for them.
#include <gtest/gtest.h>

#include <SquirrelStd/sqstdaux.h>
#include <SquirrelStd/sqstdio.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Tools/ScriptBindings.h"
#include "Tools/ScriptEngine.h"

namespace tvk::test {
namespace {

std::string sPrinted;

void CapturePrint(HSQUIRRELVM, const SQChar* format, ...) {
  char buffer[4096];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof(buffer), format, arguments);
  va_end(arguments);
  sPrinted += buffer;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs one script with the interpreter's print and error reporting, then
// gives the engine back its own.
bool RunWithInterpreterOutput(HSQUIRRELVM vm, const std::string& path) {
  SQPRINTFUNCTION hostPrint = sq_getprintfunc(vm);
  sq_setprintfunc(vm, &CapturePrint);
  sqstd_seterrorhandlers(vm);
  const SQInteger top = sq_gettop(vm);
  sq_pushroottable(vm);
  const bool ran = SQ_SUCCEEDED(sqstd_dofile(vm, path.c_str(), SQFalse, SQTrue));
  sq_settop(vm, top);
  sq_setprintfunc(vm, hostPrint);
  sq_newclosure(vm, &ScriptRuntimeErrorHandler, 0);
  sq_seterrorhandler(vm);
  sq_setcompilererrorhandler(vm, &ScriptCompileErrorHandler);
  return ran;
}

TEST(MachineScriptsTest, PrintWhatTheInterpreterPrints) {
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  ASSERT_NE(vm, nullptr);
  const std::string folder = std::string(TVK_FIXTURES_DIR) + "/../Squirrel/scripts/";
  for (const char* name : {"nativestack", "floatindex", "compiler", "runtime", "errorhandler", "compat_values",
                           "compat_texts", "compat_printout", "compat_compiler", "compat_compile_errors",
                           "compat_tailcall"}) {
    SCOPED_TRACE(name);
    sPrinted.clear();
    EXPECT_TRUE(RunWithInterpreterOutput(vm, folder + name + ".nut"));
    EXPECT_EQ(sPrinted, ReadWhole(folder + name + ".expected"));
  }
}

}  // namespace
}  // namespace tvk::test
