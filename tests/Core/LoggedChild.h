#pragma once
// Runs game code in a forked child process, as another user when this one is
// root (root passes every permission check, so a test of what a player may
// not read or write must run as someone else), and hands back the child's
// log lines. The child ends with _exit, so nothing of its game outlives it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mrl/LogManager.h"

namespace childtest {

// The user the child becomes when the tests run as root.
constexpr uid_t kOtherUser = 65534;

// Exit statuses of the child beside 0.
constexpr int kStatusSetUpFailed = 2;
constexpr int kStatusUserNotChanged = 3;
constexpr int kStatusLogNotSent = 4;

// Whether the child runs as another user (this process is root).
inline bool ChildIsAnotherUser() { return geteuid() == 0; }

// Gives the path to the user the child runs as; nothing when it runs as
// this one.
inline void GiveToChild(const std::string& path) {
  if (!ChildIsAnotherUser()) return;
  ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

struct ChildRun {
  int status = -1;  // as waitpid gives it
  std::vector<std::string> log;

  bool EndedWell() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
  bool SetUpFailed() const { return WIFEXITED(status) && WEXITSTATUS(status) == kStatusSetUpFailed; }
};

// setUp runs in the child as this user (false ends the child with
// kStatusSetUpFailed), then the child becomes kOtherUser when this process
// is root, and runs body with its log captured.
inline ChildRun RunLoggedInChild(const std::function<void()>& body, const std::function<bool()>& setUp = {}) {
  ChildRun run;
  // Told before the set-up, which may enter a user namespace of its own.
  const bool becomeAnotherUser = ChildIsAnotherUser();
  int lines[2];
  if (pipe(lines) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    close(lines[0]);
    if (setUp && !setUp()) _exit(kStatusSetUpFailed);
    // Root's descendants stay inspectable for the sanitizers' own reads of
    // /proc/self.
    if (becomeAnotherUser &&
        (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0 ||
         prctl(PR_SET_DUMPABLE, 1) != 0))
      _exit(kStatusUserNotChanged);
    auto logger = std::make_unique<mrl::MemoryLogger>();
    const mrl::MemoryLogger* log = logger.get();
    mrl::LogManager::Instance().AddLogger("logged-child", std::move(logger));
    body();
    std::string text;
    for (const mrl::LogMessage& message : log->GetMessages()) text += message.text + '\0';
    const bool sent = write(lines[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(sent ? 0 : kStatusLogNotSent);
  }
  close(lines[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(lines[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(lines[0]);
  if (child < 0) return run;
  EXPECT_EQ(waitpid(child, &run.status, 0), child);
  for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    run.log.push_back(text.substr(start, end - start));
  return run;
}

}  // namespace childtest
