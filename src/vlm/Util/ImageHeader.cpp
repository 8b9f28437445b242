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
  // The byte at offset, or -1 past the end: for walks through a whole file
  // a byte at a time, which read it a block at a time.
  int ByteAt(std::uint64_t offset) {
    if (offset >= mSize) return -1;
    if (offset < mBlockStart || offset - mBlockStart >= mBlockBytes) {
      mBlockBytes = static_cast<size_t>(std::min<std::uint64_t>(mBlock.size(), mSize - offset));
      mBlockStart = offset;
      if (!ReadAt(offset, mBlock.data(), mBlockBytes)) {
        mBlockBytes = 0;
        return -1;
      }
    }
    return mBlock[offset - mBlockStart];
  }

 private:
  std::ifstream mFile;
  std::uint64_t mSize = 0;
  std::array<unsigned char, 4096> mBlock{};
  std::uint64_t mBlockStart = 0;
  size_t mBlockBytes = 0;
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
    if (!mrl::CountFits(count, bytesEach, BytesFrom(offset)))
      return Refuse("the file is shorter than its header's image size");
    return header;
  }
  std::uint64_t BytesFrom(std::uint64_t offset) const { return offset <= file.Size() ? file.Size() - offset : 0; }
  int NextJpegMarker(std::uint64_t& at);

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
  std::uint32_t colours = 0;  // entries of the colour table, when the header says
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
    colours = Little32(h + 46);
  } else {
    return Refuse("its BMP header is missing or damaged");
  }
  // A negative height stores the rows top first.
  header.height = static_cast<std::uint32_t>(std::min<std::int64_t>(height < 0 ? -height : height, 0xffffffff));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Refuse("its BMP header is damaged");
  // The library sizes the colour table by the header's count. An image of up
  // to 8 bits a pixel indexes at most 2^bits colours; a deeper one may carry
  // a table only as a hint for palette displays, of no set length. Either
  // way its entries, of 4 bytes, follow the headers in the file.
  if (bits <= 8 && colours > (1u << bits))
    return Refuse("its BMP header declares " + std::to_string(colours) + " colours, more than " + std::to_string(bits) +
                  " bits a pixel can index");
  if (!mrl::CountFits(colours, 4, BytesFrom(14 + std::uint64_t{infoSize})))
    return Refuse("its BMP colour table of " + std::to_string(colours) + " colours runs past the end of the file");
  const bool runLength = compression == 1 || compression == 2;
  if (!runLength && compression != 0 && compression != 3 && compression != 6)
    return Refuse("BMP compression " + std::to_string(compression) + " is not read");
  if (!SidesFit()) return std::nullopt;
  // Run-length rows may end early or skip pixels: no lower bound on the data.
  if (runLength) return header;
  const std::uint64_t rowBytes = (std::uint64_t{header.width} * bits + 31) / 32 * 4;
  return Holds(dataStart, header.height, rowBytes);
}

// JPEG markers are 0xFF and a code. These codes stand alone, with no
// length after them: TEM, the restart markers RST0-RST7, and the image's
// start and end; every other marker begins a segment of a 16-bit length.
bool JpegMarkerStandsAlone(unsigned code) { return code == 0x01 || (code >= 0xd0 && code <= 0xd9); }

// The frame headers SOF0-SOF15 (0xC4, 0xC8 and 0xCC are other segments),
// and DHP, which declares a hierarchical image's sides the same way.
bool JpegMarkerDeclaresSides(unsigned code) {
  return (code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc) || code == 0xde;
}

// The code of the next marker from `at` on, found as a decoder finds it:
// other bytes (a scan's coded data, or damage between segments), fill bytes
// 0xFF and a coded 0xFF byte (0xFF 0x00) are passed over. `at` ends after
// the code; -1 at the end of the file.
int Reading::NextJpegMarker(std::uint64_t& at) {
  for (;;) {
    int byte = file.ByteAt(at++);
    while (byte >= 0 && byte != 0xff) byte = file.ByteAt(at++);
    while (byte == 0xff) byte = file.ByteAt(at++);
    if (byte != 0) return byte;
  }
}

