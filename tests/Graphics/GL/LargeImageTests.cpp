// Valid images with a side of a few thousand pixels, of every format and
// layout the texture loader reads, load through it whole: each at its
// sides, the right way up, in its colours. The other side is a few hundred
// pixels, about a million pixels an image: under the address sanitizer each
// megabyte an image takes costs time, and the table stays within seconds.
// The simple formats are written here; the JPEGs, which only an encoder
// writes, are fixtures made by ImageMagick (tests/fixtures/images).
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "../ImageBytes.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureLoader.h"

namespace tvk {
namespace {

using test::LogCapture;

struct Rgba {
  uint8_t r, g, b, a;
};

// Every image shows four quadrants, split at half of each side: red at the
// top left, green at the top right, blue at the bottom left and white at
// the bottom right, half transparent (alpha 136) where the format has alpha.
// Their colours are exact in every format (565 and 4-bit alpha included),
// and any flip or swap of rows, columns or channels changes some corner.
constexpr uint8_t kWhiteAlpha = 136;

Rgba PatternAt(uint32_t x, uint32_t yFromTop, uint32_t width, uint32_t height, bool alpha) {
  const bool right = x >= width / 2;
  const bool bottom = yFromTop >= height / 2;
  if (!bottom) return right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
  return right ? Rgba{255, 255, 255, alpha ? kWhiteAlpha : uint8_t{255}} : Rgba{0, 0, 255, 255};
}

using test::Put16;
using test::Put32;
void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// One row of the pattern in a layout: `pixel` writes a pixel's bytes.
using PixelWriter = std::function<void(std::vector<uint8_t>&, Rgba)>;

std::vector<uint8_t> PatternRow(uint32_t yFromTop, uint32_t width, uint32_t height, bool alpha,
                                const PixelWriter& pixel) {
  std::vector<uint8_t> row;
  for (uint32_t x = 0; x < width; ++x) pixel(row, PatternAt(x, yFromTop, width, height, alpha));
  return row;
}

// Rows are the same within each half: each half's row is made once.
std::vector<uint8_t> PatternRows(uint32_t width, uint32_t height, bool alpha, bool bottomFirst, size_t rowAlignment,
                                 const PixelWriter& pixel) {
  std::vector<uint8_t> top = PatternRow(0, width, height, alpha, pixel);
  std::vector<uint8_t> bottom = PatternRow(height - 1, width, height, alpha, pixel);
  top.resize((top.size() + rowAlignment - 1) / rowAlignment * rowAlignment, 0);
  bottom.resize(top.size(), 0);
  std::vector<uint8_t> rows;
  rows.reserve(top.size() * height);
  for (uint32_t i = 0; i < height; ++i) {
    const uint32_t yFromTop = bottomFirst ? height - 1 - i : i;
    Append(rows, yFromTop < height / 2 ? top : bottom);
  }
  return rows;
}

const PixelWriter kBgr = [](std::vector<uint8_t>& row, Rgba c) { row.insert(row.end(), {c.b, c.g, c.r}); };
const PixelWriter kBgra = [](std::vector<uint8_t>& row, Rgba c) { row.insert(row.end(), {c.b, c.g, c.r, c.a}); };

// Uncompressed 32-bit TGA, bottom row first.
std::vector<uint8_t> Tga32(uint32_t width, uint32_t height) {
  // Eight alpha bits, origin at the bottom left.
  std::vector<uint8_t> bytes = test::TgaHeader(2, 32, width, height, 8);
  Append(bytes, PatternRows(width, height, true, true, 1, kBgra));
  return bytes;
}

// One row of the pattern in runs of up to `longestRun` pixels, each within
// a quadrant: `run` writes a run's bytes.
using RunWriter = std::function<void(std::vector<uint8_t>&, uint32_t length, Rgba)>;

std::vector<uint8_t> RunLengthRow(uint32_t yFromTop, uint32_t width, uint32_t height, bool alpha,
                                  uint32_t longestRun, const RunWriter& run) {
  std::vector<uint8_t> packets;
  for (uint32_t x = 0; x < width;) {
    const uint32_t quadrantEnd = x < width / 2 ? width / 2 : width;
    const uint32_t length = std::min(longestRun, quadrantEnd - x);
    run(packets, length, PatternAt(x, yFromTop, width, height, alpha));
    x += length;
  }
  return packets;
}

// A run-length TGA, top row first, in packets of up to 128 pixels: each a
// count byte and one pixel, which `pixel` writes.
std::vector<uint8_t> RunLengthTga(std::vector<uint8_t> header, uint32_t width, uint32_t height, bool alpha,
                                  const PixelWriter& pixel) {
  const RunWriter packet = [&pixel](std::vector<uint8_t>& bytes, uint32_t length, Rgba c) {
    bytes.push_back(static_cast<uint8_t>(0x80 | (length - 1)));
    pixel(bytes, c);
  };
  const std::vector<uint8_t> top = RunLengthRow(0, width, height, alpha, 128, packet);
  const std::vector<uint8_t> bottom = RunLengthRow(height - 1, width, height, alpha, 128, packet);
  for (uint32_t y = 0; y < height; ++y) Append(header, y < height / 2 ? top : bottom);
  return header;
}

std::vector<uint8_t> RunLengthTga24(uint32_t width, uint32_t height) {
  // Origin at the top left.
  return RunLengthTga(test::TgaHeader(10, 24, width, height, 0x20), width, height, false, kBgr);
}

// The pattern's four colours as a colour table holds them (short of 256
// entries), and a pixel's index into it.
constexpr Rgba kPatternColours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, kWhiteAlpha}};
const PixelWriter kColourIndex = [](std::vector<uint8_t>& bytes, Rgba c) {
  const auto same = [c](Rgba entry) { return entry.r == c.r && entry.g == c.g && entry.b == c.b; };
  bytes.push_back(static_cast<uint8_t>(std::find_if(std::begin(kPatternColours), std::end(kPatternColours), same) -
                                       std::begin(kPatternColours)));
};

