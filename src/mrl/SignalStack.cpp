/*
 * Gives a thread its own signal stack: the constructor unblocks the fault signals, records the
 * lowest address of the thread's normal stack, and maps a stack with an inaccessible first page to
 * install with sigaltstack. The recorded limits sit in a fixed table of atomic slots that
 * StackLimitOf scans without locks; the destructor clears the thread's slot, puts back the
 * previous signal stack if this one is still in place, and unmaps the memory.
 */
#include "mrl/SignalStack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace mrl {

namespace {

// The stack limits of the threads with a signal stack, in fixed storage that
// a signal handler reads without locks. A slot is reserved (kReserved), then
// given its limit, then its thread; a thread beyond the last slot goes
// unrecorded.
constexpr pid_t kFree = 0;
constexpr pid_t kReserved = -1;
constexpr size_t kRecordedThreads = 256;
struct ThreadRecord {
  std::atomic<pid_t> thread{kFree};
  std::atomic<uint64_t> stackLimit{0};
};
ThreadRecord sRecords[kRecordedThreads];

const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

uint64_t LowestStackAddressOfThisThread() {
  pthread_attr_t attributes;
  // Returns 0 when the stack cannot be read, and RecordStackLimit stores nothing for 0.
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  size_t size = 0;
  uint64_t limit = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) limit = reinterpret_cast<uint64_t>(lowest);
  pthread_attr_destroy(&attributes);
  return limit;
}

void RecordStackLimit(pid_t thread, uint64_t limit) {
  if (limit == 0) return;
  for (ThreadRecord& record : sRecords) {
    pid_t expected = kFree;
    // Claiming a free slot by compare-exchange means two threads never take the same one.
    if (!record.thread.compare_exchange_strong(expected, kReserved)) continue;
    record.stackLimit.store(limit);
    // The limit is stored before the thread id, so a reader that matches the id sees the limit.
    record.thread.store(thread);
    return;
  }
}

void ForgetStackLimit(pid_t thread) {
  for (ThreadRecord& record : sRecords) {
    if (record.thread.load() != thread) continue;
    // Reserving the slot first hides it from readers while the limit is cleared.
    record.thread.store(kReserved);
    record.stackLimit.store(0);
    record.thread.store(kFree);
    return;
  }
}

void UnblockFaultSignals() {
  sigset_t faults;
  sigemptyset(&faults);
  for (int signal : kFaultSignals) sigaddset(&faults, signal);
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

}  // namespace

SignalStack::SignalStack(size_t size) : mThread(CurrentThreadId()) {
  UnblockFaultSignals();
  RecordStackLimit(mThread, LowestStackAddressOfThisThread());

  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages: with 4096-byte pages a request of 10000 gives 12288 usable bytes
  // and 16384 mapped, the first page made inaccessible.
  const size_t usable = (size + page - 1) / page * page;
  void* memory = mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  mMemory = memory;
  mMappedSize = usable + page;
  if (mprotect(mMemory, page, PROT_NONE) != 0) return;

  stack_t stack;
  memset(&stack, 0, sizeof stack);
  stack.ss_sp = static_cast<char*>(mMemory) + page;
  stack.ss_size = usable;
  mInstalled = sigaltstack(&stack, &mPrevious) == 0;
}

SignalStack::~SignalStack() {
  ForgetStackLimit(mThread);
  if (mInstalled) {
    // Puts back what the thread had (a sanitizer frees its own when the
    // thread ends), unless someone replaced this stack meanwhile.
    stack_t current;
    const auto* ours = static_cast<char*>(mMemory) + mMappedSize;
    if (sigaltstack(nullptr, &current) == 0 && static_cast<char*>(current.ss_sp) < ours &&
        static_cast<char*>(current.ss_sp) >= static_cast<char*>(mMemory)) {
      if (mPrevious.ss_flags & SS_DISABLE) {
        stack_t none;
        memset(&none, 0, sizeof none);
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
      } else {
        mPrevious.ss_flags = 0;
        sigaltstack(&mPrevious, nullptr);
      }
    }
  }
  if (mMemory) munmap(mMemory, mMappedSize);
}

uint64_t SignalStack::StackLimitOf(pid_t thread) {
  // 0 and -1 mark free and reserved slots, so such ids must not be matched.
  if (thread <= 0) return 0;
  for (const ThreadRecord& record : sRecords)
    if (record.thread.load() == thread) return record.stackLimit.load();
  return 0;
}

}  // namespace mrl
