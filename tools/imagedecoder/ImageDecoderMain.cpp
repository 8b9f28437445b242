// The image decoder: started by the game with its socket at descriptor 3,
// decodes one image file at a time with the image library and hands the
// pixels back (ImageDecodeServer). It runs apart from the game so that the
// library's faults on a hostile file (a hang, a crash, a read past its
// buffers, a leak) end this process and never the game.
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ImageDecodeSandbox.h"
#include "ImageDecodeServer.h"
#include "ImageHeader.h"
#include "ImageLibrary.h"
#include "vlm/util/ImageDecodeMessages.h"

namespace {

// Beyond what the library may hold for one image (the budget its allocator
// keeps), room for the decoders' own buffers, which do not go through that
// allocator, a copy of the pixels on their way out, and the program itself.
constexpr std::uint64_t kAddressSpace = 2 * vlm::ImageHeader::kMemoryBudget + (std::uint64_t{512} << 20);

bool IsTheGamesChild() {
  // Ends with the game, even when the game is killed outright; a game gone
  // before this line leaves the decoder to init, and it ends at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  return getppid() != 1;
}

// The library allocates and frees an image's buffers for every image. Kept
// in the heap rather than mapped afresh each time, their pages are not made
// and cleared again for the next image: blocks up to 32 MiB come from the
// heap, and up to 64 MiB of freed heap stay for the next image.
void KeepImageBuffersForTheNextImage() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void LimitMemory() {
  const rlimit limit{kAddressSpace, kAddressSpace};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::perror("imagedecoder: no limit on its memory");
}

}  // namespace

int main() {
  if (!IsTheGamesChild()) return 1;
  // Nothing of the game's but the socket and the standard streams, which
  // become /dev/null as it enters the sandbox: until then, its reasons for
  // not serving reach the game's standard error.
  close_range(vlm::kImageDecoderSocket + 1, ~0u, 0);
  if (chdir("/") != 0) return 1;
  LimitMemory();
  KeepImageBuffersForTheNextImage();
  vlm::ImageLibrary::Start();
  // From here on it can do what its loop does and nothing more.
  std::string problem;
  if (!vlm::ImageDecodeSandbox::Enter(problem)) {
    std::fprintf(stderr, "imagedecoder: no sandbox, so no image is decoded: %s\n", problem.c_str());
    return 1;
  }
  return vlm::ImageDecodeServer(vlm::ImageDecodeSandbox::kSocketAt).Serve();
}