// A run-length colour-mapped TGA: 8-bit indexes into a map of the four
// colours in 32 bits (BGRA).
std::vector<uint8_t> RunLengthColourMappedTga(uint32_t width, uint32_t height) {
  std::vector<uint8_t> header = test::TgaHeader(9, 8, width, height, 0x28);  // top left, 8 alpha bits
  header[1] = 1;  // a colour map
  Put16(header, 5, static_cast<uint32_t>(std::size(kPatternColours)));
  header[7] = 32;
  for (const Rgba c : kPatternColours) kBgra(header, c);
  return RunLengthTga(header, width, height, true, kColourIndex);
}

// An 8-bit run-length BMP (RLE8) of the four colours' table, bottom row
// first: runs of up to 255 pixels, each row ended by an escape.
std::vector<uint8_t> RunLengthBmp8(uint32_t width, uint32_t height) {
  const auto colours = static_cast<uint32_t>(std::size(kPatternColours));
  std::vector<uint8_t> bytes = test::Bmp(8, width, height, colours, colours, 0);
  Put32(bytes, 30, 1);  // RLE8
  std::vector<uint8_t> table;
  for (const Rgba c : kPatternColours) kBgra(table, {c.r, c.g, c.b, 0});  // the fourth byte is reserved
  std::copy(table.begin(), table.end(), bytes.begin() + 54);
  const RunWriter run = [](std::vector<uint8_t>& row, uint32_t length, Rgba c) {
    row.push_back(static_cast<uint8_t>(length));
    kColourIndex(row, c);
  };
  std::vector<uint8_t> top = RunLengthRow(0, width, height, false, 255, run);
  std::vector<uint8_t> bottom = RunLengthRow(height - 1, width, height, false, 255, run);
  for (std::vector<uint8_t>* row : {&top, &bottom}) row->insert(row->end(), {0, 0});  // end of the row
  for (uint32_t i = 0; i < height; ++i) Append(bytes, height - 1 - i < height / 2 ? top : bottom);
  bytes.insert(bytes.end(), {0, 1});  // end of the image
  Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// A 24-bit BMP, bottom row first, rows padded to four bytes; with the
// 40-byte info header or the 12-byte OS/2 core header of 16-bit sides.
std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height, bool coreHeader) {
  const uint32_t infoBytes = coreHeader ? 12 : 40;
  std::vector<uint8_t> bytes(14 + infoBytes, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 10, 14 + infoBytes);
  Put32(bytes, 14, infoBytes);
  if (coreHeader) {
    Put16(bytes, 18, width);
    Put16(bytes, 20, height);
    Put16(bytes, 22, 1);
    Put16(bytes, 24, 24);
  } else {
    Put32(bytes, 18, width);
    Put32(bytes, 22, height);
    Put16(bytes, 26, 1);
    Put16(bytes, 28, 24);
  }
  Append(bytes, PatternRows(width, height, false, true, 4, kBgr));
  Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// A PNG of 8 or 16 bits a channel, RGB or RGBA, rows unfiltered.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint8_t bits, bool alpha) {
  std::vector<uint8_t> header;
  test::AppendBig32(header, width);
  test::AppendBig32(header, height);
  header.insert(header.end(), {bits, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  // A 16-bit sample is big-endian; an 8-bit value v is v * 257 in 16 bits.
  const PixelWriter pixel = [bits, alpha](std::vector<uint8_t>& row, Rgba c) {
    const uint8_t channels[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < (alpha ? 4 : 3); ++i) {
      row.push_back(channels[i]);
      if (bits == 16) row.push_back(channels[i]);
    }
  };
  std::vector<uint8_t> top = PatternRow(0, width, height, alpha, pixel);
  std::vector<uint8_t> bottom = PatternRow(height - 1, width, height, alpha, pixel);
  top.insert(top.begin(), 0);  // no filter
  bottom.insert(bottom.begin(), 0);
  z_stream stream{};
  deflateInit(&stream, Z_BEST_SPEED);
  std::vector<uint8_t> data(deflateBound(&stream, static_cast<uLong>(top.size() * height)));
  stream.next_out = data.data();
  stream.avail_out = static_cast<uInt>(data.size());
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t>& row = y < height / 2 ? top : bottom;
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
  }
  data.resize(stream.total_out);
  deflateEnd(&stream);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  test::AppendPngChunk(png, "IHDR", header);
  test::AppendPngChunk(png, "IDAT", data);
  test::AppendPngChunk(png, "IEND", {});
  return png;
}

// DDS: a 128-byte header, then each face's levels (each level of a volume
// holding its slices), largest first.
enum class DdsKind { Argb, Argb4444, Argb1555, Rgb332, Dxt1, Dxt3, Dxt5 };

// An uncompressed DDS pixel: its bits and where each channel lies in them.
struct DdsMasks {
  uint32_t bits, red, green, blue, alpha;
};

DdsMasks MasksOf(DdsKind kind) {
  switch (kind) {
    case DdsKind::Argb4444: return {16, 0x0f00, 0x00f0, 0x000f, 0xf000};
    case DdsKind::Argb1555: return {16, 0x7c00, 0x03e0, 0x001f, 0x8000};
    case DdsKind::Rgb332: return {8, 0xe0, 0x1c, 0x03, 0};
    default: return {32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
  }
}

// Whether the pattern's white is half transparent: a single alpha bit, or
// none, holds no 136.
bool HasPatternAlpha(DdsKind kind) {
  return kind != DdsKind::Dxt1 && kind != DdsKind::Argb1555 && kind != DdsKind::Rgb332;
}

// An 8-bit channel's top bits, where its mask lies.
uint32_t InMask(uint8_t value, uint32_t mask) {
  if (mask == 0) return 0;
  return (uint32_t{value} >> (8 - std::popcount(mask))) << std::countr_zero(mask);
}

PixelWriter MaskedPixel(DdsMasks masks) {
  return [masks](std::vector<uint8_t>& row, Rgba c) {
    const uint32_t value =
        InMask(c.r, masks.red) | InMask(c.g, masks.green) | InMask(c.b, masks.blue) | InMask(c.a, masks.alpha);
    for (uint32_t i = 0; i < masks.bits / 8; ++i) row.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
}

bool IsCompressed(DdsKind kind) { return kind == DdsKind::Dxt1 || kind == DdsKind::Dxt3 || kind == DdsKind::Dxt5; }

struct DdsLayout {
  DdsKind kind;
  uint32_t width;
  uint32_t height;
  uint32_t levels = 1;
  bool cubeMap = false;
  uint32_t depth = 1;
};

uint16_t Rgb565(Rgba c) { return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

// A 4 x 4 block of one colour: colour 0 of every texel, four-colour mode.
std::vector<uint8_t> DxtBlock(DdsKind kind, Rgba c) {
  std::vector<uint8_t> block;
  if (kind == DdsKind::Dxt3) {
    const uint8_t nibbles = static_cast<uint8_t>((c.a >> 4) * 0x11);
    block.assign(8, nibbles);
  } else if (kind == DdsKind::Dxt5) {
    block = {c.a, c.a, 0, 0, 0, 0, 0, 0};
  }
  const uint16_t colour = Rgb565(c);
  block.insert(block.end(), {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0});
  return block;
}

// One slice of a level: the pattern on the first slice of the first face's
// first level, mid grey everywhere else.
std::vector<uint8_t> DdsSlice(DdsKind kind, uint32_t width, uint32_t height, bool pattern) {
  const bool alpha = HasPatternAlpha(kind);
  const auto colourAt = [&](uint32_t x, uint32_t y) {
    return pattern ? PatternAt(x, y, width, height, alpha) : Rgba{128, 128, 128, 255};
  };
  if (!IsCompressed(kind)) {
    const PixelWriter pixel = MaskedPixel(MasksOf(kind));
    if (pattern) return PatternRows(width, height, alpha, false, 1, pixel);
    return PatternRows(width, height, false, false, 1,
                       [&pixel](std::vector<uint8_t>& row, Rgba) { pixel(row, {128, 128, 128, 255}); });
  }
  // A row of blocks is the same within each half: each half's is made once.
  const auto blockRow = [&](uint32_t y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < width; x += 4) Append(row, DxtBlock(kind, colourAt(x, y)));
    return row;
  };
  const std::vector<uint8_t> top = blockRow(0);
  const std::vector<uint8_t> bottom = blockRow(height - 1);
  std::vector<uint8_t> bytes;
  bytes.reserve(top.size() * height / 4);
  for (uint32_t y = 0; y < height; y += 4) Append(bytes, y < height / 2 ? top : bottom);
  return bytes;
}

std::vector<uint8_t> Dds(const DdsLayout& layout) {
  std::vector<uint8_t> bytes(128, 0);
  std::copy_n("DDS ", 4, bytes.begin());
  Put32(bytes, 4, 124);
  uint32_t flags = 0x1007;  // caps, sides, pixel format
  const bool compressed = IsCompressed(layout.kind);
  const DdsMasks masks = MasksOf(layout.kind);
  const uint32_t firstLevelBytes =
      compressed ? (layout.width / 4) * (layout.height / 4) * (layout.kind == DdsKind::Dxt1 ? 8 : 16)
                 : layout.width * masks.bits / 8;
  flags |= compressed ? 0x80000 : 0x8;  // the linear size, or the pitch
  Put32(bytes, 20, firstLevelBytes);
  if (layout.levels > 1) {
    flags |= 0x20000;
    Put32(bytes, 28, layout.levels);
  }
  if (layout.depth > 1) {
    flags |= 0x800000;
    Put32(bytes, 24, layout.depth);
  }
  Put32(bytes, 8, flags);
  Put32(bytes, 12, layout.height);
  Put32(bytes, 16, layout.width);
  Put32(bytes, 76, 32);
  if (compressed) {
    Put32(bytes, 80, 0x4);
    const char* fourCC = layout.kind == DdsKind::Dxt1 ? "DXT1" : layout.kind == DdsKind::Dxt3 ? "DXT3" : "DXT5";
    std::copy_n(fourCC, 4, bytes.begin() + 84);
  } else {
    Put32(bytes, 80, masks.alpha != 0 ? 0x41 : 0x40);  // RGB, with alpha or not
    Put32(bytes, 88, masks.bits);
    Put32(bytes, 92, masks.red);
    Put32(bytes, 96, masks.green);
    Put32(bytes, 100, masks.blue);
    Put32(bytes, 104, masks.alpha);
  }
  const bool complex = layout.levels > 1 || layout.cubeMap || layout.depth > 1;
  Put32(bytes, 108, 0x1000 | (complex ? 0x8 : 0) | (layout.levels > 1 ? 0x400000 : 0));
  Put32(bytes, 112, (layout.cubeMap ? 0xfe00 : 0) | (layout.depth > 1 ? 0x200000 : 0));
  const uint32_t faces = layout.cubeMap ? 6 : 1;
  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t level = 0; level < layout.levels; ++level) {
      const uint32_t width = std::max(layout.width >> level, 1u);
      const uint32_t height = std::max(layout.height >> level, 1u);
      const uint32_t slices = std::max(layout.depth >> level, 1u);
      // Compressed levels below 4 texels a side still take whole blocks.
      const uint32_t padded = compressed ? 4 : 1;
      for (uint32_t slice = 0; slice < slices; ++slice) {
        Append(bytes, DdsSlice(layout.kind, std::max(width, padded), std::max(height, padded),
                               face == 0 && level == 0 && slice == 0));
      }
    }
  }
  return bytes;
}

uint32_t LevelsFor(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while ((std::max(width, height) >> levels) > 0) ++levels;
  return levels;
}

struct LargeImage {
  const char* name;
  const char* file;
  std::function<std::vector<uint8_t>()> write;  // empty for a fixture file
  uint32_t width;
  uint32_t height;
  bool alpha;
  int tolerance;  // for each channel: lossy formats are near, the rest exact
};

// The library's DXT1 reader fills the three low bits of a colour's blue
// from its red, not from its blue: blue is off by up to 7 there.
constexpr int kDxt1Blue = 7;
// The library widens an uncompressed DDS channel of fewer than 8 bits by
// shifting it to the top, leaving the low bits 0 (an alpha of 4 bits
// excepted): a whole channel of 4, 5 or 2 bits reads back 15, 7 or 63 short.
constexpr int kFourBitChannels = 15;
constexpr int kFiveBitChannels = 7;
constexpr int kTwoBitChannels = 63;

std::vector<LargeImage> LargeImages() {
  return {
      {"Tga32", "large.tga", [] { return Tga32(3000, 320); }, 3000, 320, true, 0},
      {"RunLengthTga24", "rle.tga", [] { return RunLengthTga24(320, 3000); }, 320, 3000, false, 0},
      {"RunLengthColourMappedTga", "rle-map.tga", [] { return RunLengthColourMappedTga(3000, 320); }, 3000, 320,
       true, 0},
      {"RunLengthBmp8", "rle8.bmp", [] { return RunLengthBmp8(320, 3000); }, 320, 3000, false, 0},
      {"Bmp24", "large.bmp", [] { return Bmp24(2999, 300, false); }, 2999, 300, false, 0},
      {"Os2Bmp24", "os2.bmp", [] { return Bmp24(350, 3000, true); }, 350, 3000, false, 0},
      {"Png8Rgba", "rgba8.png", [] { return Png(3000, 320, 8, true); }, 3000, 320, true, 0},
      {"Png16Rgb", "rgb16.png", [] { return Png(320, 3000, 16, false); }, 320, 3000, false, 0},
      {"Png16Rgba", "rgba16.png", [] { return Png(2048, 512, 16, true); }, 2048, 512, true, 0},
      {"BaselineJpeg", TVK_FIXTURES_DIR "/images/baseline.jpg", nullptr, 3000, 400, false, 8},
      {"ProgressiveJpeg", TVK_FIXTURES_DIR "/images/progressive.jpg", nullptr, 400, 3000, false, 8},
      {"DdsArgb", "argb.dds", [] { return Dds({DdsKind::Argb, 3000, 320}); }, 3000, 320, true, 0},
      // Pixels of 8 and 16 bits, which the library reads 4 bytes at a time, past the level's end.
      {"DdsArgb4444", "argb4444.dds", [] { return Dds({DdsKind::Argb4444, 3000, 320}); }, 3000, 320, true,
       kFourBitChannels},
      {"DdsArgb1555", "argb1555.dds", [] { return Dds({DdsKind::Argb1555, 320, 3000}); }, 320, 3000, false,
       kFiveBitChannels},
      {"DdsRgb332", "rgb332.dds", [] { return Dds({DdsKind::Rgb332, 2999, 300}); }, 2999, 300, false,
       kTwoBitChannels},
      {"DdsDxt1Mipmaps", "dxt1.dds", [] { return Dds({DdsKind::Dxt1, 2048, 512, LevelsFor(2048, 512)}); }, 2048, 512,
       false, kDxt1Blue},
      {"DdsDxt3Mipmaps", "dxt3.dds", [] { return Dds({DdsKind::Dxt3, 512, 2048, LevelsFor(512, 2048)}); }, 512, 2048,
       true, 0},
      {"DdsDxt5Mipmaps", "dxt5.dds", [] { return Dds({DdsKind::Dxt5, 2048, 512, LevelsFor(2048, 512)}); }, 2048, 512,
       true, 0},
      {"DdsCubeMap", "cube.dds", [] { return Dds({DdsKind::Dxt1, 512, 512, LevelsFor(512, 512), true}); }, 512, 512,
       false, kDxt1Blue},
      {"DdsVolume", "volume.dds", [] { return Dds({DdsKind::Dxt5, 1024, 256, 1, false, 4}); }, 1024, 256, true, 0},
  };
}

class LargeImageTest : public test::GLTestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { GraphicsManager::StartImageLibrary(); }
  static void TearDownTestSuite() { GraphicsManager::ShutdownImageLibrary(); }
};

