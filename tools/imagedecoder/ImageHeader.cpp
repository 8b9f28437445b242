#include "ImageHeader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <string_view>

#include "mrl/CountFits.h"
#include "mrl/Descriptor.h"

namespace vlm {

namespace {

// Reads bytes of an open file at given offsets, never moving its offset (the
// image library reads the same descriptor after); every read checks the
// file's size.
class FileBytes {
 public:
  explicit FileBytes(int file) : mFile(file) {
    struct stat status;
    mOpen = file >= 0 && fstat(file, &status) == 0;
    if (mOpen && status.st_size > 0) mSize = static_cast<std::uint64_t>(status.st_size);
  }
  bool IsOpen() const { return mOpen; }
  std::uint64_t Size() const { return mSize; }
  bool ReadAt(std::uint64_t offset, unsigned char* target, size_t count) {
    if (offset > mSize || count > mSize - offset) return false;
    while (count > 0) {
      const ssize_t read = pread(mFile, target, count, static_cast<off_t>(offset));
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) return false;
      target += read;
      offset += static_cast<std::uint64_t>(read);
      count -= static_cast<size_t>(read);
    }
    return true;
  }
  // The byte at offset, or -1 past the end: for walks through a whole file
  // a byte at a time, which read it a block at a time.
  int ByteAt(std::uint64_t offset) {
    if (!HoldBlockAt(offset)) return -1;
    return mBlock[offset - mBlockStart];
  }
  // The bytes from offset on that the block read holds, up to `most` of
  // them (none past the end): for scans of many bytes at once.
  std::string_view BytesAt(std::uint64_t offset, std::uint64_t most) {
    if (!HoldBlockAt(offset)) return {};
    const size_t from = static_cast<size_t>(offset - mBlockStart);
    const auto bytes = reinterpret_cast<const char*>(mBlock.data()) + from;
    return {bytes, static_cast<size_t>(std::min<std::uint64_t>(mBlockBytes - from, most))};
  }

 private:
  // Whether the block read holds the byte at offset, read when it does not.
  bool HoldBlockAt(std::uint64_t offset) {
    if (offset >= mSize) return false;
    if (offset >= mBlockStart && offset - mBlockStart < mBlockBytes) return true;
    mBlockBytes = static_cast<size_t>(std::min<std::uint64_t>(mBlock.size(), mSize - offset));
    mBlockStart = offset;
    if (ReadAt(offset, mBlock.data(), mBlockBytes)) return true;
    mBlockBytes = 0;
    return false;
  }

  int mFile;
  bool mOpen = false;
  std::uint64_t mSize = 0;
  std::array<unsigned char, 4096> mBlock{};
  std::uint64_t mBlockStart = 0;
  size_t mBlockBytes = 0;
};

std::uint32_t Little16(const unsigned char* b) { return b[0] | static_cast<std::uint32_t>(b[1]) << 8; }
std::uint32_t Little32(const unsigned char* b) { return Little16(b) | Little16(b + 2) << 16; }
std::uint32_t Big16(const unsigned char* b) { return static_cast<std::uint32_t>(b[0]) << 8 | b[1]; }
std::uint32_t Big32(const unsigned char* b) { return Big16(b) << 16 | Big16(b + 2); }

// What the image library holds at once for one image, in bytes. Its reader
// builds the image in the library's own layout (bytes a channel included),
// with every mipmap level, face and slice it reads, beside buffers of its
// own (a compressed level it decompresses from, a progressive JPEG's
// coefficients). At the end of the load, with the loaded image still held,
// the library flips the first image to the origin asked for or converts its
// type (a copy in its layout), and the texture loader converts it to 8-bit
// RGB or RGBA (at most 4 bytes a pixel). The total adds these up rather than
// model which of them overlap; the decoders' buffers of a few rows are left
// out.
struct Footprint {
  std::uint64_t held = 0;           // every level, face and slice, in the library's layout
  std::uint64_t readerBuffers = 0;  // the reader's own buffers, held beside the image
  std::uint64_t firstImage = 0;     // the first image (every slice) in the library's layout
  std::uint64_t firstPixels = 0;    // its pixels
  std::uint64_t Total() const { return held + readerBuffers + firstImage + firstPixels * 4; }
};

// A size for a reason: whole GiB as they are, larger ones to a tenth of a
// GiB (rounded up, so that a figure over the budget never reads as it), and
// smaller ones in MiB.
std::string DescribeBytes(std::uint64_t bytes) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes < kGiB) return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
  const std::uint64_t tenths = (bytes * 10 + kGiB - 1) / kGiB;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GiB";
}

