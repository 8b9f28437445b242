#include "vlm/util/ImageHeader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string_view>

#include "mrl/CountFits.h"

namespace vlm {

namespace {

// Reads bytes of a file at given offsets; every read checks the file's size.
class FileBytes {
 public:
  explicit FileBytes(const std::string& path) : mFile(path, std::ios::binary) {
    if (!mFile) return;
    mFile.seekg(0, std::ios::end);
    const std::streamoff end = mFile.tellg();
    mSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  bool IsOpen() const { return static_cast<bool>(mFile); }
  std::uint64_t Size() const { return mSize; }
  bool ReadAt(std::uint64_t offset, unsigned char* target, size_t count) {
    if (offset > mSize || count > mSize - offset) return false;
    mFile.clear();
    mFile.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(mFile.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(count)));
  }

 private:
  std::ifstream mFile;
  std::uint64_t mSize = 0;
};

std::uint32_t Little16(const unsigned char* b) { return b[0] | static_cast<std::uint32_t>(b[1]) << 8; }
std::uint32_t Little32(const unsigned char* b) { return Little16(b) | Little16(b + 2) << 16; }
std::uint32_t Big16(const unsigned char* b) { return static_cast<std::uint32_t>(b[0]) << 8 | b[1]; }
std::uint32_t Big32(const unsigned char* b) { return Big16(b) << 16 | Big16(b + 2); }

// One format's header reader: fills the sides and checks the data against
// them (the sides are known to be within the limit by then).
struct Reading {
  FileBytes& file;
  std::uint32_t maxSide;
  std::string& problem;
  ImageHeader header;

  std::optional<ImageHeader> Refuse(std::string reason) {
    problem = std::move(reason);
    return std::nullopt;
  }
  // Whether every side is between 1 and the largest side; the reason if not.
  bool SidesFit() {
    const std::uint32_t largest = std::max({header.width, header.height, header.depth});
    if (header.width == 0 || header.height == 0 || header.depth == 0) {
      problem = "its header declares a side of 0";
    } else if (largest > maxSide) {
      problem = "its header declares " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                (header.depth > 1 ? " x " + std::to_string(header.depth) : "") + " pixels, beyond the largest side, " +
                std::to_string(maxSide);
    } else {
      return true;
    }
    return false;
  }
  // Whether count records of bytesEach bytes fit in the bytes from offset on.
  std::optional<ImageHeader> Holds(std::uint64_t offset, std::uint64_t count, std::uint64_t bytesEach) {
    const std::uint64_t left = offset <= file.Size() ? file.Size() - offset : 0;
    if (!mrl::CountFits(count, bytesEach, left)) return Refuse("the file is shorter than its header's image size");
    return header;
  }

