// A program for the tests: enters the image decoder's sandbox
// (ImageDecodeSandbox) and then makes the one call its argument names, so
// that a test sees which calls the sandbox lets through and which end the
// process with SIGSYS. The test starts it with a pipe's end at the decoder's
// socket's number, an image file at the image's number and a memory file at
// the pixel buffer's, as a request leaves them in the decoder, and a file of
// its own at kOtherAt, as a descriptor of the game's would be; the probe
// closes whatever else it was handed. Exit status 0 when the call returned,
// whatever it returned; 2 when the sandbox could not be entered or the call
// is unknown; for the checks it makes of several calls (the decoder's loop,
// growing the pixel buffer), 0 when each did what it must, 3 when a call the
// decoder needs failed and 4 when the pixel buffer grew past its limit or
// was not refused with EFBIG.
//
// Two calls need no sandbox: "end-as-a-refused-call" ends the process as the
// sandbox's handler ends it, from a SIGSYS handler but with no filter to
// refuse what the ending calls, and "wait" waits to be killed, as a process
// of the same group would, to see that the ending signals no other.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "ImageDecodeSandbox.h"

namespace {

using Sandbox = vlm::ImageDecodeSandbox;

constexpr int kOtherAt = Sandbox::kImageCopyAt + 1;

// The calls the decoder makes on a request's descriptors, each checked.
bool CallAsTheLoopDoes() {
  struct stat status;
  if (fstat(Sandbox::kImageAt, &status) != 0 || status.st_size < 16) return false;
  char bytes[16];
  if (pread(Sandbox::kImageAt, bytes, sizeof bytes, 0) != sizeof bytes) return false;
  FILE* stream = fdopen(dup(Sandbox::kImageAt), "rb");
  if (!stream) return false;
  const bool streamed = std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) == status.st_size &&
                        std::fseek(stream, 0, SEEK_SET) == 0 && std::fread(bytes, 1, sizeof bytes, stream) == sizeof bytes;
  std::fclose(stream);
  if (!streamed) return false;
  if (ftruncate(Sandbox::kPixelBufferAt, 8192) != 0 || fstat(Sandbox::kPixelBufferAt, &status) != 0 ||
      status.st_size != 8192)
    return false;
  void* pixels = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, Sandbox::kPixelBufferAt, 0);
  if (pixels == MAP_FAILED) return false;
  std::memset(pixels, 1, 8192);
  munmap(pixels, 8192);
  void* large = std::malloc(std::size_t{64} << 20);  // mapped, not from the heap
  if (!large) return false;
  std::memset(large, 1, 4096);
  std::free(large);
  void* small = std::malloc(1024);
  std::free(small);
  return close(Sandbox::kImageAt) == 0 && close(Sandbox::kPixelBufferAt) == 0;
}

enum Outcome { kDone = 0, kUnknown = 2, kCallFailed = 3, kGrewPastTheLimit = 4 };

