#include "ImageDecodeSandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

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

// Compared with the whole 64-bit argument: a descriptor with bits above its
// 32 (which the kernel would cut off) is not the descriptor named.
scmp_arg_cmp ArgumentIs(unsigned argument, std::uint64_t value) { return {argument, SCMP_CMP_EQ, value, 0}; }

scmp_arg_cmp DescriptorIs(int descriptor) { return ArgumentIs(0, static_cast<std::uint64_t>(descriptor)); }

// Memory may be mapped or protected for reading and writing, never for
// running code: a hostile file cannot place code and jump to it.
scmp_arg_cmp NotExecutable() { return {2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0}; }

// A mapping of no file; its descriptor is not read.
scmp_arg_cmp Anonymous() { return {3, SCMP_CMP_MASKED_EQ, MAP_ANONYMOUS, MAP_ANONYMOUS}; }

scmp_arg_cmp MapsDescriptor(int descriptor) { return {4, SCMP_CMP_EQ, static_cast<std::uint64_t>(descriptor), 0}; }

// Each call on a descriptor is allowed on the descriptors it is made on in
// the decoder's loop, and on no other.
std::vector<Rule> Rules() {
  using S = ImageDecodeSandbox;
  return {
      {SCMP_SYS(recvmsg), {DescriptorIs(S::kSocketAt)}},
      {SCMP_SYS(sendmsg), {DescriptorIs(S::kSocketAt)}},
      {SCMP_SYS(pread64), {DescriptorIs(S::kImageAt)}},  // the header check
      {SCMP_SYS(read), {DescriptorIs(S::kImageCopyAt)}},  // the library's stream
      {SCMP_SYS(lseek), {DescriptorIs(S::kImageCopyAt)}},
      {SCMP_SYS(fstat), {DescriptorIs(S::kImageAt)}},
      {SCMP_SYS(fstat), {DescriptorIs(S::kPixelBufferAt)}},
      {SCMP_SYS(fstat), {DescriptorIs(S::kImageCopyAt)}},
      {SCMP_SYS(ftruncate), {DescriptorIs(S::kPixelBufferAt)}},  // the pixel buffer grows to the image
      {SCMP_SYS(dup), {DescriptorIs(S::kImageAt)}},  // the copy the library's stream reads
      {SCMP_SYS(fcntl), {DescriptorIs(S::kImageCopyAt), ArgumentIs(1, F_GETFL)}},  // opening the stream
      {SCMP_SYS(close), {DescriptorIs(S::kImageAt)}},
      {SCMP_SYS(close), {DescriptorIs(S::kPixelBufferAt)}},
      {SCMP_SYS(close), {DescriptorIs(S::kImageCopyAt)}},
      {SCMP_SYS(mmap), {NotExecutable(), Anonymous()}},
      {SCMP_SYS(mmap), {NotExecutable(), MapsDescriptor(S::kPixelBufferAt)}},
      {SCMP_SYS(mprotect), {NotExecutable()}},
      {SCMP_SYS(munmap), {}},
      {SCMP_SYS(mremap), {}},
      {SCMP_SYS(madvise), {}},
      {SCMP_SYS(brk), {}},
      {SCMP_SYS(rt_sigreturn), {}},  // the return from AnswerFstatByEmptyPath
      {SCMP_SYS(exit), {}},
      {SCMP_SYS(exit_group), {}},
  };
}

// The registers of a trapped call: its first four arguments and its result.
#if defined(__x86_64__)
std::uint64_t Argument(const ucontext_t& context, int index) {
  static constexpr int kRegisters[] = {REG_RDI, REG_RSI, REG_RDX, REG_R10};
  return static_cast<std::uint64_t>(context.uc_mcontext.gregs[kRegisters[index]]);
}
void SetResult(ucontext_t& context, long result) { context.uc_mcontext.gregs[REG_RAX] = result; }
#elif defined(__aarch64__)
std::uint64_t Argument(const ucontext_t& context, int index) { return context.uc_mcontext.regs[index]; }
void SetResult(ucontext_t& context, long result) { context.uc_mcontext.regs[0] = static_cast<std::uint64_t>(result); }
#else
#error "the image decoder's sandbox reads the trapped call's registers of x86-64 and AArch64 only"
#endif

