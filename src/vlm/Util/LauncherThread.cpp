#include "vlm/util/LauncherThread.h"

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "mrl/SignalStack.h"

namespace vlm {

namespace {

// What callers hand the thread. Never destroyed: the thread waits on it
// while the process exits, and a condition variable destroyed under a
// waiter blocks the exit.
struct Launcher {
  std::mutex mutex;
  std::condition_variable posted;
  std::condition_variable finished;
  const std::function<void()>* task = nullptr;
  std::uint64_t tasksRun = 0;
  std::mutex turn;  // one caller at a time
};

void Serve(Launcher* launcher) {
  // A fault here, a stack overflow included, reaches the crash handler.
  const mrl::SignalStack signalStack;
  std::unique_lock<std::mutex> lock(launcher->mutex);
  for (;;) {
    launcher->posted.wait(lock, [launcher] { return launcher->task != nullptr; });
    (*launcher->task)();
    launcher->task = nullptr;
    ++launcher->tasksRun;
    launcher->finished.notify_all();
  }
}

// The process's launcher, started at the first call in this process. Its
// thread takes no signal meant for the process: a handler of the game's
// runs there only for a fault of the thread itself.
Launcher& TheLauncher() {
  static std::mutex creation;
  static Launcher* launcher = nullptr;
  static pid_t owner = 0;
  std::lock_guard<std::mutex> lock(creation);
  if (launcher && owner == getpid()) return *launcher;
  launcher = new Launcher;  // one made before a fork is the parent's, and stays behind
  owner = getpid();
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread(Serve, launcher).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return *launcher;
}

}  // namespace

void LauncherThread::Run(const std::function<void()>& task) {
  Launcher& launcher = TheLauncher();
  std::lock_guard<std::mutex> turn(launcher.turn);
  std::unique_lock<std::mutex> lock(launcher.mutex);
  launcher.task = &task;
  const std::uint64_t ticket = launcher.tasksRun + 1;
  launcher.posted.notify_one();
  launcher.finished.wait(lock, [&launcher, ticket] { return launcher.tasksRun >= ticket; });
}

}  // namespace vlm
