#pragma once
#include <Bind/Object.h>

#include <string>

#include "mrl/Hash.h"

namespace tvk {

// One loaded script: its compiled code, the id the script manager keeps it
// under (a resource id, or the path for scripts loaded by file) and the file
// it was compiled from. Deleting the script releases its code.
class Script {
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
  void Run();
  // Runs the top-level code, then the root function "InitCommon" when there
  // is one, both with the root table as `this`.
  void RunWithInitCommon();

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