// The C library's fstat asks for a descriptor's status by an empty path
// (newfstatat with AT_EMPTY_PATH), as the library's stream and the header
// check call it; but the filter cannot read a path, and the kernel looks up
// one that is not empty. So newfstatat never reaches the kernel: the filter
// traps it here, where the path can be read. An empty path with that flag is
// answered by the fstat call on the same descriptor, which the filter holds
// to the decoder's own; a path, or any other flag, ends the process.
void AnswerFstatByEmptyPath(int, siginfo_t* info, void* registers) {
  auto& context = *static_cast<ucontext_t*>(registers);
  const auto* path = reinterpret_cast<const char*>(Argument(context, 1));
  if (info->si_syscall != SYS_newfstatat || path == nullptr || path[0] != '\0' ||
      Argument(context, 3) != AT_EMPTY_PATH)
    ImageDecodeSandbox::EndAsARefusedCallDoes();
  const int savedErrno = errno;
  const long result = syscall(SYS_fstat, Argument(context, 0), Argument(context, 2));
  SetResult(context, result == -1 ? -errno : result);
  errno = savedErrno;
}

bool TrapFstatByEmptyPath() {
  struct sigaction action {};
  action.sa_sigaction = &AnswerFstatByEmptyPath;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGSYS, &action, nullptr) == 0;
}

bool AddRules(scmp_filter_ctx filter) {
  for (const Rule& rule : Rules()) {
    if (seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, rule.call, static_cast<unsigned>(rule.conditions.size()),
                               rule.conditions.data()) != 0)
      return false;
  }
  return seccomp_rule_add(filter, SCMP_ACT_TRAP, SCMP_SYS(newfstatat), 0) == 0 && TrapFstatByEmptyPath();
}

void PutBackStandardError(int standardError) {
  dup2(standardError, STDERR_FILENO);
  close(standardError);
}

// Standard input, output and error become /dev/null; the descriptor returned
// is a copy of the standard error there was, so that a failure to enter can
// still be told. -1 when they cannot be replaced.
// The copy is the lowest free number from the image's up: one the filter
// lets the sandbox close, as nothing is open there before a request comes
// but a request's own descriptors.
int ReplaceStandardStreams() {
  const int standardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, ImageDecodeSandbox::kImageAt);
  if (standardError < 0) return -1;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  bool replaced = null >= 0;
  for (int stream = STDIN_FILENO; replaced && stream <= STDERR_FILENO; ++stream)
    replaced = stream == null || dup2(null, stream) == stream;
  if (null > STDERR_FILENO) close(null);
  if (replaced) return standardError;
  PutBackStandardError(standardError);
  return -1;
}

// A file the decoder grows past the limit stays as it was, and the call
// fails with EFBIG: the signal the kernel sends with it is ignored, so that
// the decoder answers that it has no room for the pixels rather than ending.
// Soft and hard alike, and the filter refuses setrlimit and prlimit64: the
// limit is never raised again.
bool HoldFilesToTheLargestPixelBuffer() {
  const rlimit limit{ImageDecodeSandbox::kLargestPixelBuffer, ImageDecodeSandbox::kLargestPixelBuffer};
  return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace

// The filter ends the process for a call it refuses; the trap's handler,
// which ends it for a call it refuses itself, must end it alike: on SIGSYS,
// and signalling only this thread, so that no other process (the game, in
// the decoder's process group) can feel it, were the filter ever to allow
// killing. Each call here is refused by today's filter, which then ends the
// process at the first; were they allowed, SIGSYS's own action (ending the
// process) replaces the handler and the signal, unblocked, reaches this
// thread alone.
void ImageDecodeSandbox::EndAsARefusedCallDoes() {
  struct sigaction endsTheProcess {};
  endsTheProcess.sa_handler = SIG_DFL;
  sigaction(SIGSYS, &endsTheProcess, nullptr);
  sigset_t refusal;
  sigemptyset(&refusal);
  sigaddset(&refusal, SIGSYS);
  pthread_sigmask(SIG_UNBLOCK, &refusal, nullptr);
  raise(SIGSYS);
  __builtin_trap();
}

bool ImageDecodeSandbox::Enter(std::string& problem) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    problem = std::string("no new privileges: ") + std::strerror(errno);
    return false;
  }
  const Filter filter(seccomp_init(SCMP_ACT_KILL_PROCESS), &seccomp_release);
  if (!filter || !AddRules(filter.get())) {
    problem = "the system-call filter cannot be built";
    return false;
  }
  const int standardError = ReplaceStandardStreams();
  if (standardError < 0) {
    problem = std::string("standard input, output and error cannot be replaced: ") + std::strerror(errno);
    return false;
  }
  if (!HoldFilesToTheLargestPixelBuffer()) {
    problem = std::string("no limit on the size of its files: ") + std::strerror(errno);
    PutBackStandardError(standardError);
    return false;
  }
  if (const int error = seccomp_load(filter.get()); error != 0) {
    PutBackStandardError(standardError);
    problem = std::string("the system-call filter cannot be installed: ") + std::strerror(-error);
    return false;
  }
  close(standardError);
  return true;
}

}  // namespace vlm
