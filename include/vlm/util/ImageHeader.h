#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vlm {

// The size an image file declares, read from its header before the image
// library sees the file, so that a damaged or hostile header never makes it
// allocate, convert or flip an image of its claimed size.
//
// Formats are told by the file's extension, as the image library picks its
// reader: TGA, PNG, BMP, JPEG and DDS. Any other extension is refused. An
// image is refused when a side (width, height, or a volume's depth) is 0
// or above the largest side allowed, or when the file holds fewer bytes
// after the header than the header's size needs: every pixel for
// uncompressed TGA, BMP and DDS (the first level), one byte of each 128
// pixels (plus a pixel's bytes) for run-length TGA, and for PNG image data of
// at least 1/1032 of the rows it unpacks to (deflate's largest ratio). Run-
// length BMP and JPEG have no such lower bound: only their sides count.
//
// Other fields the image library sizes buffers by are checked too: a BMP's
// colour table (at most 2^bits colours up to 8 bits a pixel, and within the
// file), a DDS's linear size (at most the first level's size) and a volume's
// depth (whatever the flags say). A JPEG's markers are walked as a decoder
// walks them, and every frame header met counts. A DDS cube map short of
// faces is refused: it takes the library down.
struct ImageHeader {
  // No format here has sides beyond this; larger limits are cut to it.
  static constexpr std::uint32_t kLargestSide = 65535;
  // The most memory the image library may hold at once for one image.
  static constexpr std::uint64_t kMemoryBudget = std::uint64_t{1} << 30;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 1;

  // The header of the file when it is an image of a format read here with
  // every side at most maxSide and enough data for its size; otherwise none,
  // with the reason in `problem`.
  static std::optional<ImageHeader> Read(const std::string& path, std::uint32_t maxSide, std::string& problem);
};

}  // namespace vlm
