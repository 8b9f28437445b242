/*
 * Turns a painter callback into the bytes of an uncompressed 32-bit TGA, an 18-byte header
 * followed by pixels row by row, and WriteTga hands those bytes to the file system to replace the
 * file in one step.
 */
#include "ImageFileWriter.h"

#include <string_view>

#include "mrl/FileSystem.h"

namespace tvk::tools {

std::vector<uint8_t> ImageFileWriter::TgaBytes(int width, int height, const Painter& paint) {
  // Header: no id, no colour map, type 2 (true colour), origin bottom left,
  // 32 bits a pixel with 8 alpha bits.
  std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Width, then height, each as two bytes with the low byte first: 300 is written as 0x2c, 0x01.
  for (int value : {width, height}) {
    bytes.push_back(static_cast<uint8_t>(value & 0xff));
    bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
  }
  bytes.push_back(32);
  bytes.push_back(8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel pixel = paint(x, y);
      // TGA keeps each pixel as blue, green, red, alpha, and y = 0 is written first, which the
      // bottom-left origin makes the bottom row.
      bytes.insert(bytes.end(), {pixel.b, pixel.g, pixel.r, pixel.a});
    }
  }
  return bytes;
}

bool ImageFileWriter::WriteTga(const std::string& path, int width, int height, const Painter& paint) {
  const std::vector<uint8_t> bytes = TgaBytes(width, height, paint);
  return mrl::FileSystem::Instance().WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tvk::tools
