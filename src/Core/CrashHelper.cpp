#include "Core/CrashHelper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mrl/LogManager.h"

namespace tvk {

namespace {

// The handler reads these; they are set before any crash can need them.
int sNoticeFd = -1;
pid_t sHelper = 0;
pid_t sStartedBy = 0;

const int kSignalsToReset[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM};

bool ReadWhole(int fd, void* target, size_t size) {
  auto* bytes = static_cast<char*>(target);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, bytes + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// The connection closes once every thread of the game has ended: waits for that,
// so that the question never stands beside a running game, but not forever.
void WaitForTheGameToEnd(int fd) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    const long long left = CrashHelper::sGameEndWaitSeconds * 1000LL - waited;
    if (left <= 0) return;
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char rest[256];
    const ssize_t got = read(fd, rest, sizeof rest);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
  }
}

[[noreturn]] void RunHelper(int noticeFd, CrashHelper::Answer answer) {
  prctl(PR_SET_NAME, "tvk crash", 0, 0, 0);
  // A crash of the helper itself takes its ordinary course.
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignalsToReset) sigaction(signal, &action, nullptr);

  CrashNotice notice;
  if (ReadWhole(noticeFd, &notice, sizeof notice)) {
    notice.dumpPath[sizeof notice.dumpPath - 1] = '\0';
    WaitForTheGameToEnd(noticeFd);
    answer(notice);
  }
  fflush(nullptr);
  // The helper is a copy of the game: none of the game's exit work is its own.
  _exit(0);
}

}  // namespace

bool CrashHelper::Start(Answer answer) {
  if (sHelper > 0 && sStartedBy == getpid()) return true;
  // A helper of the process this one was forked from is not ours to use.
  if (sNoticeFd >= 0) close(sNoticeFd);
  sNoticeFd = -1;
  sHelper = 0;

  // A socket pair rather than a pipe: a send to a helper that is gone fails
  // without raising SIGPIPE in the crashing game.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    MRL_LOG(mrl::LOG_WARNING) << "No crash helper (" << strerror(errno) << "): a crash will not offer a report.";
    return false;
  }
  // Output still buffered would otherwise be written twice.
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    MRL_LOG(mrl::LOG_WARNING) << "No crash helper (" << strerror(errno) << "): a crash will not offer a report.";
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (child == 0) {
    close(ends[1]);
    RunHelper(ends[0], answer);
  }
  close(ends[0]);
  sNoticeFd = ends[1];
  sHelper = child;
  sStartedBy = getpid();
  return true;
}

bool CrashHelper::HandOver(const CrashNotice& notice) {
  if (sNoticeFd < 0 || sStartedBy != getpid()) return false;
  const auto* bytes = reinterpret_cast<const char*>(&notice);
  size_t done = 0;
  while (done < sizeof notice) {
    const ssize_t wrote = send(sNoticeFd, bytes + done, sizeof notice - done, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

pid_t CrashHelper::ProcessId() { return sStartedBy == getpid() ? sHelper : 0; }

void CrashHelper::Stop() {
  if (sNoticeFd >= 0) close(sNoticeFd);
  sNoticeFd = -1;
  if (sHelper > 0 && sStartedBy == getpid()) {
    int status = 0;
    while (waitpid(sHelper, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sHelper = 0;
}

}  // namespace tvk
