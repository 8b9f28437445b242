#pragma once
// Writes small images as uncompressed 32-bit TGA files (the texture loader
// reads them through DevIL), whole, through a temporary file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tvk::tools {

class ImageFileWriter {
 public:
  struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 255;
  };
  // The pixel at (x, y), y counted from the bottom row.
  using Painter = std::function<Pixel(int x, int y)>;

  static std::vector<uint8_t> TgaBytes(int width, int height, const Painter& paint);
  static bool WriteTga(const std::string& path, int width, int height, const Painter& paint);
};

}  // namespace tvk::tools
