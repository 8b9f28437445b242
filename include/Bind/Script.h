// Compiled script text held by engine code: compiled once, run any number of
// times with the root table (or another receiver) as `this`.
//
// Compile errors go to the machine's compile-error handler, run-time errors
// to its error handler; both give false.
#pragma once

#include <Bind/DefaultVM.h>
#include <Bind/Object.h>
#include <Bind/StackGuard.h>
#include <Squirrel/squirrel.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace bind {

class Script {
 public:
  explicit Script(HSQUIRRELVM vm = DefaultVM()) : mVM(vm) {}

  // Compiles the text; an empty source name is the usual name of text that
  // did not come from a file. Replaces any earlier compiled code.
  bool CompileString(std::string_view text, const char* sourceName = "") {
    mClosure.Release();
    StackGuard guard(mVM);
    if (SQ_FAILED(sq_compilebuffer(mVM, text.data(), static_cast<SQInteger>(text.size()), sourceName, SQTrue))) {
      return false;
    }
    mClosure = Object(mVM, -1);
    return true;
  }

  // Compiles a file, named by its path in errors. False when the file cannot
  // be read or does not compile.
  bool CompileFile(const std::string& path) {
    mClosure.Release();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      return false;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return CompileString(text, path.c_str());
  }

  bool IsCompiled() const { return !mClosure.IsNull(); }

  // Runs the code once with the root table as `this`; false when nothing is
  // compiled or a run-time error ended it.
  bool Run() const { return Run(Object()); }

  bool Run(const Object& receiver) const {
    if (!IsCompiled()) {
      return false;
    }
    StackGuard guard(mVM);
    mClosure.Push(mVM);
    if (receiver.IsNull()) {
      sq_pushroottable(mVM);
    } else {
      receiver.Push(mVM);
    }
    return SQ_SUCCEEDED(sq_call(mVM, 1, SQFalse, SQTrue));
  }

  const Object& GetClosure() const { return mClosure; }
  HSQUIRRELVM GetVM() const { return mVM; }

  // Drops the compiled code.
  void Release() { mClosure.Release(); }

 private:
  HSQUIRRELVM mVM;
  Object mClosure;
};

}  // namespace bind
