#pragma once
#include <cstdint>
#include <string>

#include "vlm/util/ImageDecodeMessages.h"

namespace vlm {

// What the decoder may still do once it has started, so that code a hostile
// file gets to run in the image library can do no more than the decoder's
// own loop does, on the decoder's own descriptors alone: receive a request
// and send the answer on its socket; read and seek the image and fstat it,
// grow, fstat and map the pixel buffer, copy the image for the library's
// stream and close them; map, unmap and protect memory that is never
// executable, and grow the heap; exit. No call it may make takes a path:
// it can neither change nor read a file of the game's, nor learn whether
// one exists. It gains no new privileges (a set-user-id program would not
// raise them) and any other system call, or a call from another
// architecture's table, ends the process at once with SIGSYS, as a crash
// ends it: the game reports the signal and starts a fresh decoder for the
// next image. No file it may grow grows past the largest pixel buffer: the
// pixel buffer's memory is the game's too, and a mapping of it is not held
// to the decoder's address-space limit. The C library's own messages on standard error go nowhere
// (standard error is /dev/null, and writing is refused), so a failed
// assertion or heap check ends with SIGSYS, not SIGABRT.
class ImageDecodeSandbox {
 public:
  // The descriptors the decoder holds in the sandbox, each at a number of
  // its own so that the filter can tell them apart; 0, 1 and 2 are
  // /dev/null, and no call may name them. A request's two descriptors are
  // the lowest free numbers when it is received, as nothing else is open:
  // the image, then the pixel buffer.
  static constexpr int kSocketAt = kImageDecoderSocket;
  static constexpr int kImageAt = kImageDecoderSocket + 1;
  static constexpr int kPixelBufferAt = kImageDecoderSocket + 2;
  // The image library reads the image through a stream over a copy of its
  // descriptor, the lowest free number while the request is held.
  static constexpr int kImageCopyAt = kImageDecoderSocket + 3;

  // The most a pixel buffer may grow to. The pixels the decoder writes there
  // are first held whole by the image library, whose allocator keeps them
  // within the request's budget, and no request's budget is above
  // kImageMemoryBudget; the limit is set once, for every request to come,
  // so it is the largest budget rather than this request's.
  static constexpr std::uint64_t kLargestPixelBuffer = kImageMemoryBudget;

  // Enters the sandbox for good, for this process and any it would start:
  // standard input, output and error become /dev/null, and the filter is
  // installed. False, with the reason, when that cannot be done (standard
  // error is then the one the process had): the decoder must not serve.
  static bool Enter(std::string& problem);

  // Ends this process on SIGSYS, as the filter ends it for a call it
  // refuses, signalling no other process whatever the filter allows.
  [[noreturn]] static void EndAsARefusedCallDoes();
};

}  // namespace vlm
