#include "ImageLibrary.h"

#include <IL/il.h>
#include <IL/ilu.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ImageHeader.h"
#include "mrl/Descriptor.h"

namespace vlm {

namespace {

std::atomic<std::uint64_t> sHeld{0};
std::atomic<std::uint64_t> sPeak{0};
std::atomic<std::uint64_t> sBudget{ImageHeader::kMemoryBudget};
thread_local bool sRefusedBeforeLoading = false;

// Each block starts with its size, so a release knows what it gives back;
// the prefix keeps the library's data as aligned as malloc's own.
constexpr size_t kPrefix = alignof(std::max_align_t);
// Zeroed bytes after each block, not counted in the budget: the readers
// look a colour index up unchecked, so an index of 8 bits past a short
// table of 4-byte entries reads up to this far past the table's block.
constexpr size_t kZeroedMargin = 256 * 4;

void NotePeak(std::uint64_t held) {
  std::uint64_t peak = sPeak.load(std::memory_order_relaxed);
  while (held > peak && !sPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
}

void* ILAPIENTRY BudgetedAlloc(const ILsizei size) {
  const std::uint64_t budget = sBudget.load(std::memory_order_relaxed);
  std::uint64_t held = sHeld.load(std::memory_order_relaxed);
  do {
    if (size > budget - std::min(held, budget)) return nullptr;
  } while (!sHeld.compare_exchange_weak(held, held + size, std::memory_order_relaxed));
  // Every block starts zeroed, its margin too: a reader that passes over
  // pixels (a run-length BMP's delta or early end) or reads a little past a
  // block (an index beyond a short colour table) finds bytes no file gave,
  // and those must be the same on every decode, never what an earlier image
  // left in the heap. A pixel passed over is then colour 0, one indexing
  // past its table black.
  auto* block = static_cast<unsigned char*>(std::calloc(1, kPrefix + size + kZeroedMargin));
  if (!block) {
    sHeld.fetch_sub(size, std::memory_order_relaxed);
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  NotePeak(held + size);
  return block + kPrefix;
}

void ILAPIENTRY BudgetedFree(const void* data) {
  if (!data) return;
  auto* block = const_cast<unsigned char*>(static_cast<const unsigned char*>(data)) - kPrefix;
  ILsizei size = 0;
  std::memcpy(&size, block, sizeof size);
  sHeld.fetch_sub(size, std::memory_order_relaxed);
  std::free(block);
}

bool HasAlpha() {
  switch (ilGetInteger(IL_IMAGE_FORMAT)) {
    case IL_RGBA:
    case IL_BGRA:
    case IL_LUMINANCE_ALPHA:
    case IL_ALPHA:
      return true;
    case IL_COLOUR_INDEX: {
      const ILint palette = ilGetInteger(IL_PALETTE_TYPE);
      return palette == IL_PAL_RGBA32 || palette == IL_PAL_BGRA32;
    }
    default:
      return false;
  }
}

// Whether any alpha byte of the RGBA rows is below 255.
bool AnyTranslucentPixel(const unsigned char* data, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i) {
    if (data[i * 4 + 3] < 255) return true;
  }
  return false;
}

// The image's pixels, as they are, in the renderer's layout: 8-bit RGB or
// RGBA in either channel order. Palettes, grey and wider channels need the
// library's conversion.
bool IsByteColour(ILenum format) {
  if (ilGetInteger(IL_IMAGE_TYPE) != IL_UNSIGNED_BYTE) return false;
  return format == IL_RGB || format == IL_BGR || format == IL_RGBA || format == IL_BGRA;
}

// The pixel writers run over every byte of an image: built for the
// processor's wider vector units too where it has them.
#define TVK_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))

// Pixels of three bytes, the first and third swapped when asked.
TVK_PIXEL_LOOP void WriteRgb(const unsigned char* __restrict source, unsigned char* __restrict target, size_t pixels, bool swap) {
  if (!swap) {
    std::memcpy(target, source, pixels * 3);
    return;
  }
  for (size_t i = 0; i < pixels; ++i) {
    target[i * 3] = source[i * 3 + 2];
    target[i * 3 + 1] = source[i * 3 + 1];
    target[i * 3 + 2] = source[i * 3];
  }
}

// Pixels of four bytes, red and blue swapped when asked; whether any alpha
// byte is below 255, found on the way.
TVK_PIXEL_LOOP bool WriteRgba(const unsigned char* __restrict source, unsigned char* __restrict target, size_t pixels, bool swap) {
  std::uint32_t allAlpha = 0xffffffffu;
  for (size_t i = 0; i < pixels; ++i) {
    std::uint32_t pixel;
    std::memcpy(&pixel, source + i * 4, 4);
    allAlpha &= pixel;
    if (swap) pixel = (pixel & 0xff00ff00u) | ((pixel >> 16) & 0xffu) | ((pixel & 0xffu) << 16);
    std::memcpy(target + i * 4, &pixel, 4);
  }
  return (allAlpha >> 24) != 0xffu;  // little-endian: alpha is the fourth byte
}

// The bound image converted by the library to what the renderer is given:
// 8-bit RGB, or RGBA for an image with alpha (TGA and BMP come as BGR, grey
// images with one or two bytes a pixel, palettes as indexes).
bool ConvertForRenderer(std::string& reason) {
  if (ilConvertImage(HasAlpha() ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE) == IL_TRUE) return true;
  reason = ImageLibrary::TakeError();
  return false;
}

// The bound image's sides and bytes a pixel once it is in the renderer's
// layout (IsByteColour).
void Describe(ILenum format, ImageLibrary::Converted& image) {
  image.width = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_WIDTH));
  image.height = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_HEIGHT));
  image.bytesPerPixel = format == IL_RGBA || format == IL_BGRA ? 4 : 3;
}

