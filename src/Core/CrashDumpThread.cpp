#include "Core/CrashDumpThread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "mrl/LogManager.h"

namespace tvk {

namespace {

enum State : int { kIdle, kAsked, kDone };

// The futex word the handler and the thread meet on.
std::atomic<int> sState{kIdle};
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

CrashDumpThread::Job sJob = nullptr;
pid_t sStartedBy = 0;

int* FutexWord() { return reinterpret_cast<int*>(&sState); }

// Sleeps while the word still holds the value; may return early.
void FutexWait(int value) { syscall(SYS_futex, FutexWord(), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0); }
void FutexWakeAll() { syscall(SYS_futex, FutexWord(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0); }

void* Serve(void*) {
  while (sState.load() != kAsked) FutexWait(kIdle);
  sJob();
  sState.store(kDone);
  FutexWakeAll();
  // The process ends once the handler has given the fault back.
  for (;;) pause();
}

}  // namespace

bool CrashDumpThread::Start(Job job) {
  if (sStartedBy == getpid()) return true;
  sJob = job;
  sState.store(kIdle);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, sStackSize);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // Signals meant for the process go to the game's threads, never here.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, Serve, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    MRL_LOG(mrl::LOG_WARNING) << "No thread for the crash handler (" << strerror(error)
                              << "): a crash on a thread with a small signal stack may leave no dump.";
    return false;
  }
  sStartedBy = getpid();
  return true;
}

bool CrashDumpThread::RunJob() {
  if (sStartedBy != getpid()) return false;
  int expected = kIdle;
  if (!sState.compare_exchange_strong(expected, kAsked)) return false;
  FutexWakeAll();
  while (sState.load() != kDone) FutexWait(kAsked);
  return true;
}

}  // namespace tvk
