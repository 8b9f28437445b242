// A program for the tests: enters the image decoder's sandbox
// (ImageDecodeSandbox) and then makes the one call its argument names, so
// that a test sees which calls the sandbox lets through and which end the
// process with SIGSYS. Exit status 0 when the call returned, whatever it
// returned; 2 when the sandbox could not be entered or the call is unknown.
// "loop" makes the calls the decoder's loop makes on standard input, a file
// the test opened, and on a heap of its own.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ImageDecodeSandbox.h"

namespace {

constexpr int kSocket = 3;  // as the decoder's; the probe has none there

void ReadAsTheLoopDoes() {
  struct stat status;
  fstat(STDIN_FILENO, &status);
  char bytes[16];
  pread(STDIN_FILENO, bytes, sizeof bytes, 0);
  FILE* stream = fdopen(dup(STDIN_FILENO), "rb");
  if (stream) {
    std::fseek(stream, 0, SEEK_SET);
    std::fread(bytes, 1, sizeof bytes, stream);
    std::fclose(stream);
  }
  void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
  if (mapped != MAP_FAILED) munmap(mapped, 4096);
  void* large = std::malloc(std::size_t{64} << 20);  // mapped, not from the heap
  std::memset(large, 1, 4096);
  std::free(large);
  void* small = std::malloc(1024);
  std::free(small);
}

bool Try(const std::string& call) {
  if (call == "loop") {
    ReadAsTheLoopDoes();
  } else if (call == "open") {
    open("/proc/self/fd/0", O_RDWR);
  } else if (call == "start-a-program") {
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    execv(argv[0], argv);
  } else if (call == "make-a-socket") {
    socket(AF_INET, SOCK_STREAM, 0);
  } else if (call == "map-executable-memory") {
    mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else if (call == "write-to-standard-error") {
    write(STDERR_FILENO, "x", 1);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string problem;
  if (!vlm::ImageDecodeSandbox::Enter(kSocket, problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 2;
  }
  return Try(argv[1]) ? 0 : 2;
}
