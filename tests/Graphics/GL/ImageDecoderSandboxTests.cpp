// The image decoder's sandbox (tools/imagedecoder/ImageDecodeSandbox.h):
// once started, the decoder may make the calls its loop makes, on its own
// descriptors, and no other. The probe program beside the tests enters the
// same sandbox and makes the one call it is asked for; whatever code a
// hostile file might run would want to open a file, start a program, reach
// the network, change or read a descriptor of the game's or look a file up
// by its name, and each of those ends the probe with SIGSYS, as a crash
// ends it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>

#include "../GLTestSupport.h"
#include "../GraphicsTestFiles.h"
#include "mrl/Descriptor.h"
#include "mrl/FileSystem.h"
#include "vlm/util/ImageDecodeMessages.h"

namespace tvk {
namespace {

// The numbers the probe finds its descriptors at (ImageDecodeSandbox): the
// socket's (a pipe's end: the probe sends nothing), the image, the pixel
// buffer, and a file of the test's in the place of one of the game's.
constexpr int kSocketAt = 3;
constexpr int kImageAt = 4;
constexpr int kPixelBufferAt = 5;
constexpr int kOtherAt = 7;

constexpr char kOtherFileText[] = "a line of the game's log\n";

std::string OtherFile() { return test::TemporaryFolder() + "sandbox-other.txt"; }

// The descriptor moved above the numbers the probe is given its descriptors
// at, so that placing one there cannot close another before it is placed.
int AboveTheProbes(int descriptor) {
  const int moved = descriptor < 0 ? -1 : fcntl(descriptor, F_DUPFD_CLOEXEC, 64);
  if (descriptor >= 0) close(descriptor);
  return moved;
}

mrl::Descriptor NewPixelBuffer() { return mrl::Descriptor(AboveTheProbes(memfd_create("probe pixels", MFD_CLOEXEC))); }

// The process group a probe is started in: the test's own, a new one, or
// another probe's.
constexpr pid_t kTheTestsGroup = -1;
constexpr pid_t kANewGroup = 0;

// The probe started for `call`, given a pipe, an image (the probe's own
// file: several pages, open for reading, as an image is), the pixel buffer
// and the other file open for reading and writing, in `group` and with the
// signals `blocked` blocked; -1 when it cannot be.
pid_t StartProbe(const std::string& call, const mrl::Descriptor& pixels, pid_t group = kTheTestsGroup,
                 const sigset_t* blocked = nullptr) {
  const std::string probe = mrl::FileSystem::Instance().FindProgram("", "imagedecoder_sandbox_probe");
  if (probe.empty()) {
    ADD_FAILURE() << "no imagedecoder_sandbox_probe beside the tests";
    return -1;
  }
  // The test's other file, written afresh with its text, as the probe must leave it.
  test::WriteTestFile("sandbox-other.txt", std::string(kOtherFileText));
  const mrl::Descriptor other(AboveTheProbes(open(OtherFile().c_str(), O_RDWR | O_CLOEXEC)));
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
  const mrl::Descriptor ours(ends[1]);
  const mrl::Descriptor theirs(AboveTheProbes(ends[0]));
  if (!pixels.IsOpen() || !other.IsOpen() || !theirs.IsOpen()) {
    ADD_FAILURE() << "no pipe, pixel buffer or other file for the probe";
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs.Get(), kSocketAt);
  posix_spawn_file_actions_addopen(&actions, kImageAt, probe.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pixels.Get(), kPixelBufferAt);
  posix_spawn_file_actions_adddup2(&actions, other.Get(), kOtherAt);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = 0;
  if (group != kTheTestsGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, group);
  }
  if (blocked) {
    flags |= POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setsigmask(&attributes, blocked);
  }
  posix_spawnattr_setflags(&attributes, flags);
  char* const argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(call.c_str()), nullptr};
  char* const noEnvironment[] = {nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, probe.c_str(), &actions, &attributes, argv, noEnvironment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "the probe cannot be started";
    return -1;
  }
  return pid;
}

int WaitStatus(pid_t pid) {
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The wait status of the probe after `call`.
int ProbeStatus(const std::string& call) { return WaitStatus(StartProbe(call, NewPixelBuffer())); }

// Reading the image as the decoder reads it, by the header check's reads
// at an offset and through the library's stream (whose fstat, by an empty
// path, is answered with the image's size); growing, mapping and closing
// the pixel buffer; and using its heap, small blocks and large.
TEST(ImageDecoderSandboxTest, TheCallsOfTheDecodersLoopAreAllowed) {
  const int status = ProbeStatus("loop");
  ASSERT_TRUE(WIFEXITED(status)) << "ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a call of the loop failed";
}

// Growing the pixel buffer with ftruncate, which the filter allows, stops at
// the largest buffer an image within the budget needs: a length past it
// fails with EFBIG and leaves the buffer's size as it was, so code running in
// the decoder cannot take the machine's memory through the game's buffer.
TEST(ImageDecoderSandboxTest, ThePixelBufferGrowsToTheLargestBudgetAndNoFurther) {
  const mrl::Descriptor pixels = NewPixelBuffer();
  const int status = WaitStatus(StartProbe("grow-the-pixel-buffer", pixels));
  ASSERT_TRUE(WIFEXITED(status)) << "ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 4
                                            ? "the pixel buffer grew past the limit, or was not refused with EFBIG"
                                            : "growing the pixel buffer within the limit failed");
  struct stat buffer;
  ASSERT_EQ(fstat(pixels.Get(), &buffer), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(buffer.st_size), vlm::kImageMemoryBudget);
}

