#pragma once
// Writing image files byte by byte, header field by header field, for the
// tests that make image files of their own.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const std::vector<uint8_t>& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// A PNG chunk of the type and data, with its length and checksum, after the
// bytes so far.
inline void AppendBig32(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.insert(bytes.end(), {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                             static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}
inline void AppendPngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  AppendBig32(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBig32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A BMP of the pixel depth whose header declares `colours` table entries,
// with `entries` of them (grey levels) and `data` bytes of pixels after it.
inline std::vector<uint8_t> Bmp(uint16_t bits, uint32_t width, uint32_t height, uint32_t colours, uint32_t entries,
                                size_t data) {
  std::vector<uint8_t> bytes(54 + entries * 4 + data, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  Put32(bytes, 10, 54 + entries * 4);
  Put32(bytes, 14, 40);
  Put32(bytes, 18, width);
  Put32(bytes, 22, height);
  Put16(bytes, 26, 1);
  Put16(bytes, 28, bits);
  Put32(bytes, 46, colours);
  for (uint32_t i = 0; i < entries; ++i) std::fill_n(bytes.begin() + 54 + i * 4, 3, static_cast<uint8_t>(i * 64));
  return bytes;
}

// A BMP of the 12-byte OS/2 header, 24 bits a pixel, with `rows` rows of
// zeros (each padded to 4 bytes) after it.
inline std::vector<uint8_t> Os2Bmp(uint16_t width, uint16_t height, size_t rows) {
  std::vector<uint8_t> bytes(26 + rows * ((width * 3u + 3) / 4 * 4), 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  Put32(bytes, 10, 26);
  Put32(bytes, 14, 12);
  Put16(bytes, 18, width);
  Put16(bytes, 20, height);
  Put16(bytes, 22, 1);
  Put16(bytes, 24, 24);
  return bytes;
}

// A 40-byte bitmap info header, as BMPs, icons and cursors hold it; the
// height of an icon's image counts its colour rows and its mask rows.
inline std::vector<uint8_t> BitmapInfoHeader(uint32_t width, uint32_t height, uint16_t bits) {
  std::vector<uint8_t> header(40, 0);
  Put32(header, 0, 40);
  Put32(header, 4, width);
  Put32(header, 8, height);
  Put16(header, 12, 1);
  Put16(header, 14, bits);
  return header;
}

// An icon (type 1) or cursor (type 2) file whose directory lists `count`
// images, every entry pointing at one image: a bitmap info header of the
// width, full height (colour and mask rows), bits a pixel and colour count,
// then `tableAndRows` bytes. `offset` moves the image's start.
inline std::vector<uint8_t> IconFile(int count, int width, int fullHeight, int bits, uint32_t colours,
                                     size_t tableAndRows, uint32_t offset = 0, uint16_t type = 2) {
  const uint32_t imageStart = 6 + 16 * static_cast<uint32_t>(count);
  std::vector<uint8_t> bytes(imageStart, 0);
  Put16(bytes, 2, type);
  Put16(bytes, 4, static_cast<uint32_t>(count));
  for (uint32_t entry = 6; entry < imageStart; entry += 16) {
    bytes[entry] = bytes[entry + 1] = 16;
    Put16(bytes, entry + 4, 1);
    Put16(bytes, entry + 6, 1);
    Put32(bytes, entry + 8, static_cast<uint32_t>(40 + tableAndRows));
    Put32(bytes, entry + 12, imageStart + offset);
  }
  const std::vector<uint8_t> info =
      BitmapInfoHeader(static_cast<uint32_t>(width), static_cast<uint32_t>(fullHeight), static_cast<uint16_t>(bits));
  bytes.insert(bytes.end(), info.begin(), info.end());
  Put32(bytes, imageStart + 32, colours);
  bytes.resize(bytes.size() + tableAndRows, 0);
  return bytes;
}

// The DDS header fields beyond the sides and format.
struct DdsFields {
  uint32_t flags = 0;
  uint32_t linearSize = 0;
  uint32_t depth = 0;
  uint32_t caps2 = 0;
  uint32_t bitCount = 0;
  uint32_t mipmaps = 0;
  uint32_t pixelFlags = 0x4;  // compressed, by the four-character code
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
};

// A DDS header of the four-character code, the sides and fields, then
// `data` bytes of zeros.
inline std::vector<uint8_t> Dds(const char* fourCC, uint32_t width, uint32_t height, size_t data,
                                DdsFields fields = {}) {
  std::vector<uint8_t> bytes(128 + data, 0);
  std::copy_n("DDS ", 4, bytes.begin());
  Put32(bytes, 4, 124);
  Put32(bytes, 8, fields.flags);
  Put32(bytes, 12, height);
  Put32(bytes, 16, width);
  Put32(bytes, 20, fields.linearSize);
  Put32(bytes, 24, fields.depth);
  Put32(bytes, 28, fields.mipmaps);
  Put32(bytes, 76, 32);
  Put32(bytes, 80, fields.pixelFlags);
  std::copy_n(fourCC, 4, bytes.begin() + 84);
  Put32(bytes, 88, fields.bitCount);
  for (size_t i = 0; i < fields.masks.size(); ++i) Put32(bytes, 92 + 4 * i, fields.masks[i]);
  Put32(bytes, 108, fields.caps2 != 0 ? 0x1008 : 0x1000);  // a texture, "complex" when a cube map or volume
  Put32(bytes, 112, fields.caps2);
  return bytes;
}

// A baseline frame header (SOF0) of the sides, for one grey component.
inline std::vector<uint8_t> JpegFrame(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0xff, 0xc0, 0, 11, 8, 0, 0, 0, 0, 1, 1, 0x11, 0};
  Put16(bytes, 5, height, true);
  Put16(bytes, 7, width, true);
  return bytes;
}

}  // namespace tvk::test