int OpenToRead(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

// Loads the open file from its start into the bound image, as the library
// loads a file it opens by name, through a stream over a copy of the
// descriptor: the caller's descriptor stays open. The stream is given its
// buffer, so that it does not ask the file's status to size one (the C
// library's fstat goes by an empty path, which the decoder's sandbox
// answers only through a signal handler).
bool LoadFromStart(ILenum type, int file, std::string& reason) {
  const int copy = dup(file);
  FILE* stream = copy >= 0 ? fdopen(copy, "rb") : nullptr;
  if (!stream) {
    if (copy >= 0) close(copy);
    reason = "the file cannot be read";
    return false;
  }
  char buffer[BUFSIZ];
  setvbuf(stream, buffer, _IOFBF, sizeof buffer);
  const bool loaded = std::fseek(stream, 0, SEEK_SET) == 0 && ilLoadF(type, stream) == IL_TRUE;
  std::fclose(stream);
  if (!loaded) reason = ImageLibrary::TakeError();
  return loaded;
}

// Rows of the bound image from the origin the library was asked for. Most
// readers turn their rows so as they load, but not all (the OS/2 bitmap
// reader keeps the file's bottom row first); each records the origin of
// what it holds, so one flip here serves every form, a reader that turns
// its rows later too.
bool InTheOriginAsked(std::string& reason) {
  const ILint asked = ilGetInteger(IL_ORIGIN_MODE);
  if (ilGetInteger(IL_IMAGE_ORIGIN) == asked) return true;
  if (iluFlipImage() != IL_TRUE) {
    reason = ImageLibrary::TakeError();
    return false;
  }
  ilRegisterOrigin(static_cast<ILenum>(asked));
  return true;
}

}  // namespace

void ImageLibrary::Start() {
  // The library frees what it allocated with the functions set now, so they
  // are set once, before its first allocation, and kept across shutdowns.
  static const bool installed = [] {
    ilSetMemory(&BudgetedAlloc, &BudgetedFree);
    return true;
  }();
  (void)installed;
  ilInit();
  iluInit();
  // Images load as unsigned bytes with the origin asked for: the lower left,
  // as OpenGL reads rows, unless a load asks for another.
  ilEnable(IL_ORIGIN_SET);
  ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
  ilEnable(IL_TYPE_SET);
  ilTypeFunc(IL_UNSIGNED_BYTE);
}

bool ImageLibrary::Load(const std::string& path, std::uint32_t maxSide, std::string& reason) {
  const mrl::Descriptor file(OpenToRead(path));
  return Load(path, file.Get(), maxSide, reason);
}

