#include "Tools/Script.h"

#include <Bind/StackGuard.h>
#include <Bind/Table.h>
#include <SquirrelStd/sqstdio.h>

#include <memory>

#include "Tools/ScriptEngine.h"
#include "mrl/ObjectManager.h"

namespace tvk {

namespace {

// Calls the closure with the root table as `this`, dropping any result;
// errors go to the machine's error handler. Objects the script destroys are
// freed only once the outermost running walk or script call has ended.
void CallWithRoot(HSQUIRRELVM vm, const bind::Object& closure) {
  const mrl::ObjectManager::EventWalkScope walk;
  bind::StackGuard guard(vm);
  closure.Push(vm);
  sq_pushroottable(vm);
  sq_call(vm, 1, SQFalse, SQTrue);
}

HSQUIRRELVM OpenVM() { return CreateScriptEngine().GetVM(); }

}  // namespace

Script::Script(const mrl::Hash& id) : mId(id) {}

Script::~Script() { ReleaseCode(); }

void Script::ReleaseCode() {
  mCompiled = false;
  if (OpenVM() == nullptr) {
    // The machine is gone and took the code with it; releasing the
    // reference now would touch freed memory, so the handle is only
    // forgotten (a fresh, empty one takes its storage).
    std::construct_at(&mClosure);
    return;
  }
  mClosure.Release();
}

bool Script::Load(const std::string& path) {
  mPath = path;
  Compile();
  return mCompiled;
}

bool Script::Reload() {
  ReleaseCode();
  Compile();
  return mCompiled;
}

void Script::Compile() {
  HSQUIRRELVM vm = OpenVM();
  if (vm == nullptr) {
    return;
  }
  bind::StackGuard guard(vm);
  if (SQ_FAILED(sqstd_loadfile(vm, mPath.c_str(), SQTrue))) {
    return;
  }
  mClosure = bind::Object(vm, -1);
  mCompiled = true;
}

void Script::Run() {
  HSQUIRRELVM vm = OpenVM();
  if (!mCompiled || vm == nullptr) {
    return;
  }
  const std::shared_ptr<Script> keepAlive = Share();
  CallWithRoot(vm, mClosure);
}

void Script::RunWithInitCommon() {
  HSQUIRRELVM vm = OpenVM();
  if (vm == nullptr) {
    return;
  }
  const std::shared_ptr<Script> keepAlive = Share();
  // Without code the call is a script error, logged like any other.
  CallWithRoot(vm, mClosure);
  const bind::Object initCommon = bind::Table::Root(vm).GetSlot("InitCommon");
  if (!initCommon.IsNull()) {
    CallWithRoot(vm, initCommon);
  }
}

}  // namespace tvk
