#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "vlm/util/ImageHeader.h"

namespace vlm {

// The header check of icon and cursor files (".ico", ".cur"), the image
// library's one reader of those, modelled on that reader: it reads every
// image the directory lists, each a bitmap info header (the height counting
// the colour rows and the mask rows), a colour table, the colour rows and a
// mask of one bit a pixel, and keeps all of them at four bytes a pixel.
//
// An icon is refused when its directory or any image's rows run past the end
// of the file, when an image has a side of 0 or beyond maxSide, a bit count
// other than 1, 4, 8, 24 or 32, a colour table smaller than its pixel values
// need (the reader indexes it unchecked), or is compressed as PNG, or when
// its images together take more than the memory budget of one image. The
// sides given are those of the first image, the one the library shows.
class IconHeader {
 public:
  static std::optional<ImageHeader> Read(const std::string& path, std::uint32_t maxSide, std::string& problem);
};

}  // namespace vlm