// How the library reads a DDS, where it differs from the format's own rules:
// - A cube map (with the "complex" flag) takes its depth from the depth
//   field, whatever the flags say; any other image with a depth above 1 is a
//   volume when its caps say so and flat otherwise, and for either the
//   library works every level's size out from the sides.
// - Otherwise the first level is read as the linear size says when its flag
//   is set; by the pitch flag alone (and a nonzero size) every level is read
//   as width x RGBBitCount / 8 bytes a row, in 32 bits, compressed or not;
//   with neither, the size comes from the sides. The library decompresses a
//   whole level from what it read, whatever the size.
// - The mipmap count is used when its flag is set, every level past 1 x 1
//   read again at 1 x 1.
// - Uncompressed pixels are read 4 bytes at a time while 4 bytes of the
//   level are left to write, however few bytes a pixel takes in the file:
//   pixels of 8, 16 or 24 bits are read up to 3 bytes past the level's end
//   (in the image decoder's process, never the game's), and the bit masks
//   keep each pixel's own bits.
// - Bit masks of 10-bit channels make 16-bit channels of an RGBA image, and
//   of any other.
namespace dds {
constexpr std::uint32_t kHasPitch = 0x8;
constexpr std::uint32_t kHasMipmapCount = 0x20000;
constexpr std::uint32_t kHasLinearSize = 0x80000;
constexpr std::uint32_t kAlphaPixels = 0x1;
constexpr std::uint32_t kFourCC = 0x4;
constexpr std::uint32_t kLuminance = 0x20000;
constexpr std::uint32_t kComplex = 0x8;
constexpr std::uint32_t kCubeMap = 0x200;
constexpr std::uint32_t kEveryFace = 0xfc00;
constexpr std::uint32_t kVolume = 0x200000;
constexpr std::uint64_t k32Bits = std::uint64_t{1} << 32;

// The format of the pixels, as the library decompresses and holds them.
struct Format {
  std::uint64_t blockSide = 1;   // pixels a side of what is stored together
  std::uint64_t blockBytes = 0;  // bytes of it in the file
  std::uint64_t pixelBytes = 4;  // bytes a pixel the library holds
};

// One level of one face.
struct Level {
  std::uint64_t width, height, depth;
  std::uint64_t Blocks(const Format& format) const {
    return (width + format.blockSide - 1) / format.blockSide * ((height + format.blockSide - 1) / format.blockSide) *
           depth;
  }
  std::uint64_t Bytes(const Format& format) const { return Blocks(format) * format.blockBytes; }
  Level Next() const {
    return {std::max<std::uint64_t>(width / 2, 1), std::max<std::uint64_t>(height / 2, 1),
            std::max<std::uint64_t>(depth / 2, 1)};
  }
};

// Levels of the sides down to 1 x 1.
std::uint32_t LevelsOf(std::uint64_t largestSide) {
  std::uint32_t levels = 1;
  while (largestSide > 1) {
    largestSide /= 2;
    ++levels;
  }
  return levels;
}
}  // namespace dds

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
  // Whether the library may load the image within the memory budget; the
  // reason if not.
  bool Affordable(const Footprint& footprint) {
    const std::uint64_t bytes = footprint.Total();
    if (bytes <= ImageHeader::kMemoryBudget) return true;
    problem = "it would take " + DescribeBytes(bytes) + " of memory to load, beyond the " +
              DescribeBytes(ImageHeader::kMemoryBudget) + " an image may take";
    return false;
  }
  std::uint64_t Pixels() const { return std::uint64_t{header.width} * header.height * header.depth; }
  // Whether count records of bytesEach bytes fit in the bytes from offset on.
  std::optional<ImageHeader> Holds(std::uint64_t offset, std::uint64_t count, std::uint64_t bytesEach) {
    if (!mrl::CountFits(count, bytesEach, BytesFrom(offset)))
      return Refuse("the file is shorter than its header's image size");
    return header;
  }
  std::uint64_t BytesFrom(std::uint64_t offset) const { return offset <= file.Size() ? file.Size() - offset : 0; }
  int NextJpegMarker(std::uint64_t& at);
  std::optional<dds::Format> DdsFormat(const unsigned char* h);
  bool AnyByteFrom(std::uint64_t offset, std::uint64_t count, unsigned atLeast);
  bool IndexesWithin(std::uint32_t colours, std::uint64_t dataStart, std::uint64_t rowBytes);
  std::optional<ImageHeader> TgaPackets(std::uint64_t at, std::uint64_t pixels, std::uint64_t pixelBytes,
                                        std::uint32_t colours);

  std::optional<ImageHeader> Tga();
  std::optional<ImageHeader> Png();
  std::optional<ImageHeader> Bmp();
  std::optional<ImageHeader> Jpeg();
  std::optional<ImageHeader> Dds();
  std::optional<ImageHeader> Icon();
  std::optional<ImageHeader> IconImage(std::uint32_t index, std::uint64_t offset, Footprint& footprint);
};

