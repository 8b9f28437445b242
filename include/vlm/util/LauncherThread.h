#pragma once
#include <functional>

namespace vlm {

// A thread that lives as long as the process, for starting child processes
// on. A child's parent-death signal (PR_SET_PDEATHSIG) fires when the thread
// that started it ends, not the process: a child started from a worker
// thread that then ends would be killed with it. Started from here, it ends
// only when the whole process does, however the process ends.
class LauncherThread {
 public:
  // Runs `task` on the thread and returns once it has run. Calls from
  // several threads take turns. A process made by fork gets a thread of
  // its own at its first call.
  static void Run(const std::function<void()>& task);
};

}  // namespace vlm
