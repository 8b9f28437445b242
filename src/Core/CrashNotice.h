#pragma once
#include <sys/types.h>

#include <climits>
#include <cstdint>

namespace tvk {

// What the crash handler hands to the crash helper once the dump is on disk:
// a plain record of fixed size, written through a pipe with one system call
// and no heap, so that the signal handler can send it.
struct CrashNotice {
  char dumpPath[PATH_MAX];
  int signal;
  uint64_t instructionPointer;
  pid_t threadId;
  bool stackOverflow;
};

}  // namespace tvk
