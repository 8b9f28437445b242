#pragma once
// Writing the fields of an image file's header, for the tests that make
// image files of their own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvk::test {

inline void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool big = false) {
  bytes[at + (big ? 1 : 0)] = static_cast<uint8_t>(value);
  bytes[at + (big ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool big = false) {
  Put16(bytes, at + (big ? 2 : 0), value & 0xffff, big);
  Put16(bytes, at + (big ? 0 : 2), value >> 16, big);
}

// An 18-byte TGA header of no image id and no colour map.
inline std::vector<uint8_t> TgaHeader(uint8_t type, uint8_t bits, uint32_t width, uint32_t height,
                                      uint8_t descriptor = 0) {
  std::vector<uint8_t> header(18, 0);
  header[2] = type;
  Put16(header, 12, width);
  Put16(header, 14, height);
  header[16] = bits;
  header[17] = descriptor;
  return header;
}

}  // namespace tvk::test