bool ImageLibrary::Load(const std::string& name, int file, std::uint32_t maxSide, std::string& reason) {
  const std::optional<ImageHeader> header = ImageHeader::Read(name, file, maxSide, reason);
  sRefusedBeforeLoading = !header;
  if (!header) return false;
  TakeError();  // a failure left by an earlier call is not this file's
  if (!LoadFromStart(ilTypeFromExt(name.c_str()), file, reason)) return false;
  // The sides the header check weighed are the ones loaded, or the check
  // did not read this file as the library did.
  const auto width = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_WIDTH));
  const auto height = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_HEIGHT));
  if (width == header->width && height == header->height) return InTheOriginAsked(reason);
  reason = "the image library read it as " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, not the " + std::to_string(header->width) + " x " + std::to_string(header->height) +
           " of its header";
  return false;
}

bool ImageLibrary::LoadConverted(const std::string& path, std::uint32_t maxSide, Converted& image,
                                 std::string& reason) {
  if (!Load(path, maxSide, reason) || !ConvertForRenderer(reason)) return false;
  Describe(static_cast<ILenum>(ilGetInteger(IL_IMAGE_FORMAT)), image);
  image.pixels = ilGetData();
  if (!image.pixels) {
    reason = "the image library gave no pixels";
    return false;
  }
  image.translucent =
      image.bytesPerPixel == 4 && AnyTranslucentPixel(image.pixels, static_cast<size_t>(image.width) * image.height);
  return true;
}

bool ImageLibrary::LoadConvertedInto(const std::string& name, int file, std::uint32_t maxSide,
                                     const PixelTarget& target, Converted& image, std::string& reason) {
  if (!Load(name, file, maxSide, reason)) return false;
  // An 8-bit RGB or BGR image goes to the target as it is, its channels
  // swapped on the way; any other is converted by the library first.
  if (!IsByteColour(static_cast<ILenum>(ilGetInteger(IL_IMAGE_FORMAT))) && !ConvertForRenderer(reason)) return false;
  const ILenum format = static_cast<ILenum>(ilGetInteger(IL_IMAGE_FORMAT));
  Describe(format, image);
  const unsigned char* source = ilGetData();
  unsigned char* pixels = source ? target(image.width, image.height, image.bytesPerPixel) : nullptr;
  if (!pixels) {
    reason = source ? "no memory for its pixels" : "the image library gave no pixels";
    return false;
  }
  const size_t count = static_cast<size_t>(image.width) * image.height;
  const bool swap = format == IL_BGR || format == IL_BGRA;
  if (image.bytesPerPixel == 4) {
    image.translucent = WriteRgba(source, pixels, count, swap);
  } else {
    WriteRgb(source, pixels, count, swap);
    image.translucent = false;
  }
  image.pixels = pixels;
  return true;
}

ImageLibrary::ScopedImage::ScopedImage() {
  ilGenImages(1, &mName);
  ilBindImage(mName);
}

ImageLibrary::ScopedImage::~ScopedImage() { DeleteImage(mName); }

void ImageLibrary::DeleteImage(unsigned int image) {
  ilBindImage(image);
  // Closing a face closes the faces after it, and forgets the closed face's
  // mipmaps on the way: each face is made a single pixel (which frees its
  // levels and the faces after it), from the last face back to the image.
  for (ILint face = ilGetInteger(IL_NUM_FACES); face >= 0; --face) {
    ilBindImage(image);
    if (ilActiveFace(static_cast<ILuint>(face))) ilTexImage(1, 1, 1, 1, IL_LUMINANCE, IL_UNSIGNED_BYTE, nullptr);
  }
  ilDeleteImages(1, &image);
}

std::string ImageLibrary::TakeError() {
  const ILenum first = ilGetError();
  for (ILenum next = first; next != IL_NO_ERROR;) next = ilGetError();
  return first != IL_NO_ERROR ? iluErrorString(first) : "the image library gave no reason";
}

bool ImageLibrary::RefusedBeforeLoading() { return sRefusedBeforeLoading; }

std::uint64_t ImageLibrary::Budget() { return sBudget.load(std::memory_order_relaxed); }
void ImageLibrary::SetBudget(std::uint64_t bytes) { sBudget.store(bytes, std::memory_order_relaxed); }

std::uint64_t ImageLibrary::BytesHeld() { return sHeld.load(std::memory_order_relaxed); }
std::uint64_t ImageLibrary::PeakBytesHeld() { return sPeak.load(std::memory_order_relaxed); }
void ImageLibrary::ResetPeak() { sPeak.store(sHeld.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace vlm
