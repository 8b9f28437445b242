// The image decoder's sandbox (tools/imagedecoder/ImageDecodeSandbox.h):
// once started, the decoder may make the calls its loop makes and no other.
// The probe program beside the tests enters the same sandbox and makes the
// one call it is asked for; whatever code a hostile file might run would
// want to open a file, start a program or reach the network, and each of
// those ends the probe with SIGSYS, as a crash ends it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "../GLTestSupport.h"
#include "mrl/FileSystem.h"

namespace tvk {
namespace {

// The wait status of the probe after `call`, its standard input the probe's
// own file: a file of several pages, open for reading, as an image is.
int ProbeStatus(const std::string& call) {
  const std::string probe = mrl::FileSystem::Instance().FindProgram("", "imagedecoder_sandbox_probe");
  if (probe.empty()) {
    ADD_FAILURE() << "no imagedecoder_sandbox_probe beside the tests";
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, probe.c_str(), O_RDONLY, 0);
  char* const argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(call.c_str()), nullptr};
  char* const noEnvironment[] = {nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, noEnvironment);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "the probe cannot be started";
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Reading the file it was given as the decoder reads an image, through a
// stream and a mapping, and using its heap, small blocks and large.
TEST(ImageDecoderSandboxTest, TheCallsOfTheDecodersLoopAreAllowed) {
  const int status = ProbeStatus("loop");
  ASSERT_TRUE(WIFEXITED(status)) << "ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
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
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ImageDecoderSandboxRefusalTest,
    ::testing::Values(RefusedCall{"OpeningAFile", "open"},  // the image again, for writing, by /proc/self/fd
                      RefusedCall{"StartingAProgram", "start-a-program"},
                      RefusedCall{"MakingASocket", "make-a-socket"},
                      RefusedCall{"MappingExecutableMemory", "map-executable-memory"},
                      RefusedCall{"WritingToStandardError", "write-to-standard-error"}),
    test::CaseName());

}  // namespace
}  // namespace tvk