// Whether SIGSYS waits in the process's pending signals, its own or its
// thread's.
bool SigsysIsPending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    const bool pendingSet = line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0;
    if (pendingSet && (std::stoull(line.substr(7), nullptr, 16) & (std::uint64_t{1} << (SIGSYS - 1))) != 0)
      return true;
  }
  return false;
}

// The sandbox's handler ends the process on SIGSYS for a call it refuses; it
// must do so reaching no other process, even were the filter to allow the
// calls it makes. Outside the filter, in a group of its own with another
// process, the probe ends on SIGSYS and the other process never gets it:
// that one blocks SIGSYS, so a signal sent to it stays pending, there to be
// seen, from before the probe has ended.
TEST(ImageDecoderSandboxTest, TheHandlersEndingSignalsNoOtherProcessOfItsGroup) {
  const mrl::Descriptor pixels = NewPixelBuffer();
  sigset_t sigsys;
  sigemptyset(&sigsys);
  sigaddset(&sigsys, SIGSYS);
  const pid_t sibling = StartProbe("wait", pixels, kANewGroup, &sigsys);
  ASSERT_GT(sibling, 0);
  const int status = WaitStatus(StartProbe("end-as-a-refused-call", pixels, sibling));
  const bool siblingSignalled = SigsysIsPending(sibling);
  kill(sibling, SIGKILL);
  WaitStatus(sibling);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSYS);
  EXPECT_FALSE(siblingSignalled) << "the other process of the group was sent SIGSYS";
}

struct RefusedCall {
  const char* name;
  const char* call;
};

class ImageDecoderSandboxRefusalTest : public ::testing::TestWithParam<RefusedCall> {};

TEST_P(ImageDecoderSandboxRefusalTest, EndsTheProcessWithSIGSYS) {
  const int status = ProbeStatus(GetParam().call);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSYS);
  struct stat other;
  ASSERT_EQ(stat(OtherFile().c_str(), &other), 0);
  EXPECT_EQ(other.st_size, static_cast<off_t>(sizeof kOtherFileText - 1)) << "the other file was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ImageDecoderSandboxRefusalTest,
    ::testing::Values(
        RefusedCall{"OpeningAFile", "open"},  // the image again, for writing, by /proc/self/fd
        RefusedCall{"StartingAProgram", "start-a-program"}, RefusedCall{"MakingASocket", "make-a-socket"},
        RefusedCall{"MappingExecutableMemory", "map-executable-memory"},
        RefusedCall{"WritingToStandardError", "write-to-standard-error"},
        // The standard streams, the game's log or terminal before the sandbox.
        RefusedCall{"TruncatingStandardOutput", "truncate-standard-output"},
        RefusedCall{"SeekingStandardError", "seek-standard-error"},
        RefusedCall{"ReadingStandardInput", "read-standard-input"},
        // A descriptor that is not the decoder's.
        RefusedCall{"TruncatingAnother", "truncate-another"}, RefusedCall{"SeekingAnother", "seek-another"},
        RefusedCall{"ReadingAnother", "read-another"}, RefusedCall{"FstatOfAnother", "fstat-another"},
        RefusedCall{"MappingAnother", "map-another"}, RefusedCall{"CopyingAnother", "copy-another"},
        // A call on one of its own descriptors that is not meant for it.
        RefusedCall{"TruncatingTheImage", "truncate-the-image"},
        RefusedCall{"MappingTheImageShared", "map-the-image-shared"},
        RefusedCall{"SendingOnTheImage", "send-on-the-image"},
        RefusedCall{"TruncatingThePixelBufferByAWideNumber", "truncate-the-pixel-buffer-by-a-wide-number"},
        // Looking a file up by name, which tells whether it exists.
        RefusedCall{"FstatatByNameWithTheEmptyPathFlag", "fstatat-by-name-with-empty-path-flag"},
        RefusedCall{"FstatatByNameFromTheImage", "fstatat-by-name-from-the-image"},
        RefusedCall{"Stat", "stat"}, RefusedCall{"Lstat", "lstat"}, RefusedCall{"Statx", "statx"},
        RefusedCall{"Openat", "openat"}, RefusedCall{"Access", "access"}, RefusedCall{"Readlink", "readlink"}),
    test::CaseName());

}  // namespace
}  // namespace tvk
