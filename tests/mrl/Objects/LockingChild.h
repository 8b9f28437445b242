#pragma once
// A child process that holds a folder's lock, as a game started on the
// folder does, until it is killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "mrl/FolderLock.h"

// Takes the folder's lock in the child, says what it got through a pipe,
// and waits to be killed.
class LockingChild {
 public:
  explicit LockingChild(const std::string& folder) {
    int ends[2];
    if (pipe(ends) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      close(ends[0]);
      mrl::FolderLock lock;
      const char result = lock.Take(folder) == mrl::FolderLock::Result::Taken ? 'T' : 'N';
      if (write(ends[1], &result, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ends[1]);
    if (mPid > 0 && read(ends[0], &mResult, 1) != 1) mResult = '?';
    close(ends[0]);
  }
  ~LockingChild() { Kill(); }
  LockingChild(const LockingChild&) = delete;
  LockingChild& operator=(const LockingChild&) = delete;

  bool TookTheLock() const { return mResult == 'T'; }
  void Kill() {
    if (mPid <= 0) return;
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = 0;
  }

 private:
  pid_t mPid = 0;
  char mResult = '?';
};