// The library reads a TGA's colour map only in a colour-mapped image, and
// only of 24-bit (BGR) or 32-bit (BGRA) entries: any other entry size leaves
// the map unread (or, for 16 bits, misread), and its pixels are looked up in
// no map at all, or a wrong one, at uninitialised memory. It takes a pixel's
// index as the entry's place in the map, whatever the first entry's index,
// and checks no index against the map's length. In an image of no colour
// indexes it reads its pixels from just after the header and the image id,
// over a colour map the file holds there.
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
  const std::uint32_t firstEntry = Little16(h + 3);
  const std::uint32_t mapLength = Little16(h + 5);
  const unsigned entryBits = h[7];
  const std::uint64_t mapBytes = mapType == 1 ? std::uint64_t{mapLength} * ((entryBits + 7u) / 8) : 0;
  if (colourMapped) {
    if (bits != 8) return Refuse("its TGA colour indexes are not of 8 bits");
    if (entryBits != 24 && entryBits != 32)
      return Refuse("its TGA colour map entries of " + std::to_string(entryBits) +
                    " bits are not read (the image library reads entries of 24 and 32 bits)");
    if (firstEntry != 0)
      return Refuse("its TGA colour map starting at entry " + std::to_string(firstEntry) +
                    " is misread by the image library, which starts every map at entry 0");
  } else if (mapBytes != 0) {
    return Refuse("its TGA colour map, in an image of no colour indexes, is misread by the image library");
  }
  header.width = Little16(h + 12);
  header.height = Little16(h + 14);
  if (!SidesFit()) return std::nullopt;
  const std::uint64_t dataStart = 18 + h[0] + mapBytes;
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint64_t pixelBytes = (bits + 7) / 8;
  // The library holds up to 4 bytes a pixel (BGRA).
  if (!Affordable({pixels * 4, 0, pixels * 4, pixels})) return std::nullopt;
  // Every pixel's index must lie within the map: a byte a pixel, each below
  // the map's length, for a map short of the 256 colours an index can name.
  const std::uint32_t colours = colourMapped && mapLength < 256 ? mapLength : 256;
  if (type >= 9) return TgaPackets(dataStart, pixels, pixelBytes, colours);
  if (!Holds(dataStart, pixels, pixelBytes)) return std::nullopt;
  if (colours < 256 && AnyByteFrom(dataStart, pixels, colours))
    return Refuse("its TGA pixels index colours beyond its map of " + std::to_string(colours));
  return header;
}

// A run-length TGA's packets, followed to the last pixel: each a count byte
// and, when its top bit is set, one pixel repeated that count (of 1 to 128)
// times, otherwise that count of pixels. The library reads the pixels of a
// file that ends early from memory the file never filled, so the packets
// must cover every pixel; of a colour-mapped image, every index the pixels
// take must be below `colours`.
std::optional<ImageHeader> Reading::TgaPackets(std::uint64_t at, std::uint64_t pixels, std::uint64_t pixelBytes,
                                               std::uint32_t colours) {
  for (std::uint64_t done = 0; done < pixels;) {
    const int count = file.ByteAt(at++);
    if (count < 0) return Refuse("its TGA run-length data ends before its last pixel");
    const std::uint64_t length = (static_cast<unsigned>(count) & 0x7f) + 1u;
    const bool run = count >= 0x80;
    // A run's one pixel, or as many of a packet's pixels as the image takes.
    const std::uint64_t given = run ? 1 : std::min(length, pixels - done);
    if (!mrl::CountFits(given, pixelBytes, BytesFrom(at)))
      return Refuse("its TGA run-length data ends before its last pixel");
    if (colours < 256 && AnyByteFrom(at, given, colours))
      return Refuse("its TGA pixels index colours beyond its map of " + std::to_string(colours));
    at += (run ? 1 : length) * pixelBytes;
    done += length;
  }
  return header;
}