std::uint64_t PixelBufferSize() {
  struct stat status;
  return fstat(Sandbox::kPixelBufferAt, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// A pixel buffer grows to the limit and no further: a larger length fails
// with EFBIG (the process does not end) and leaves the buffer as it was.
Outcome GrowThePixelBuffer() {
  constexpr std::uint64_t kLimit = Sandbox::kLargestPixelBuffer;
  if (ftruncate(Sandbox::kPixelBufferAt, 8192) != 0 || PixelBufferSize() != 8192) return kCallFailed;
  for (const std::uint64_t past : {kLimit + 1, std::uint64_t{3} << 30, std::uint64_t{1} << 62}) {
    if (ftruncate(Sandbox::kPixelBufferAt, static_cast<off_t>(past)) == 0 || errno != EFBIG) return kGrewPastTheLimit;
    if (PixelBufferSize() != 8192) return kGrewPastTheLimit;
  }
  if (ftruncate(Sandbox::kPixelBufferAt, static_cast<off_t>(kLimit)) != 0 || PixelBufferSize() != kLimit)
    return kCallFailed;
  return kDone;
}

// As the trap's handler ends the process, but with nothing refused: the
// ending alone must keep its signal to this process.
void EndFromASigsysHandler() {
  struct sigaction handler {};
  handler.sa_handler = [](int) { Sandbox::EndAsARefusedCallDoes(); };
  sigemptyset(&handler.sa_mask);
  sigaction(SIGSYS, &handler, nullptr);
  raise(SIGSYS);
}

const std::map<std::string, std::function<Outcome()>>& Checks() {
  static const std::map<std::string, std::function<Outcome()>> checks = {
      {"loop", [] { return CallAsTheLoopDoes() ? kDone : kCallFailed; }},
      {"grow-the-pixel-buffer", GrowThePixelBuffer},
  };
  return checks;
}

const std::map<std::string, std::function<void()>>& Calls() {
  static const std::map<std::string, std::function<void()>> calls = {
      {"open", [] { open("/proc/self/fd/4", O_RDWR); }},
      {"start-a-program",
       [] {
         char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
         execv(argv[0], argv);
       }},
      {"make-a-socket", [] { socket(AF_INET, SOCK_STREAM, 0); }},
      {"map-executable-memory",
       [] { mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }},
      {"write-to-standard-error", [] { write(STDERR_FILENO, "x", 1); }},
      // Descriptors not the decoder's own, or not the one a call is made on.
      {"truncate-standard-output", [] { ftruncate(STDOUT_FILENO, 0); }},
      {"seek-standard-error", [] { lseek(STDERR_FILENO, 0, SEEK_SET); }},
      {"read-standard-input", [] { char byte; read(STDIN_FILENO, &byte, 1); }},
      {"truncate-another", [] { ftruncate(kOtherAt, 0); }},
      {"seek-another", [] { lseek(kOtherAt, 0, SEEK_SET); }},
      {"read-another", [] { char byte; read(kOtherAt, &byte, 1); }},
      {"fstat-another", [] { struct stat status; fstat(kOtherAt, &status); }},
      {"map-another",
       [] { mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, kOtherAt, 0); }},
      {"copy-another", [] { dup(kOtherAt); }},
      {"truncate-the-image", [] { ftruncate(Sandbox::kImageAt, 0); }},
      {"map-the-image-shared",
       [] { mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, Sandbox::kImageAt, 0); }},
      {"send-on-the-image",
       [] {
         msghdr message{};
         sendmsg(Sandbox::kImageAt, &message, 0);
       }},
      // A descriptor's number with bits above its 32, which the kernel would cut off.
      {"truncate-the-pixel-buffer-by-a-wide-number",
       [] { syscall(SYS_ftruncate, (1L << 32) | Sandbox::kPixelBufferAt, 0); }},
      // Files looked up by name.
      {"fstatat-by-name-with-empty-path-flag",
       [] { struct stat status; fstatat(AT_FDCWD, "/etc/passwd", &status, AT_EMPTY_PATH); }},
      {"fstatat-by-name-from-the-image",
       [] { struct stat status; fstatat(Sandbox::kImageAt, "x", &status, AT_EMPTY_PATH); }},
      {"stat", [] { struct stat status; stat("/etc/passwd", &status); }},
      {"lstat", [] { struct stat status; lstat("/etc/passwd", &status); }},
      {"statx",
       [] { struct statx status; statx(AT_FDCWD, "/etc/passwd", 0, STATX_SIZE, &status); }},
      {"openat", [] { openat(AT_FDCWD, "/etc/passwd", O_RDONLY); }},
      {"access", [] { access("/etc/passwd", F_OK); }},
      {"readlink",
       [] {
         char target[64];
         readlink("/proc/self/exe", target, sizeof target);
       }},
  };
  return calls;
}

// What a request leaves the decoder holding, and the test's other file; any
// other descriptor the probe was handed goes.
void KeepOnlyTheTestsDescriptors() {
  close(Sandbox::kImageCopyAt);
  close_range(kOtherAt + 1, ~0u, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return kUnknown;
  KeepOnlyTheTestsDescriptors();
  const std::string call = argv[1];
  if (call == "end-as-a-refused-call") EndFromASigsysHandler();
  if (call == "wait") pause();
  const auto check = Checks().find(call);
  const auto named = Calls().find(call);
  if (check == Checks().end() && named == Calls().end()) return kUnknown;
  std::string problem;
  if (!Sandbox::Enter(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return kUnknown;
  }
  if (check != Checks().end()) return check->second();
  named->second();
  return kDone;
}
