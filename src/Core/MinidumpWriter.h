#pragma once
#include "Core/CrashContext.h"

namespace tvk {

// Writes a standard minidump of the running process: system information,
// the exception with the faulting thread's registers, that thread with its
// stack memory, the memory list and the loaded modules.
//
// Write uses only calls that are safe inside a signal handler and keeps its
// working data in static storage, so it must not run twice at once.
class MinidumpWriter {
 public:
  // Reads what cannot be read safely during a crash (the processor count).
  // Optional: without it the count comes from the scheduler's CPU mask.
  static void Prepare();

  // Writes the dump to an open file, from its current start. False when any
  // write failed.
  static bool Write(int fd, const CrashContext& crash);
};

}  // namespace tvk