// Whether any of `count` bytes from `offset` on (as far as the file holds
// them) is `atLeast` or more.
bool Reading::AnyByteFrom(std::uint64_t offset, std::uint64_t count, unsigned atLeast) {
  while (count > 0) {
    const std::string_view bytes = file.BytesAt(offset, count);
    if (bytes.empty()) return false;
    // The largest of them, with no branch a byte (it vectorises).
    unsigned char largest = 0;
    for (const char byte : bytes) largest = std::max(largest, static_cast<unsigned char>(byte));
    if (largest >= atLeast) return true;
    offset += bytes.size();
    count -= bytes.size();
  }
  return false;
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
  // The library keeps 16-bit channels and a palette's indexes, and gives a
  // grey or RGB image with a transparent colour an alpha channel; it holds a
  // pointer a row besides.
  const std::uint64_t heldChannels = colour == 3 ? 1 : (channels == 1 || channels == 3) ? channels + 1 : channels;
  const std::uint64_t image = Pixels() * heldChannels * (depth == 16 ? 2 : 1);
  if (!Affordable({image + std::uint64_t{header.height} * sizeof(void*), 0, image, Pixels()})) return std::nullopt;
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

// The library reads a BMP whose header size is 40 as Windows' header, and
// any other (a larger Windows header included) as the 12-byte OS/2 one:
// 16-bit sides at bytes 18 and 20, read unsigned, so that 0xC000-0xFFFF are
// heights of 49152-65535, not rows stored top first.
std::optional<ImageHeader> Reading::Bmp() {
  constexpr std::uint32_t kWindowsHeader = 40;
  constexpr std::uint32_t kOs2Header = 12;
  unsigned char h[54];
  if (!file.ReadAt(0, h, 26) || h[0] != 'B' || h[1] != 'M') return Refuse("its BMP header is missing or damaged");
  const std::uint32_t dataStart = Little32(h + 10);
  const std::uint32_t infoSize = Little32(h + 14);
  unsigned bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colours = 0;  // entries of the colour table, when the header says
  if (infoSize == kWindowsHeader && file.ReadAt(0, h, sizeof h)) {
    const auto width = static_cast<std::int32_t>(Little32(h + 18));
    const std::int64_t height = static_cast<std::int32_t>(Little32(h + 22));
    header.width = width > 0 ? static_cast<std::uint32_t>(width) : 0;
    // A negative height stores the rows top first.
    header.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    bits = Little16(h + 28);
    compression = Little32(h + 30);
    colours = Little32(h + 46);
    if (Little16(h + 26) != 1) return Refuse("its BMP header is damaged");
  } else if (infoSize >= kOs2Header) {
    header.width = Little16(h + 18);
    header.height = Little16(h + 20);
    bits = Little16(h + 24);
    if (Little16(h + 22) != 1 || dataStart < 26 || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
      // A later Windows header (108 or 124 bytes, what many tools write)
      // fails here too: it is no damage, but a form the library lacks.
      if (infoSize != kOs2Header)
        return Refuse("its BMP header of " + std::to_string(infoSize) +
                      " bytes is not read (the image library reads the 40-byte Windows header and the 12-byte "
                      "OS/2 one)");
      return Refuse("its BMP header is damaged");
    }
  } else {
    return Refuse("its BMP header is missing or damaged");
  }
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
  // Bit fields (3) are read for 16 and 32 bits a pixel only.
  const bool runLength = compression == 1 || compression == 2;
  if (compression > 3 || (compression == 3 && bits != 16 && bits != 32))
    return Refuse("BMP compression " + std::to_string(compression) + " is not read");
  if (!SidesFit()) return std::nullopt;
  // Indexes for up to 8 bits a pixel, 3 bytes a pixel (BGR) for the rest.
  const std::uint64_t image = Pixels() * (bits <= 8 ? 1 : 3);
  if (!Affordable({image, 0, image, Pixels()})) return std::nullopt;
  // Run-length rows may end early or skip pixels: no lower bound on the data.
  const std::uint64_t rowBytes = (std::uint64_t{header.width} * bits + 31) / 32 * 4;
  if (!runLength && !mrl::CountFits(header.height, rowBytes, BytesFrom(dataStart)))
    return Refuse("the file is shorter than its header's image size");
  // The library looks a pixel's colour up in the table as long as the
  // header says, without checking the index against it. Run-length runs are
  // not followed: an index past a short table there is read past it in the
  // image decoder's process, out of the game's reach, and a valid image
  // loads.
  if (bits == 8 && !runLength && colours != 0 && colours < 256 && !IndexesWithin(colours, dataStart, rowBytes))
    return std::nullopt;
  return header;
}

// Whether every pixel of an uncompressed 8-bit BMP indexes one of its
// `colours` colours: each row's indexes are read.
bool Reading::IndexesWithin(std::uint32_t colours, std::uint64_t dataStart, std::uint64_t rowBytes) {
  for (std::uint64_t row = 0; row < header.height; ++row) {
    if (AnyByteFrom(dataStart + row * rowBytes, header.width, colours)) {
      problem = "its BMP pixels index colours beyond its table of " + std::to_string(colours);
      return false;
    }
  }
  return true;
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

// A JPEG frame as the decoder sizes its buffers by it.
struct JpegFrame {
  unsigned components = 0;
  bool progressive = false;
};

// What libjpeg and the library hold for a JPEG of the header's sides: the
// pixels, as many bytes as components (CMYK's four included), and, when the
// image comes in more than one scan (progressive, or a first scan short of
// components), the decoder's coefficients for the whole image: 64 of 2 bytes
// each 8 x 8 block of each component, the blocks rounded up to whole MCUs.
Footprint JpegFootprint(const ImageHeader& header, const JpegFrame& frame, bool wholeImageCoefficients) {
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::uint64_t components = std::max(frame.components, 1u);
  const std::uint64_t blocks = (std::uint64_t{header.width} / 8 + 5) * (std::uint64_t{header.height} / 8 + 5);
  const std::uint64_t coefficients = wholeImageCoefficients ? components * blocks * 128 : 0;
  return {pixels * components, coefficients, pixels * components, pixels};
}

// The markers are walked as a decoder walks them, to the end of the image,
// and every frame header met is checked: a decoder that goes on past a
// second one must not meet sides the check has not seen. The first frame
// gives the sides; there is no lower bound on the data. Every segment, before
// the first scan, between scans and after the last, must lie within the
// file: the library's reader, asked to skip a segment past the end, keeps
// reading at the end of the file and, for one that ends there, never
// returns. The walk ends at the end of the image (the reader stops there)
// or of the file; a file cut off in a scan's data or before a segment's
// length, once a scan began, is left to the reader, which meets the end of
// the file and stops.
std::optional<ImageHeader> Reading::Jpeg() {
  constexpr unsigned kStartOfScan = 0xda;
  constexpr unsigned kEndOfImage = 0xd9;
  if (file.ByteAt(0) != 0xff || file.ByteAt(1) != 0xd8) return Refuse("its JPEG header is missing or damaged");
  std::optional<ImageHeader> first;
  JpegFrame frame;
  bool scanned = false;
  for (std::uint64_t at = 2;;) {
    const int code = NextJpegMarker(at);
    if (code < 0 || code == kEndOfImage) break;
    if (JpegMarkerStandsAlone(static_cast<unsigned>(code))) continue;
    unsigned char segment[8];
    const std::string where = "its JPEG segment at byte " + std::to_string(at - 2);
    if (!file.ReadAt(at, segment, 2)) {
      if (!scanned && first) return Refuse(where + " runs past the end of the file");
      break;  // the file ends, and the decoder's reading with it
    }
    const std::uint32_t length = Big16(segment);
    if (length < 2) return Refuse(where + " is damaged");
    if (length > BytesFrom(at)) return Refuse(where + " runs past the end of the file");
    if (JpegMarkerDeclaresSides(static_cast<unsigned>(code))) {
      if (length < sizeof segment) return Refuse("its JPEG frame header is missing or damaged");
      if (!file.ReadAt(at, segment, sizeof segment)) break;
      header.height = Big16(segment + 3);
      header.width = Big16(segment + 5);
      if (!SidesFit()) return std::nullopt;
      if (!first) {
        first = header;
        frame.components = segment[7];
        // SOF2, SOF6, SOF10 and SOF14 are progressive.
        frame.progressive = code != 0xde && (code & 0x3) == 2;
      }
    } else if (code == kStartOfScan && !scanned) {
      if (!first) break;  // image data before any frame
      if (!file.ReadAt(at, segment, 3)) break;
      scanned = true;
      const unsigned scanComponents = segment[2];
      if (!Affordable(JpegFootprint(*first, frame, frame.progressive || scanComponents < frame.components)))
        return std::nullopt;
    }
    at += length;
  }
  if (!first) return Refuse("its JPEG frame header is missing or damaged");
  if (!scanned) return Refuse("its JPEG data ends before its first scan");
  return first;
}


std::optional<ImageHeader> Reading::Dds() {
  using namespace dds;
  unsigned char h[128];
  if (!file.ReadAt(0, h, sizeof h) || std::string_view(reinterpret_cast<char*>(h), 4) != "DDS " || Little32(h + 4) != 124)
    return Refuse("its DDS header is missing or damaged");
  header.height = Little32(h + 12);
  header.width = Little32(h + 16);
  const std::uint32_t flags = Little32(h + 8);
  const std::uint32_t depthField = Little32(h + 24);
  const std::uint32_t caps1 = Little32(h + 108);
  const std::uint32_t caps2 = Little32(h + 112);
  // A cube map short of faces takes the library down as it undoes
  // premultiplied alpha; a whole one is read, as a cube map when it is
  // flagged complex too, as one image otherwise.
  if ((caps2 & kCubeMap) && (caps2 & kEveryFace) != kEveryFace) return Refuse("its DDS cube map lacks faces");
  const bool cubeMap = (caps2 & kCubeMap) && (caps1 & kComplex);
  if (cubeMap && depthField > 1) return Refuse("its DDS cube map declares a depth of " + std::to_string(depthField));
  header.depth = (caps2 & kVolume) && !cubeMap ? depthField : 1;
  const bool sidesGiveSizes = !cubeMap && depthField > 1;
  std::optional<Format> format = DdsFormat(h);
  if (!format) return std::nullopt;
  if (!SidesFit()) return std::nullopt;
  const std::uint32_t mipmapField = Little32(h + 28);
  const std::uint32_t levels = (flags & kHasMipmapCount) && mipmapField != 0 ? mipmapField : 1;
  const std::uint32_t sideLevels = LevelsOf(std::max({header.width, header.height, header.depth}));
  if (levels > sideLevels)
    return Refuse("its DDS header declares " + std::to_string(levels) + " mipmap levels, more than the " +
                  std::to_string(sideLevels) + " of its sides");
  const Level first{header.width, header.height, header.depth};
  const std::uint32_t linearSize = Little32(h + 20);
  const bool pitchRead = !sidesGiveSizes && !(flags & kHasLinearSize) && (flags & kHasPitch) && linearSize != 0;
  std::uint64_t held = 0;
  std::uint64_t largestRead = 0;
  Level level = first;
  for (std::uint32_t i = 0; i < levels; ++i, level = level.Next()) {
    const std::uint64_t needed = level.Bytes(*format);
    std::uint64_t read = needed;
    if (pitchRead) {
      const std::uint64_t rowBits = level.width * Little32(h + 88);
      const std::uint64_t read64 = rowBits < k32Bits ? rowBits / 8 * level.height * level.depth : k32Bits;
      if (read64 >= k32Bits || read64 < needed)
        return Refuse("its DDS pitch (RGBBitCount " + std::to_string(Little32(h + 88)) + ") gives level " +
                      std::to_string(i) + " " + std::to_string(read64) + " bytes, not the " + std::to_string(needed) +
                      " its sides need");
      read = read64;
    } else if (i == 0 && !sidesGiveSizes && (flags & kHasLinearSize) && linearSize != 0 && linearSize != needed) {
      // The library allocates the linear size and decompresses a whole level from it.
      return Refuse("its DDS header declares a first level of " + std::to_string(linearSize) + " bytes, " +
                    (linearSize > needed ? "beyond" : "short of") + " the " + std::to_string(needed) +
                    " its sides need");
    }
    held += level.width * level.height * level.depth * format->pixelBytes;
    largestRead = std::max(largestRead, read);
  }
  const std::uint64_t faces = cubeMap ? 6 : 1;
  const std::uint64_t firstImage = Pixels() * format->pixelBytes;
  if (!Affordable({held * faces, largestRead, firstImage, Pixels()})) return std::nullopt;
  // The first level of every face at least.
  return Holds(sizeof h, faces, first.Bytes(*format));
}

// The pixel format of a DDS header as the library reads it; none, with the
// reason, when the library does not read it or misreads it.
std::optional<dds::Format> Reading::DdsFormat(const unsigned char* h) {
  using namespace dds;
  const std::uint32_t pixelFlags = Little32(h + 80);
  Format format;
  if (pixelFlags & kFourCC) {
    const std::string_view code(reinterpret_cast<const char*>(h + 84), 4);
    format.blockSide = 4;
    const bool dxt2To5 = code == "DXT2" || code == "DXT3" || code == "DXT4" || code == "DXT5";
    format.blockBytes = code == "DXT1" ? 8 : dxt2To5 ? 16 : 0;
    if (format.blockBytes == 0) {
      Refuse("DDS compression \"" + std::string(code) + "\" is not read");
      return std::nullopt;
    }
    return format;
  }
  const std::uint32_t bits = Little32(h + 88);
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    Refuse("its DDS header is damaged");
    return std::nullopt;
  }
  format.blockBytes = bits / 8;
  const bool luminance = pixelFlags & kLuminance;
  const bool alpha = pixelFlags & kAlphaPixels;
  const std::uint32_t red = Little32(h + 92);
  const std::uint32_t green = Little32(h + 96);
  const std::uint32_t blue = Little32(h + 100);
  const std::uint32_t alphaMask = Little32(h + 104);
  const bool tenBitChannels = alphaMask == 0xc0000000 && green == 0x000ffc00 &&
                              ((red == 0x3ff00000 && blue == 0x000003ff) || (red == 0x000003ff && blue == 0x3ff00000));
  if (tenBitChannels && (luminance || !alpha || bits != 32)) {
    Refuse("its DDS bit masks are of 10-bit channels, in a format not of 32-bit RGBA");
    return std::nullopt;
  }
  // The library reads each pixel 4 bytes at a time and keeps the masked
  // bits: a mask reaching past the pixel's own bits takes bits of the next
  // pixel, and at the level's last pixel bytes past the file's data.
  const std::uint32_t reach = red | green | blue | alphaMask;
  if (bits < 32 && (reach >> bits) != 0) {
    Refuse("its DDS bit masks reach past its pixels of " + std::to_string(bits) + " bits (RGBBitCount)");
    return std::nullopt;
  }
  format.pixelBytes = tenBitChannels ? 8 : 4;
  // Luminance and alpha in one byte (A4L4) is misread: the library ORs into
  // each pixel's alpha the next pixel's alpha, which it has not written yet.
  if (luminance && alpha && bits == 8) {
    Refuse("its DDS pixels of 8-bit luminance and alpha are misread by the image library");
    return std::nullopt;
  }
  return format;
}

// Icons and cursors, read as the library's one reader of them reads them:
// every image the directory lists, each a bitmap info header (the height
// counting the colour rows and the mask rows), a colour table, the colour
// rows and a mask of one bit a pixel, all kept at four bytes a pixel until
// the load ends. The sides are the first image's, the one the library shows.
namespace icon {
constexpr std::uint64_t kDirectoryBytes = 6;
constexpr std::uint64_t kEntryBytes = 16;
constexpr std::uint64_t kInfoBytes = 40;
// What the library keeps of each listed image while it reads the rest: its
// directory entry and its own record of the image.
constexpr std::uint64_t kRecordBytes = 16 + 64;

std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bits) { return ((width * bits + 7) / 8 + 3) / 4 * 4; }
}  // namespace icon

