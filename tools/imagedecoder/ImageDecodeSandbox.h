#pragma once
#include <string>

namespace vlm {

// What the decoder may still do once it has started, so that code a hostile
// file gets to run in the image library can do no more than the decoder's
// own loop does: receive a request and send the answer on its socket; read,
// seek and fstat the descriptors it was given, grow the pixel buffer and
// copy or close them; map, unmap and protect memory that is never
// executable, and grow the heap; exit. It gains no new privileges (a
// set-user-id program would not raise them) and any other system call, or a
// call from another architecture's table, ends the process at once with
// SIGSYS, as a crash ends it: the game reports the signal and starts a fresh
// decoder for the next image. Nothing can be opened, started, written or
// sent elsewhere; the C library's own messages on standard error are refused
// too, so a failed assertion or heap check ends with SIGSYS, not SIGABRT.
class ImageDecodeSandbox {
 public:
  // Enters the sandbox for good, for this process and any it would start;
  // `socket` is the one descriptor the decoder sends and receives on. False,
  // with the reason, when the kernel refuses it: the decoder must not serve.
  static bool Enter(int socket, std::string& problem);
};

}  // namespace vlm
