#pragma once
#include <cstddef>

namespace tvk {

// A thread started when the crash handler is installed, with a large stack
// of its own, that does the handler's heavy work (the dump) while the
// faulting thread waits. The faulting thread's own stack may be an alternate
// signal stack of a few kilobytes that a library gave it; the work does not
// have to fit there.
//
// The thread blocks every signal and sleeps on a futex until the handler
// wakes it; waking it and waiting for it are plain atomic operations and
// futex calls, safe inside a signal handler. A fault of the thread itself
// (the handler's own) ends the process at once.
class CrashDumpThread {
 public:
  using Job = void (*)();

  // As much stack as the installing thread's alternate signal stack has.
  static constexpr size_t sStackSize = 512 * 1024;

  // Starts the thread that runs job once when asked. Nothing happens when a
  // thread of this process is already running. False (logged) when it
  // cannot be started.
  static bool Start(Job job);

  // Runs the job on the thread and returns once it has run. Safe inside a
  // signal handler; runs the job once in the process's life. False when this
  // process has no such thread (a copy made by fork, or one that could not
  // start it): the job did not run.
  static bool RunJob();
};

}  // namespace tvk