std::optional<ImageHeader> Reading::Icon() {
  unsigned char directory[icon::kDirectoryBytes];
  if (!file.ReadAt(0, directory, sizeof directory) || Little16(directory) != 0 ||
      (Little16(directory + 2) != 1 && Little16(directory + 2) != 2))
    return Refuse("its icon header is missing or damaged");
  const std::uint32_t count = Little16(directory + 4);
  if (count == 0) return Refuse("its icon directory lists no image");
  if (!mrl::CountFits(count, icon::kEntryBytes, BytesFrom(icon::kDirectoryBytes)))
    return Refuse("its icon directory runs past the end of the file");
  Footprint footprint;
  footprint.held = count * icon::kRecordBytes;
  std::optional<ImageHeader> first;
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned char entry[icon::kEntryBytes];
    if (!file.ReadAt(icon::kDirectoryBytes + i * icon::kEntryBytes, entry, sizeof entry))
      return Refuse("its icon directory runs past the end of the file");
    std::optional<ImageHeader> image = IconImage(i, Little32(entry + 12), footprint);
    if (!image) return std::nullopt;
    if (!first) first = image;
  }
  return first;
}

std::optional<ImageHeader> Reading::IconImage(std::uint32_t index, std::uint64_t offset, Footprint& footprint) {
  const std::string which = "icon image " + std::to_string(index + 1);
  unsigned char info[icon::kInfoBytes];
  if (!file.ReadAt(offset, info, sizeof info)) return Refuse(which + " starts past the end of the file");
  if (std::string_view(reinterpret_cast<char*>(info + 1), 3) == "PNG")
    return Refuse(which + " is compressed as PNG, which is not read in icons");
  // The reader takes a shorter header's image at twice its height, then
  // fills it from rows for the height given.
  const std::uint32_t infoBytes = Little32(info);
  if (infoBytes < icon::kInfoBytes)
    return Refuse(which + " has a header of " + std::to_string(infoBytes) + " bytes, short of the " +
                  std::to_string(icon::kInfoBytes) + " of its form");
  // The reader reads the sides as signed, and the height counts the mask's
  // rows as well as the colours': it keeps half of it, rounded down.
  const std::uint32_t width = Little32(info + 4);
  const std::uint32_t fullHeight = Little32(info + 8);
  header.width = width;
  header.height = fullHeight / 2;
  if (header.width == 0 || header.height == 0 || fullHeight > 0x7fffffff) return Refuse(which + " has a side of 0");
  if (header.width > maxSide || header.height > maxSide)
    return Refuse(which + " is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                  " pixels, beyond the largest side, " + std::to_string(maxSide));
  const std::uint32_t bits = Little16(info + 14);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return Refuse(which + " has " + std::to_string(bits) + " bits a pixel, which are not read");
  std::uint64_t tableBytes = 0;
  if (bits == 8) {
    tableBytes = 256 * 4;  // read whole, whatever the header says
  } else if (bits < 8) {
    // The reader indexes the whole table of 2^bits colours, unchecked.
    const std::uint32_t colours = Little32(info + 32);
    if (colours != 0 && colours != (1u << bits))
      return Refuse(which + " has a table of " + std::to_string(colours) + " colours for " + std::to_string(bits) +
                    " bits a pixel");
    tableBytes = (1u << bits) * 4;
  }
  const std::uint64_t colourBytes = icon::RowBytes(width, bits) * header.height;
  const std::uint64_t maskBytes = icon::RowBytes(width, 1) * header.height;
  const std::uint64_t pixels = Pixels();
  footprint.held += tableBytes + colourBytes + maskBytes + pixels * 4;
  if (index == 0) {
    footprint.firstImage = pixels * 4;
    footprint.firstPixels = pixels;
  }
  if (!Affordable(footprint)) return std::nullopt;
  if (!mrl::CountFits(1, icon::kInfoBytes + tableBytes + colourBytes + maskBytes, BytesFrom(offset)))
    return Refuse(which + " runs past the end of the file");
  return header;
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
  const mrl::Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return Read(path, file.Get(), maxSide, problem);
}

std::optional<ImageHeader> ImageHeader::Read(const std::string& name, int descriptor, std::uint32_t maxSide,
                                             std::string& problem) {
  FileBytes file(descriptor);
  if (!file.IsOpen()) {
    problem = "the file cannot be opened";
    return std::nullopt;
  }
  Reading reading{file, std::min(maxSide, kLargestSide), problem, {}};
  const std::string extension = LowerExtension(name);
  if (extension == "tga") return reading.Tga();
  if (extension == "png") return reading.Png();
  if (extension == "bmp") return reading.Bmp();
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe") return reading.Jpeg();
  if (extension == "dds") return reading.Dds();
  if (extension == "ico" || extension == "cur") return reading.Icon();
  problem = "\"." + extension + "\" is not an image format read here (TGA, PNG, BMP, JPEG, DDS, icons and cursors)";
  return std::nullopt;
}

}  // namespace vlm
