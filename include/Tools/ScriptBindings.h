#pragma once
// The hooks through which the script machine reports to the log, and the
// binder that makes a service a global of the scripts.
#include <Bind/Bind.h>
#include <Squirrel/squirrel.h>

#include <cstddef>

#include "mrl/LogManager.h"

namespace tvk {

// Formats a script's print output and logs it: as information normally, as
// an error while the call stack of a run-time error is being printed. At
// most 1023 characters of one print are kept.
void ScriptPrintHandler(HSQUIRRELVM vm, const SQChar* format, ...);

// The machine's error handler (a native closure): logs the error value and
// the call stack with its locals; the failing call then returns to whoever
// made it.
SQInteger ScriptRuntimeErrorHandler(HSQUIRRELVM vm);

// Logs a syntax error with its source ("inline" for text without a source
// name) and line.
void ScriptCompileErrorHandler(HSQUIRRELVM vm, const SQChar* description, const SQChar* source, SQInteger line,
                               SQInteger column);

// True only while the run-time error hook prints the call stack.
bool IsPrintingScriptError();

// Sets the root-table slot `name` to an instance of T's script class that
// refers to the service (null for a null pointer) without owning it, and
// logs the binding. T's class is made, without a name, when no binding has
// made it yet, so that every service can be handed over.
template <class T>
void BindServiceToScript(const char* name, T* service) {
  HSQUIRRELVM vm = bind::DefaultVM();
  if (vm == nullptr) {
    return;
  }
  bind::Class<T> scriptClass(vm);
  if (!bind::Table::Root(vm).SetValue(name, service)) {
    MRL_LOG(mrl::LOG_ERROR) << "Services." << name << " cannot be handed to scripts.";
  }
  mrl::LogLine(mrl::LOG_NONE, "include/Tools/ScriptBindings.h", __LINE__)
      << "Services." << name << " bound to script.";
}

// A global for a service that has no object: the slot holds null.
inline void BindServiceToScript(const char* name, std::nullptr_t) {
  HSQUIRRELVM vm = bind::DefaultVM();
  if (vm == nullptr) {
    return;
  }
  bind::Table::Root(vm).SetValue(name, bind::Object());
  mrl::LogLine(mrl::LOG_NONE, "include/Tools/ScriptBindings.h", __LINE__)
      << "Services." << name << " bound to script.";
}

}  // namespace tvk
