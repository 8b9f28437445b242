#pragma once
#include <Bind/Life.h>
#include <Bind/Object.h>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

#include "mrl/Hash.h"

namespace tvk {

// One loaded script: its compiled code, the id the script manager keeps it
// under (a resource id, or the path for scripts loaded by file) and the file
// it was compiled from. Deleting the script releases its code.
//
// The script manager owns its scripts through shared pointers. Whoever keeps
// a script beyond the current call (script extensions, script-run states, UI
// handlers, behaviour-tree leaves) keeps Share(), not the raw pointer: an
// unload then only drops the manager's share, and the script stays whole
// until its last holder lets it go. Script instances ("tvkScript") hold no
// share; once the script is gone, calls through them are script errors.
class Script : public std::enable_shared_from_this<Script>, public bind::Tracked {
 public:
  explicit Script(const mrl::Hash& id);
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Compiles the file at the path (kept for reloads); compile errors are
  // logged with the path as source. True when it compiled.
  bool Load(const std::string& path);
  // Compiles the kept path again in place of the old code; the script does
  // not run. A failed compile leaves the script without code.
  bool Reload();

  // Runs the top-level code once with the root table as `this`; nothing
  // while it is not compiled. Run-time errors are logged and end the run.
  // The script may unload itself or destroy objects while it runs: it lives
  // until the run ends, and so do the objects (an event walk).
  void Run();
  // Runs the top-level code, then the root function "InitCommon" when there
  // is one, both with the root table as `this`.
  void RunWithInitCommon();
  // Runs the top-level code, then calls the root function of that name with
  // the root table as `this` and the arguments (the caller's object or state
  // first), but only when the run defined it: scripts share the root table,
  // and a function the run left as it was belongs to another script (whose
  // function "Activate" must not get this caller). False when nothing was
  // called. Script errors are logged; the script and the objects it destroys
  // live until the call ends.
  template <typename... Args>
  bool CallOwnFunction(const char* function, const Args&... arguments) {
    const std::tuple<const Args&...> packed(arguments...);
    return CallOwn(function, static_cast<SQInteger>(sizeof...(Args)), &PushPacked<Args...>, &packed);
  }

  // A share of this script; null for a script the manager does not own
  // (one made on the stack, as class scripts are).
  std::shared_ptr<Script> Share() { return weak_from_this().lock(); }

  bool IsCompiled() const { return mCompiled; }
  const mrl::Hash& GetId() const { return mId; }
  const std::string& GetPath() const { return mPath; }
  // The compiled top-level closure (null when not compiled), for callers
  // that call it themselves.
  const bind::Object& GetClosure() const { return mClosure; }

 private:
  using ArgumentPusher = bool (*)(HSQUIRRELVM vm, const void* packed);
  template <typename... Args>
  static bool PushPacked(HSQUIRRELVM vm, const void* packed) {
    return std::apply(
        [vm](const Args&... arguments) {
          std::string error;
          return (bind::Value<std::decay_t<Args>>::Push(vm, arguments, error) && ...);
        },
        *static_cast<const std::tuple<const Args&...>*>(packed));
  }
  bool CallOwn(const char* function, SQInteger argumentCount, ArgumentPusher pushArguments, const void* packed);
  void Compile();
  void ReleaseCode();

  mrl::Hash mId;
  std::string mPath;
  bind::Object mClosure;
  bool mCompiled = false;
};

}  // namespace tvk
