// A thread's own alternate signal stack: installed with a guard page below,
// the thread's faults let through, its stack limit recorded for a handler,
// and the thread's earlier signal stack back once it is destroyed.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "mrl/SignalStack.h"

namespace {

// Kernel thread id, the key StackLimitOf is queried with; it is not the pthread_t value.
pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

stack_t CurrentSignalStack() {
  stack_t current{};
  sigaltstack(nullptr, &current);
  return current;
}

// The lowest address of the calling thread's own stack range, which the SignalStack is expected to
// record as the thread's limit.
uint64_t LowestStackAddress() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  void* lowest = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  return reinterpret_cast<uint64_t>(lowest);
}

// Reads through the kernel, which refuses rather than faults.
bool Readable(const char* address) {
  char byte = 0;
  iovec local{&byte, 1};
  iovec remote{const_cast<char*>(address), 1};
  // process_vm_readv on the own pid returns the byte count, 1, on success, and fails with -1 on an
  // unmapped or guard page instead of raising SIGSEGV, so probing the guard cannot crash the test.
  return syscall(SYS_process_vm_readv, getpid(), &local, 1, &remote, 1, 0) == 1;
}

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(SignalStack, IsTheThreadsOwnWhileItLastsThenTheEarlierOneIsBack) {
  // On a thread of its own, which blocks every signal as the game's
  // launcher thread does.
  std::thread([] {
    sigset_t all;
    sigfillset(&all);
    // Everything is blocked first, so the checks below show that SignalStack itself unblocks the
    // fault signals and leaves others such as SIGINT and SIGABRT blocked.
    pthread_sigmask(SIG_SETMASK, &all, nullptr);
    const pid_t self = CurrentThreadId();
    const stack_t before = CurrentSignalStack();
    {
      const mrl::SignalStack stack;
      ASSERT_TRUE(stack.IsInstalled());
      const stack_t now = CurrentSignalStack();
      EXPECT_EQ(now.ss_flags & SS_DISABLE, 0);
      EXPECT_NE(now.ss_sp, before.ss_sp);
      EXPECT_GE(now.ss_size, mrl::SignalStack::sThreadStackSize);
      const auto* bottom = static_cast<const char*>(now.ss_sp);
      EXPECT_TRUE(Readable(bottom) && Readable(bottom + now.ss_size - 1));
      // The byte just below ss_sp must be unreadable: that is the guard page.
      EXPECT_FALSE(Readable(bottom - 1)) << "no guard page below the stack";

      EXPECT_EQ(mrl::SignalStack::StackLimitOf(self), LowestStackAddress());
      // An id with no live SignalStack yields 0, meaning no record.
      EXPECT_EQ(mrl::SignalStack::StackLimitOf(self + 1000000), 0u);
      for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) EXPECT_FALSE(Blocked(fault)) << fault;
      EXPECT_TRUE(Blocked(SIGINT));
      EXPECT_TRUE(Blocked(SIGABRT));
    }
    // Leaving the scope ran the destructor, which must bring back the earlier stack and drop this
    // thread's record.
    const stack_t after = CurrentSignalStack();
    EXPECT_EQ(after.ss_sp, before.ss_sp);
    EXPECT_EQ(after.ss_size, before.ss_size);
    EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
    EXPECT_EQ(mrl::SignalStack::StackLimitOf(self), 0u);
  }).join();
}

TEST(SignalStack, RecordsTheLimitOfEachThreadApart) {
  uint64_t limits[2] = {};
  uint64_t recorded[2] = {};
  std::atomic<int> ready{0};
  std::atomic<bool> done{false};
  auto run = [&](int i) {
    const mrl::SignalStack stack;
    limits[i] = LowestStackAddress();
    recorded[i] = mrl::SignalStack::StackLimitOf(CurrentThreadId());
    // Each thread keeps its SignalStack alive until both have recorded, so both records exist at
    // the same time.
    ++ready;
    while (!done) std::this_thread::yield();
  };
  std::thread first(run, 0), second(run, 1);
  while (ready < 2) std::this_thread::yield();
  done = true;
  first.join();
  second.join();
  // The two threads have different stacks, so matching each recorded limit to its own thread shows
  // the records are kept apart rather than overwritten.
  EXPECT_NE(limits[0], limits[1]);
  EXPECT_EQ(recorded[0], limits[0]);
  EXPECT_EQ(recorded[1], limits[1]);
}

}  // namespace
