#pragma once
#include <cstdint>

namespace vlm {

// The image library, started for the whole process with an allocator that
// holds it to the memory budget of one image (ImageHeader::kMemoryBudget):
// a request that would take the bytes it holds past the budget fails, so a
// header field the header check does not model makes a load fail with the
// library's "out of memory" instead of taking gigabytes. The decoders' own
// buffers (libjpeg's, libpng's) do not come through it: the header check
// stays the first line.
class ImageLibrary {
 public:
  // Installs the allocator (once, before the library allocates anything) and
  // starts the library; safe to call again after the library was shut down.
  static void Start();

  // What the library holds now, and the most it has held since the last reset.
  static std::uint64_t BytesHeld();
  static std::uint64_t PeakBytesHeld();
  static void ResetPeak();
};

}  // namespace vlm