// The texel at (x, y from the top) of level 0, read through a framebuffer
// (a whole level of these sides is tens of megabytes to read back); the
// texture's rows are bottom first.
Rgba TexelAt(GLuint texture, uint32_t height, uint32_t x, uint32_t yFromTop) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  uint8_t texel[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(static_cast<GLint>(x), static_cast<GLint>(height - 1 - yFromTop), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               texel);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  return {texel[0], texel[1], texel[2], texel[3]};
}

TEST_P(LargeImageTest, LoadsAtItsSidesTheRightWayUpInItsColours) {
  const LargeImage image = LargeImages()[GetParam()];
  SCOPED_TRACE(image.name);
  const std::string path = image.write ? test::WriteTestFile(image.file, image.write()) : image.file;
  LogCapture log;
  TextureDesc desc;
  desc.mLinearColour = true;  // read back as stored, with no sRGB decoding
  std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
  ASSERT_NE(texture, nullptr) << (log.Messages().empty() ? "" : log.Messages().back().text);
  EXPECT_EQ(desc.mWidth, image.width);
  EXPECT_EQ(desc.mHeight, image.height);
  EXPECT_EQ(texture->mTranslucent, image.alpha);
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  // Each quadrant's corner of the image and its middle.
  const std::pair<uint32_t, uint32_t> probes[] = {{0, 0},         {w - 1, 0},         {0, h - 1},
                                                  {w - 1, h - 1}, {w / 4, h / 4},     {3 * w / 4, h / 4},
                                                  {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
  for (const auto& [x, y] : probes) {
    const Rgba expected = PatternAt(x, y, w, h, image.alpha);
    const Rgba actual = TexelAt(texture->mName, h, x, y);
    const int tolerance = image.tolerance;
    EXPECT_NEAR(actual.r, expected.r, tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << "at " << x << ", " << y;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << "at " << x << ", " << y;
    EXPECT_EQ(actual.a, expected.a) << "at " << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LargeImageTest, ::testing::Range<size_t>(0, 20),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(LargeImages()[info.param].name);
                         });

}  // namespace
}  // namespace tvk
