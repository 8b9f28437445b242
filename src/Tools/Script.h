#pragma once
#include "mrl/Hash.h"

namespace tvk {

// One loaded script: its compiled code and the id the script manager keeps
// it under.
// A shell for now: compiling and running arrive with the script host.
class Script {
 public:
  explicit Script(const mrl::Hash& id);

  // Runs the script's top-level code once; nothing while it is not compiled.
  void Run();

  const mrl::Hash& GetId() const { return mId; }

 private:
  mrl::Hash mId;
};

}  // namespace tvk