// The markers are walked as a decoder walks them, to the end of the image,
// and every frame header met is checked: a decoder that goes on past a
// second one must not meet sides the check has not seen. The first frame
// gives the sides; there is no lower bound on the data.
std::optional<ImageHeader> Reading::Jpeg() {
  constexpr unsigned kStartOfScan = 0xda;
  constexpr unsigned kEndOfImage = 0xd9;
  if (file.ByteAt(0) != 0xff || file.ByteAt(1) != 0xd8) return Refuse("its JPEG header is missing or damaged");
  std::optional<ImageHeader> first;
  for (std::uint64_t at = 2;;) {
    const int code = NextJpegMarker(at);
    if (code < 0 || code == kEndOfImage) break;
    if (JpegMarkerStandsAlone(static_cast<unsigned>(code))) continue;
    unsigned char segment[7];
    if (!file.ReadAt(at, segment, 2)) break;  // the file ends, and the decoder's reading with it
    const std::uint32_t length = Big16(segment);
    if (length < 2) return Refuse("its JPEG segment at byte " + std::to_string(at - 2) + " is damaged");
    if (JpegMarkerDeclaresSides(static_cast<unsigned>(code))) {
      if (length < sizeof segment) return Refuse("its JPEG frame header is missing or damaged");
      if (!file.ReadAt(at, segment, sizeof segment)) break;
      header.height = Big16(segment + 3);
      header.width = Big16(segment + 5);
      if (!SidesFit()) return std::nullopt;
      if (!first) first = header;
    } else if (code == kStartOfScan && !first) {
      break;  // image data before any frame
    }
    at += length;
  }
  if (!first) return Refuse("its JPEG frame header is missing or damaged");
  return first;
}

std::optional<ImageHeader> Reading::Dds() {
  constexpr std::uint32_t kHasLinearSize = 0x80000;
  constexpr std::uint32_t kFourCC = 0x4;
  constexpr std::uint32_t kCubeMap = 0x200;
  constexpr std::uint32_t kEveryFace = 0xfc00;
  constexpr std::uint32_t kVolume = 0x200000;
  unsigned char h[128];
  if (!file.ReadAt(0, h, sizeof h) || std::string_view(reinterpret_cast<char*>(h), 4) != "DDS " || Little32(h + 4) != 124)
    return Refuse("its DDS header is missing or damaged");
  header.height = Little32(h + 12);
  header.width = Little32(h + 16);
  const std::uint32_t flags = Little32(h + 8);
  const std::uint32_t caps2 = Little32(h + 112);
  // The library takes a volume's depth from its field whether or not the
  // flags say the field is there.
  header.depth = (caps2 & kVolume) ? Little32(h + 24) : 1;
  // A cube map short of faces takes the library down as it undoes
  // premultiplied alpha; a whole one is read.
  if ((caps2 & kCubeMap) && (caps2 & kEveryFace) != kEveryFace) return Refuse("its DDS cube map lacks faces");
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
  // The first level of one slice (or face), and of every one.
  const std::uint64_t blocks =
      ((header.width + blockSide - 1) / blockSide) * ((header.height + blockSide - 1) / blockSide);
  const std::uint64_t levelBytes = blocks * blockBytes;
  const std::uint64_t slices = std::uint64_t{header.depth} * ((caps2 & kCubeMap) ? 6 : 1);
  // The library sizes its read of the first level by the linear size, when
  // the flags say it is there: no more than the sides and format need.
  const std::uint32_t linearSize = Little32(h + 20);
  if ((flags & kHasLinearSize) && linearSize > levelBytes)
    return Refuse("its DDS header declares a first level of " + std::to_string(linearSize) + " bytes, beyond the " +
                  std::to_string(levelBytes) + " its sides need");
  return Holds(sizeof h, slices, levelBytes);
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
