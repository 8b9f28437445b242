#pragma once
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace mrl {

// An alternate signal stack for the thread that makes it, so that a fault of
// that thread, a stack overflow included, reaches the process's signal
// handlers: without one, the kernel cannot run a handler for a thread whose
// stack is full and ends the process. Every thread the game starts makes one
// at its start and keeps it until it ends.
//
// The stack lies above a guard page: a handler that runs out of it faults
// and ends the process rather than writing over other memory. Making it also
// lets the faults the thread raises itself (segmentation fault, bus error,
// illegal instruction, floating-point error) through a signal mask that
// blocks them, since the kernel ends the process without calling any handler
// for a fault it may not deliver. It records the lowest address the thread's
// stack may grow to, which a signal handler looks up with StackLimitOf.
//
// Make and destroy it on the same thread. Destroying it puts back the
// alternate stack the thread had before.
class SignalStack {
 public:
  // Enough for the kernel's signal frame and a handler that hands its work
  // to a thread of its own.
  static constexpr size_t sThreadStackSize = 32 * 1024;

  explicit SignalStack(size_t size = sThreadStackSize);
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

  // False when the memory or the stack could not be had: a fault then runs
  // the handler on whatever stack the thread had.
  bool IsInstalled() const { return mInstalled; }

  // The lowest address the stack of the thread (a kernel thread id) may grow
  // down to, as recorded when its signal stack was made; 0 when the thread
  // has no signal stack of this kind. Safe inside a signal handler.
  static uint64_t StackLimitOf(pid_t thread);

 private:
  void* mMemory = nullptr;
  size_t mMappedSize = 0;
  stack_t mPrevious{};
  bool mInstalled = false;
  pid_t mThread = 0;
};

}  // namespace mrl
