#pragma once
#include <sys/types.h>

#include "Core/CrashNotice.h"

namespace tvk {

// A small process forked at launch, while the game has a single thread and
// holds no lock, that waits on a socket for the crash handler. After a crash
// the handler only writes the dump and the notice (both safe inside a signal
// handler) and lets the game end; the helper then waits until the game is
// gone and does everything that needs the heap, the log or the display: the
// question, the report and the log lines. A crash while another thread
// holds a lock (the heap's, the display's, a logger's) can thus not hang.
//
// The helper holds a copy of the game as it was at launch: the loggers
// registered then, the environment, the settings. It ends by itself when the
// game ends without a crash.
class CrashHelper {
 public:
  using Answer = void (*)(const CrashNotice& notice);

  // Forks the helper, which runs answer for a crash. Nothing happens when a
  // helper of this process is already running. False (logged) when the
  // helper cannot be started: crashes then leave only the dump.
  static bool Start(Answer answer);

  // Hands the notice over. Safe inside a signal handler; false when there is
  // no helper or it is gone.
  static bool HandOver(const CrashNotice& notice);

  // The helper's process id, 0 when none was started by this process.
  static pid_t ProcessId();

  // Closes the connection, so that the helper ends, and waits for it.
  static void Stop();

  // How long the helper waits for the game to end after a notice before it
  // goes on anyway.
  static constexpr int sGameEndWaitSeconds = 15;
};

}  // namespace tvk
