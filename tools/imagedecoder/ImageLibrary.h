#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace vlm {

// The image library (DevIL with ILU), started for the whole process with an
// allocator that holds it to the memory budget of one image
// (ImageHeader::kMemoryBudget): a request that would take the bytes it holds
// past the budget fails, so a header field the header check does not model
// makes a load fail with the library's "out of memory" instead of taking
// gigabytes. Every block it hands out starts zeroed, with a zeroed margin
// after it, so that a pixel a file does not give (a run-length BMP's skip,
// an index past a short table) is the same on every load, never a byte an
// earlier image left in the heap. The decoders' own buffers (libjpeg's, libpng's) do not come
// through it: the header check stays the first line, and every image file is
// loaded through Load, which runs it. The game does not link it: it runs in
// the image decoder program (tools/imagedecoder), and in the tests and
// benchmarks that call it directly.
class ImageLibrary {
 public:
  // Installs the allocator (once, before the library allocates anything) and
  // starts the library, loading unsigned bytes with the origin at the lower
  // left; safe to call again after the library was shut down (ilShutDown).
  static void Start();

  // Reads the file's header (ImageHeader) and, when it declares an image
  // with no side beyond maxSide that the library can hold within the budget,
  // loads the file into the bound image, rows from the origin set with
  // ilOriginFunc whatever reader read it. False, with the reason, when the
  // header is refused or the library fails to load it.
  static bool Load(const std::string& path, std::uint32_t maxSide, std::string& reason);
  // The same for the open file `file`, from its start, in the format
  // `name`'s extension gives: the image decoder loads the descriptor the
  // game handed it and opens no file itself. The descriptor stays open.
  static bool Load(const std::string& name, int file, std::uint32_t maxSide, std::string& reason);

  // The pixels of an image converted for the renderer: 8-bit rows, RGB or,
  // for an image with alpha, RGBA, held by the bound image.
  struct Converted {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerPixel = 0;  // 3 or 4
    bool translucent = false;         // any alpha byte below 255
    const unsigned char* pixels = nullptr;
  };
  // Loads as Load does and converts the bound image to 8-bit RGB or RGBA;
  // the pixels stay valid while the bound image lives unchanged.
  static bool LoadConverted(const std::string& path, std::uint32_t maxSide, Converted& image, std::string& reason);

  // Where converted pixels go: memory for width x height x bytesPerPixel
  // bytes, or null when there is none for them.
  using PixelTarget =
      std::function<unsigned char*(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel)>;
  // Loads the open file as Load does and writes the pixels, converted as
  // LoadConverted converts them, to the memory the target gives;
  // `image.pixels` points there. An 8-bit RGB or BGR image, with alpha or
  // without, is converted on its way there in one pass, with no copy of its
  // own in the library.
  static bool LoadConvertedInto(const std::string& name, int file, std::uint32_t maxSide, const PixelTarget& target,
                                Converted& image, std::string& reason);

  // Whether the last Load on this thread was refused by the header check,
  // before the library read anything: nothing of that file is left in it.
  static bool RefusedBeforeLoading();

  // A new image of the library, bound while it lives and deleted with all
  // it holds (DeleteImage) after.
  class ScopedImage {
   public:
    ScopedImage();
    ~ScopedImage();
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;

   private:
    unsigned int mName = 0;
  };

  // Deletes the image (a name from ilGenImages) with all it holds. The
  // library's own delete loses the mipmaps of every cube map face but the
  // last, so each face's levels are released first.
  static void DeleteImage(unsigned int image);

  // The text of the library's oldest pending error (a generic one when none
  // is pending); every pending error is cleared, so the next failure is
  // reported for itself.
  static std::string TakeError();

  // The most the allocator lets the library hold: ImageHeader::kMemoryBudget
  // unless set. Tests lower it, so that a refusal needs no gigabyte.
  static std::uint64_t Budget();
  static void SetBudget(std::uint64_t bytes);

  // What the library holds now, and the most it has held since the last reset.
  static std::uint64_t BytesHeld();
  static std::uint64_t PeakBytesHeld();
  static void ResetPeak();
};

}  // namespace vlm
