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

// Works on the machine's stack directly: script extensions call it once per
// script and event, every frame for the update slots.
bool Script::CallOwn(const char* function, SQInteger argumentCount, ArgumentPusher pushArguments,
                     const void* packed) {
  HSQUIRRELVM vm = OpenVM();
  if (vm == nullptr) {
    return false;
  }
  const std::shared_ptr<Script> keepAlive = Share();
  const mrl::ObjectManager::EventWalkScope walk;
  bind::StackGuard guard(vm);
  const SQInteger root = sq_gettop(vm) + 1;
  sq_pushroottable(vm);
  // The function before the run stays on the stack, so that its closure
  // cannot be freed and its address taken by the new one.
  sq_pushstring(vm, function, -1);
  if (SQ_FAILED(sq_get(vm, root))) {
    sq_pushnull(vm);
  }
  Run();
  sq_pushstring(vm, function, -1);
  if (SQ_FAILED(sq_get(vm, root))) {
    return false;
  }
  // Each run makes its functions anew; one the run did not replace is not
  // this script's.
  HSQOBJECT before;
  HSQOBJECT after;
  sq_getstackobj(vm, root + 1, &before);
  sq_getstackobj(vm, root + 2, &after);
  const bool sameValue = sq_type(before) == sq_type(after) && before._unVal.pRefCounted == after._unVal.pRefCounted;
  if (sq_type(after) == OT_NULL || sameValue) {
    return false;
  }
  sq_push(vm, root);
  if (!pushArguments(vm, packed)) {
    return false;
  }
  sq_call(vm, argumentCount + 1, SQFalse, SQTrue);
  return true;
}

}  // namespace tvk
