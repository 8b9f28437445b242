#include "ImageDecodeSandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vlm {

namespace {

using Filter = std::unique_ptr<void, decltype(&seccomp_release)>;

struct Rule {
  int call;
  std::vector<scmp_arg_cmp> conditions;  // all of them hold
};

scmp_arg_cmp ArgumentIs(unsigned argument, std::uint32_t value) { return {argument, SCMP_CMP_EQ, value, 0}; }

// Memory may be mapped or protected for reading and writing, never for
// running code: a hostile file cannot place code and jump to it.
scmp_arg_cmp NotExecutable() { return {2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0}; }

bool AddRules(scmp_filter_ctx filter, int socket) {
  const auto own = static_cast<std::uint32_t>(socket);
  const Rule rules[] = {
      {SCMP_SYS(recvmsg), {ArgumentIs(0, own)}},
      {SCMP_SYS(sendmsg), {ArgumentIs(0, own)}},
      {SCMP_SYS(read), {}},
      {SCMP_SYS(pread64), {}},
      {SCMP_SYS(lseek), {}},
      {SCMP_SYS(fstat), {}},
      // The C library's fstat: a descriptor's own status, by an empty path.
      {SCMP_SYS(newfstatat), {ArgumentIs(3, AT_EMPTY_PATH)}},
      {SCMP_SYS(ftruncate), {}},  // the pixel buffer grows to the image
      {SCMP_SYS(dup), {}},        // the library's stream reads a copy of the file's descriptor
      {SCMP_SYS(fcntl), {ArgumentIs(1, F_GETFL)}},  // opening a stream over it asks its mode
      {SCMP_SYS(close), {}},
      {SCMP_SYS(mmap), {NotExecutable()}},
      {SCMP_SYS(mprotect), {NotExecutable()}},
      {SCMP_SYS(munmap), {}},
      {SCMP_SYS(mremap), {}},
      {SCMP_SYS(madvise), {}},
      {SCMP_SYS(brk), {}},
      {SCMP_SYS(exit), {}},
      {SCMP_SYS(exit_group), {}},
  };
  for (const Rule& rule : rules) {
    if (seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, rule.call, static_cast<unsigned>(rule.conditions.size()),
                               rule.conditions.data()) != 0)
      return false;
  }
  return true;
}

}  // namespace

bool ImageDecodeSandbox::Enter(int socket, std::string& problem) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    problem = std::string("no new privileges: ") + std::strerror(errno);
    return false;
  }
  const Filter filter(seccomp_init(SCMP_ACT_KILL_PROCESS), &seccomp_release);
  if (!filter || !AddRules(filter.get(), socket)) {
    problem = "the system-call filter cannot be built";
    return false;
  }
  if (const int error = seccomp_load(filter.get()); error != 0) {
    problem = std::string("the system-call filter cannot be installed: ") + std::strerror(-error);
    return false;
  }
  return true;
}

}  // namespace vlm
