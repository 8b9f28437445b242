#pragma once
#include <sys/types.h>
#include <ucontext.h>

#include <cstdint>

namespace tvk {

// What the crash handler knows about a fault: the signal, its si_code, the
// address the fault concerns (the instruction pointer when the signal was
// sent rather than raised by the processor), the faulting thread and its
// registers at the time of the fault.
struct CrashContext {
  int signal = 0;
  int code = 0;
  uint64_t faultAddress = 0;
  pid_t threadId = 0;
  const ucontext_t* context = nullptr;
  bool stackOverflow = false;

  uint64_t InstructionPointer() const;
  uint64_t StackPointer() const;
};

}  // namespace tvk
