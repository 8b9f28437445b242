// A fresh script machine per test, with its run-time and compile errors
// collected so tests can tell a refused call from a successful one.
#pragma once

#include <Bind/Bind.h>
#include <Squirrel/squirrel.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mVM = sq_open(1024);
    sq_setforeignptr(mVM, this);
    sq_newclosure(mVM, &OnRuntimeError, 0);
    sq_seterrorhandler(mVM);
    sq_setcompilererrorhandler(mVM, &OnCompileError);
  }

  void TearDown() override {
    sq_close(mVM);
    mVM = nullptr;
  }

  // Compiles and runs the text with the root table as `this`; false when it
  // did not compile or a run-time error ended it.
  bool Run(const std::string& code) {
    bind::Script script(mVM);
    if (!script.CompileString(code)) {
      return false;
    }
    return script.Run();
  }

  // Runs the text expecting a run-time error; returns the error text.
  std::string RunError(const std::string& code) {
    const std::size_t before = mErrors.size();
    EXPECT_FALSE(Run(code)) << code;
    if (mErrors.size() == before) {
      ADD_FAILURE() << "no script error for: " << code;
      return "";
    }
    return mErrors.back();
  }

  // The value of a script expression, converted as an argument would be.
  template <class T>
  T Eval(const std::string& expression) {
    const std::string code = "::__result <- (" + expression + ");";
    EXPECT_TRUE(Run(code)) << expression << (mErrors.empty() ? "" : ": " + mErrors.back());
    T value{};
    EXPECT_TRUE(bind::Table::Root(mVM).GetValue("__result", value)) << expression;
    return value;
  }

  bool IsNull(const std::string& expression) {
    const std::string code = "::__result <- (" + expression + ");";
    EXPECT_TRUE(Run(code)) << expression;
    return bind::Table::Root(mVM).GetSlot("__result").IsNull();
  }

  static SQInteger OnRuntimeError(HSQUIRRELVM vm) {
    auto* self = static_cast<ScriptFixture*>(sq_getforeignptr(vm));
    const SQChar* text = "(not a string)";
    if (sq_gettop(vm) >= 2) {
      sq_getstring(vm, 2, &text);
    }
    self->mErrors.push_back(text);
    return 0;
  }

  static void OnCompileError(HSQUIRRELVM vm, const SQChar* description, const SQChar* source, SQInteger line,
                             SQInteger) {
    auto* self = static_cast<ScriptFixture*>(sq_getforeignptr(vm));
    self->mCompileErrors.push_back(std::string(description) + " (" + source + ":" + std::to_string(line) + ")");
  }

  HSQUIRRELVM mVM = nullptr;
  std::vector<std::string> mErrors;
  std::vector<std::string> mCompileErrors;
};
