#pragma once
#include <Bind/Life.h>
#include <Bind/Object.h>

#include <memory>
#include <string>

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
  void Compile();
  void ReleaseCode();

  mrl::Hash mId;
  std::string mPath;
  bind::Object mClosure;
  bool mCompiled = false;
};

}  // namespace tvk