  std::optional<ImageHeader> Tga();
  std::optional<ImageHeader> Png();
  std::optional<ImageHeader> Bmp();
  std::optional<ImageHeader> Jpeg();
  std::optional<ImageHeader> Dds();
};

std::optional<ImageHeader> Reading::Tga() {
  unsigned char h[18];
  if (!file.ReadAt(0, h, sizeof h)) return Refuse("the file is shorter than a TGA header");
  const unsigned type = h[2];
  const unsigned mapType = h[1];
  const unsigned bits = h[16];
  const bool colourMapped = type == 1 || type == 9;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
    return Refuse("TGA image type " + std::to_string(type) + " is not read");
  if (mapType > 1 || (colourMapped && mapType != 1) || (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
    return Refuse("its TGA header is damaged");
  header.width = Little16(h + 12);
  header.height = Little16(h + 14);
  if (!SidesFit()) return std::nullopt;
  const std::uint64_t mapBytes = mapType == 1 ? std::uint64_t{Little16(h + 5)} * ((h[7] + 7u) / 8) : 0;
  const std::uint64_t dataStart = 18 + h[0] + mapBytes;
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint64_t pixelBytes = (bits + 7) / 8;
  // A run-length packet is a byte and at least one pixel, for up to 128.
  if (type >= 9) return Holds(dataStart, (pixels + 127) / 128, 1 + pixelBytes);
  return Holds(dataStart, pixels, pixelBytes);
}

std::optional<ImageHeader> Reading::Png() {
  constexpr std::uint64_t kDeflateLargestRatio = 1032;
  unsigned char h[33];
  if (!file.ReadAt(0, h, sizeof h) || std::string_view(reinterpret_cast<char*>(h), 8) != "\x89PNG\r\n\x1a\n" ||
      Big32(h + 8) != 13 || std::string_view(reinterpret_cast<char*>(h + 12), 4) != "IHDR")
    return Refuse("its PNG header is missing or damaged");
  header.width = Big32(h + 16);
  header.height = Big32(h + 20);
  const unsigned depth = h[24];
  const unsigned colour = h[25];
  const unsigned channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
  if (channels == 0 || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16))
    return Refuse("its PNG header is damaged");
  if (!SidesFit()) return std::nullopt;
  // The image data of every IDAT chunk, as far as the file holds them.
  std::uint64_t data = 0;
  unsigned char chunk[8];
  for (std::uint64_t at = sizeof h; file.ReadAt(at, chunk, sizeof chunk); at += 12 + std::uint64_t{Big32(chunk)}) {
    const std::string_view type(reinterpret_cast<char*>(chunk + 4), 4);
    if (type == "IEND") break;
    if (type == "IDAT") data += std::min<std::uint64_t>(Big32(chunk), file.Size() - at - 8);
  }
  // Each row unpacks to a filter byte and its pixels.
  const std::uint64_t rowBytes = 1 + (std::uint64_t{header.width} * channels * depth + 7) / 8;
  if (!mrl::CountFits(header.height, rowBytes, data * kDeflateLargestRatio))
    return Refuse("the file is shorter than its header's image size");
  return header;
}

std::optional<ImageHeader> Reading::Bmp() {
  unsigned char h[54];
  if (!file.ReadAt(0, h, 26) || h[0] != 'B' || h[1] != 'M') return Refuse("its BMP header is missing or damaged");
  const std::uint32_t dataStart = Little32(h + 10);
  const std::uint32_t infoSize = Little32(h + 14);
  std::int64_t height = 0;
  unsigned bits = 0;
  std::uint32_t compression = 0;
  if (infoSize == 12) {
    header.width = Little16(h + 18);
    height = static_cast<std::int16_t>(Little16(h + 20));
    bits = Little16(h + 24);
  } else if (infoSize >= 40 && file.ReadAt(0, h, sizeof h)) {
    const auto width = static_cast<std::int32_t>(Little32(h + 18));
    header.width = width > 0 ? static_cast<std::uint32_t>(width) : 0;
    height = static_cast<std::int32_t>(Little32(h + 22));
    bits = Little16(h + 28);
    compression = Little32(h + 30);
  } else {
    return Refuse("its BMP header is missing or damaged");
  }
  // A negative height stores the rows top first.
  header.height = static_cast<std::uint32_t>(std::min<std::int64_t>(height < 0 ? -height : height, 0xffffffff));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Refuse("its BMP header is damaged");
  const bool runLength = compression == 1 || compression == 2;
  if (!runLength && compression != 0 && compression != 3 && compression != 6)
    return Refuse("BMP compression " + std::to_string(compression) + " is not read");
  if (!SidesFit()) return std::nullopt;
  // Run-length rows may end early or skip pixels: no lower bound on the data.
  if (runLength) return header;
  const std::uint64_t rowBytes = (std::uint64_t{header.width} * bits + 31) / 32 * 4;
  return Holds(dataStart, header.height, rowBytes);
}

// The first frame header (SOFn) gives the sides; no lower bound on the data.
std::optional<ImageHeader> Reading::Jpeg() {
  unsigned char marker[2];
  if (!file.ReadAt(0, marker, 2) || marker[0] != 0xff || marker[1] != 0xd8)
    return Refuse("its JPEG header is missing or damaged");
  std::uint64_t at = 2;
  while (file.ReadAt(at, marker, 2) && marker[0] == 0xff) {
    const unsigned code = marker[1];
    if (code == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (code == 0xd9 || code == 0xda) break;  // the image ends or its data begins before any frame
    unsigned char segment[7];
    if (!file.ReadAt(at + 2, segment, 2)) break;
    const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
    if (frame) {
      if (!file.ReadAt(at + 2, segment, sizeof segment)) break;
      header.height = Big16(segment + 3);
      header.width = Big16(segment + 5);
      if (!SidesFit()) return std::nullopt;
      return header;
    }
    at += 2 + Big16(segment);
  }
  return Refuse("its JPEG frame header is missing or damaged");
}

std::optional<ImageHeader> Reading::Dds() {
  constexpr std::uint32_t kHasDepth = 0x800000;
  constexpr std::uint32_t kFourCC = 0x4;
  constexpr std::uint32_t kCubeMap = 0x200;
  constexpr std::uint32_t kVolume = 0x200000;
  unsigned char h[128];
  if (!file.ReadAt(0, h, sizeof h) || std::string_view(reinterpret_cast<char*>(h), 4) != "DDS " || Little32(h + 4) != 124)
    return Refuse("its DDS header is missing or damaged");
  header.height = Little32(h + 12);
  header.width = Little32(h + 16);
  const std::uint32_t caps2 = Little32(h + 112);
  header.depth = (Little32(h + 8) & kHasDepth) && (caps2 & kVolume) ? Little32(h + 24) : 1;
  std::uint64_t blockSide = 1;
  std::uint64_t blockBytes = 0;
  if (Little32(h + 80) & kFourCC) {
    const std::string_view code(reinterpret_cast<char*>(h + 84), 4);
    blockSide = 4;
    blockBytes = code == "DXT1" ? 8 : (code == "DXT2" || code == "DXT3" || code == "DXT4" || code == "DXT5") ? 16 : 0;
    if (blockBytes == 0) return Refuse("DDS compression \"" + std::string(code) + "\" is not read");
  } else {
    const std::uint32_t bits = Little32(h + 88);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return Refuse("its DDS header is damaged");
    blockBytes = bits / 8;
  }
  if (!SidesFit()) return std::nullopt;
  // The first level of every slice (and of each face of a cube map).
  const std::uint64_t blocks = ((header.width + blockSide - 1) / blockSide) * ((header.height + blockSide - 1) / blockSide);
  const std::uint64_t slices = std::uint64_t{header.depth} * ((caps2 & kCubeMap) ? 6 : 1);
  return Holds(sizeof h, slices, blocks * blockBytes);
}

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

std::optional<ImageHeader> ImageHeader::Read(const std::string& path, std::uint32_t maxSide, std::string& problem) {
  FileBytes file(path);
  if (!file.IsOpen()) {
    problem = "the file cannot be opened";
    return std::nullopt;
  }
  Reading reading{file, std::min(maxSide, kLargestSide), problem, {}};
  const std::string extension = LowerExtension(path);
  if (extension == "tga") return reading.Tga();
  if (extension == "png") return reading.Png();
  if (extension == "bmp") return reading.Bmp();
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe") return reading.Jpeg();
  if (extension == "dds") return reading.Dds();
  problem = "\"." + extension + "\" is not an image format read here (TGA, PNG, BMP, JPEG, DDS)";
  return std::nullopt;
}

}  // namespace vlm
