// The pixels the decoder gives, written here byte by byte as each format
// keeps them: every form comes in the row order asked for, and a pixel a
// file does not give is the same on every decode, whatever image the
// decoder's heap held before.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../GraphicsTestFiles.h"
#include "../ImageBytes.h"
#include "vlm/util/ImageDecoder.h"

namespace tvk {
namespace {

using test::Put16;
using test::Put32;
using vlm::ImageDecoder;
using vlm::ImageOrigin;

struct Rgb {
  uint8_t r, g, b;
};

class ImageDecoderPixelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ImageDecoder::Start(); }
  static void TearDownTestSuite() { ImageDecoder::Stop(); }

  static vlm::DecodedImage Decode(const std::string& path, ImageOrigin origin) {
    vlm::DecodedImage image;
    std::string reason;
    EXPECT_TRUE(ImageDecoder::Decode(path, 1024, origin, image, reason)) << path << ": " << reason;
    return image;
  }
};

// The colour of pixel (x, y) of a decoded image, y counted from its first row.
Rgb PixelAt(const vlm::DecodedImage& image, uint32_t x, uint32_t y) {
  const unsigned char* pixel = image.Pixels() + (size_t{y} * image.Width() + x) * image.BytesPerPixel();
  return {pixel[0], pixel[1], pixel[2]};
}

// ---- A run-length BMP that skips pixels ----

constexpr uint32_t kSkipWidth = 29;
constexpr uint32_t kSkipHeight = 17;
constexpr uint8_t kRowRun = kSkipWidth;  // a run of a whole row
// Its table: colour 0 is what a skipped pixel shows.
const std::vector<Rgb> kSkipTable = {{10, 20, 30}, {200, 100, 50}, {40, 220, 160}};

// An 8-bit BMP of kSkipWidth x kSkipHeight, the table given (a grey ramp of
// 256 when empty), compressed as runs of 8 bits when `runLength`, `data`
// after the table.
std::vector<uint8_t> EightBitBmp(const std::vector<Rgb>& table, bool runLength, const std::vector<uint8_t>& data) {
  const uint32_t entries = table.empty() ? 256 : static_cast<uint32_t>(table.size());
  std::vector<uint8_t> bmp = test::Bmp(8, kSkipWidth, kSkipHeight, entries, entries, data.size());
  for (uint32_t i = 0; i < entries; ++i) {
    const Rgb colour = table.empty() ? Rgb{uint8_t(i), uint8_t(i), uint8_t(i)} : table[i];
    bmp[54 + i * 4] = colour.b;
    bmp[54 + i * 4 + 1] = colour.g;
    bmp[54 + i * 4 + 2] = colour.r;
  }
  if (runLength) Put32(bmp, 30, 1);
  Put32(bmp, 34, static_cast<uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), bmp.begin() + 54 + entries * 4);
  return bmp;
}

// Uncompressed images of the same sides, whose pixels the decoder's heap
// holds after them: every index of each is `index(x, y)`.
std::vector<uint8_t> UncompressedBmp(const std::function<uint8_t(uint32_t, uint32_t)>& index) {
  const uint32_t rowBytes = (kSkipWidth + 3) / 4 * 4;
  std::vector<uint8_t> rows(size_t{rowBytes} * kSkipHeight, 0);
  for (uint32_t y = 0; y < kSkipHeight; ++y)
    for (uint32_t x = 0; x < kSkipWidth; ++x) rows[y * rowBytes + x] = index(x, y);
  return EightBitBmp({}, false, rows);
}

// A run-length file and the table index of each pixel, bottom row first as
// both the file and a lower-left decode keep them; -1 where it skips, -2
// where it indexes past its table (the library looks indexes up unchecked).
constexpr int kSkipped = -1;
constexpr int kPastTheTable = -2;
constexpr Rgb kBlack{0, 0, 0};
struct SkippingBmp {
  const char* name;
  std::vector<uint8_t> runs;
  std::function<int(uint32_t x, uint32_t y)> index;
};

std::vector<SkippingBmp> SkippingBmps() {
  return {
      // The bottom row in colour 1, 10 pixels of the next in colour 2 and 5
      // of colour 200, then the end of the bitmap.
      {"EndsEarly",
       {kRowRun, 1, 0, 0, 10, 2, 5, 200, 0, 1},
       [](uint32_t x, uint32_t y) {
         if (y == 0) return 1;
         if (y == 1 && x < 10) return 2;
         return y == 1 && x < 15 ? kPastTheTable : kSkipped;
       }},
      // 5 pixels in colour 1, a jump 7 right and 3 up, the rest of that row in
      // colour 2, then every row above it whole in colour 1: the jump alone
      // skips pixels.
      {"JumpsWithADelta",
       [] {
         std::vector<uint8_t> runs = {5, 1, 0, 2, 7, 3, kRowRun - 12, 2, 0, 0};
         for (uint32_t y = 4; y < kSkipHeight; ++y) {
           runs.insert(runs.end(), {kRowRun, 1});
           if (y + 1 < kSkipHeight) runs.insert(runs.end(), {0, 0});  // the end of a line
         }
         runs.insert(runs.end(), {0, 1});
         return runs;
       }(),
       [](uint32_t x, uint32_t y) {
         if (y == 0) return x < 5 ? 1 : kSkipped;
         if (y < 3) return kSkipped;
         if (y == 3) return x >= 12 ? 2 : kSkipped;
         return 1;
       }},
  };
}

// The pixels the file does not give are colour 0 of its table, and those
// indexing past its table black, the same after a white image, one of noise
// and a gradient: never what they left.
TEST_F(ImageDecoderPixelTest, PixelsARunLengthBmpSkipsAreColourZeroWhateverImageCameBefore) {
  uint32_t noise = 12345;
  const std::vector<std::string> earlier = {
      test::WriteTestFile("white.bmp", UncompressedBmp([](uint32_t, uint32_t) { return uint8_t{255}; })),
      test::WriteTestFile("noise.bmp", UncompressedBmp([&noise](uint32_t, uint32_t) {
                            noise = noise * 1103515245u + 12345u;
                            return static_cast<uint8_t>(noise >> 16);
                          })),
      test::WriteTestFile("gradient.bmp",
                          UncompressedBmp([](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 8 + y); })),
  };
  for (const SkippingBmp& file : SkippingBmps()) {
    SCOPED_TRACE(file.name);
    const std::string path =
        test::WriteTestFile(std::string(file.name) + ".bmp", EightBitBmp(kSkipTable, true, file.runs));
    for (const std::string& before : earlier) {
      SCOPED_TRACE(before);
      Decode(before, ImageOrigin::LowerLeft);
      const vlm::DecodedImage image = Decode(path, ImageOrigin::LowerLeft);
      ASSERT_EQ(image.Width(), kSkipWidth);
      ASSERT_EQ(image.Height(), kSkipHeight);
      int wrong = 0;
      for (uint32_t y = 0; y < kSkipHeight; ++y) {
        for (uint32_t x = 0; x < kSkipWidth; ++x) {
          const int index = file.index(x, y);
          const Rgb expected = index == kPastTheTable ? kBlack : kSkipTable[std::max(index, 0)];
          const Rgb pixel = PixelAt(image, x, y);
          if (pixel.r == expected.r && pixel.g == expected.g && pixel.b == expected.b) continue;
          if (++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int(pixel.r) << " " << int(pixel.g) << " "
                          << int(pixel.b);
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// ---- Row order ----

// 8 x 24 pixels, the top third red, the middle green, the bottom blue.
constexpr uint32_t kBandsWidth = 8;
constexpr uint32_t kBandsHeight = 24;
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

Rgb BandOfRow(uint32_t rowFromTop) { return rowFromTop < 8 ? kRed : rowFromTop < 16 ? kGreen : kBlue; }

// The rows in the order given (from the top, or from the bottom), each
// pixel as `pixel` writes it, each row padded to `rowAlign` bytes.
std::vector<uint8_t> BandRows(bool topFirst, const std::function<std::vector<uint8_t>(Rgb)>& pixel,
                              size_t rowAlign = 1) {
  std::vector<uint8_t> rows;
  for (uint32_t i = 0; i < kBandsHeight; ++i) {
    const Rgb colour = BandOfRow(topFirst ? i : kBandsHeight - 1 - i);
    for (uint32_t x = 0; x < kBandsWidth; ++x) {
      const std::vector<uint8_t> bytes = pixel(colour);
      rows.insert(rows.end(), bytes.begin(), bytes.end());
    }
    rows.resize((rows.size() + rowAlign - 1) / rowAlign * rowAlign, 0);
  }
  return rows;
}

std::vector<uint8_t> Bgr(Rgb c) { return {c.b, c.g, c.r}; }
std::vector<uint8_t> Bgra(Rgb c) { return {c.b, c.g, c.r, 255}; }
std::vector<uint8_t> RgbBytes(Rgb c) { return {c.r, c.g, c.b}; }

std::vector<uint8_t> BandsPng() {
  std::vector<uint8_t> header;
  test::AppendBig32(header, kBandsWidth);
  test::AppendBig32(header, kBandsHeight);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  std::vector<uint8_t> raw;
  const std::vector<uint8_t> rows = BandRows(true, RgbBytes);
  const size_t rowBytes = kBandsWidth * 3;
  for (size_t at = 0; at < rows.size(); at += rowBytes) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rows.begin() + at, rows.begin() + at + rowBytes);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> data(size);
  compress2(data.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED);
  data.resize(size);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  test::AppendPngChunk(png, "IHDR", header);
  test::AppendPngChunk(png, "IDAT", data);
  test::AppendPngChunk(png, "IEND", {});
  return png;
}

// Bits written first to the high end of each byte, a 0 byte stuffed after
// each 0xFF, as a JPEG scan holds them.
class ScanBits {
 public:
  void Put(uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) PutBit((value >> bit) & 1);
  }
  std::vector<uint8_t> Finished() {
    while (mCount != 0) PutBit(1);
    return mBytes;
  }

 private:
  void PutBit(uint32_t bit) {
    mByte = static_cast<uint8_t>(mByte << 1 | bit);
    if (++mCount < 8) return;
    mBytes.push_back(mByte);
    if (mByte == 0xff) mBytes.push_back(0);
    mByte = 0;
    mCount = 0;
  }
  std::vector<uint8_t> mBytes;
  uint8_t mByte = 0;
  int mCount = 0;
};

// A baseline colour JPEG of the bands, one block of 8 x 8 a component and
// band (no subsampling), every block of one colour: its DC coefficient alone,
// with a table of ones, a DC code table giving each size category 0-11 a
// 4-bit code (the category itself) and an AC table of one code, "0", the end
// of the block.
std::vector<uint8_t> BandsJpeg() {
  std::vector<uint8_t> quantisation = {0xff, 0xdb, 0, 67, 0};
  quantisation.resize(69, 1);
  std::vector<uint8_t> frame = {0xff, 0xc0, 0, 17, 8, 0, 0, 0, 0, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
  Put16(frame, 5, kBandsHeight, true);
  Put16(frame, 7, kBandsWidth, true);
  std::vector<uint8_t> dcCodes = {0xff, 0xc4, 0, 31, 0x00, 0, 0, 0, 12};
  dcCodes.resize(21, 0);
  for (uint8_t category = 0; category < 12; ++category) dcCodes.push_back(category);
  std::vector<uint8_t> acCodes = {0xff, 0xc4, 0, 20, 0x10, 1};
  acCodes.resize(21, 0);
  acCodes.push_back(0x00);
  const std::vector<uint8_t> scan = {0xff, 0xda, 0, 12, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0};
  ScanBits bits;
  int previous[3] = {0, 0, 0};
  for (uint32_t band = 0; band < kBandsHeight / 8; ++band) {
    const Rgb c = BandOfRow(band * 8);
    const double ycc[3] = {0.299 * c.r + 0.587 * c.g + 0.114 * c.b,
                           128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b,
                           128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b};
    for (int component = 0; component < 3; ++component) {
      const int dc = 8 * (std::clamp(static_cast<int>(ycc[component] + 0.5), 0, 255) - 128);
      const int difference = dc - previous[component];
      previous[component] = dc;
      int category = 0;
      while ((std::abs(difference) >> category) != 0) ++category;
      bits.Put(static_cast<uint32_t>(category), 4);
      const int extra = difference >= 0 ? difference : difference + (1 << category) - 1;
      bits.Put(static_cast<uint32_t>(extra), category);
      bits.Put(0, 1);  // the end of the block
    }
  }
  return test::Join({{0xff, 0xd8}, quantisation, frame, dcCodes, acCodes, scan, bits.Finished(), {0xff, 0xd9}});
}

// A Windows BMP of 24 bits, bottom row first, or top row first as a
// negative height says.
std::vector<uint8_t> BandsBmp(bool topFirst) {
  const std::vector<uint8_t> rows = BandRows(topFirst, Bgr, 4);
  std::vector<uint8_t> bmp = test::Bmp(24, kBandsWidth, kBandsHeight, 0, 0, rows.size());
  if (topFirst) Put32(bmp, 22, static_cast<uint32_t>(-static_cast<int32_t>(kBandsHeight)));
  std::copy(rows.begin(), rows.end(), bmp.begin() + 54);
  return bmp;
}

// The 12-byte OS/2 header: bottom row first, always.
std::vector<uint8_t> BandsOs2Bmp() {
  const std::vector<uint8_t> rows = BandRows(false, Bgr, 4);
  std::vector<uint8_t> bmp = test::Os2Bmp(kBandsWidth, kBandsHeight, kBandsHeight);
  std::copy(rows.begin(), rows.end(), bmp.begin() + 26);
  return bmp;
}

// A true-colour TGA of 24 bits; bit 5 of the descriptor set means the first
// row in the file is the top one, clear that it is the bottom one.
std::vector<uint8_t> BandsTga(bool topFirst) {
  return test::Join({test::TgaHeader(2, 24, kBandsWidth, kBandsHeight, topFirst ? 0x20 : 0),
                     BandRows(topFirst, Bgr)});
}

// The same, run-length coded, bottom row first: one run packet a row.
std::vector<uint8_t> BandsRunLengthTga() {
  std::vector<uint8_t> tga = test::TgaHeader(10, 24, kBandsWidth, kBandsHeight);
  for (uint32_t i = 0; i < kBandsHeight; ++i) {
    const Rgb c = BandOfRow(kBandsHeight - 1 - i);
    tga.insert(tga.end(), {static_cast<uint8_t>(0x80 | (kBandsWidth - 1)), c.b, c.g, c.r});
  }
  return tga;
}

// DXT1, blocks of 4 x 4 top row first, each of one colour (both end colours
// the same 5:6:5 value, every index 0).
std::vector<uint8_t> BandsDxt1() {
  std::vector<uint8_t> dds = test::Dds("DXT1", kBandsWidth, kBandsHeight, 0, {0x1007});
  for (uint32_t blockRow = 0; blockRow < kBandsHeight / 4; ++blockRow) {
    const Rgb c = BandOfRow(blockRow * 4);
    const uint32_t packed = (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
    for (uint32_t block = 0; block < kBandsWidth / 4; ++block) {
      std::vector<uint8_t> bytes(8, 0);
      Put16(bytes, 0, packed);
      Put16(bytes, 2, packed);
      dds.insert(dds.end(), bytes.begin(), bytes.end());
    }
  }
  return dds;
}

// Uncompressed 32-bit BGRA by its bit masks, top row first.
std::vector<uint8_t> BandsBgraDds() {
  const std::vector<uint8_t> rows = BandRows(true, Bgra);
  test::DdsFields fields{0x100f, kBandsWidth * 4, 0, 0, 32, 0, 0x41, {0xff0000, 0xff00, 0xff, 0xff000000}};
  std::vector<uint8_t> dds = test::Dds("\0\0\0", kBandsWidth, kBandsHeight, 0, fields);
  dds.insert(dds.end(), rows.begin(), rows.end());
  return dds;
}

// An icon of 32 bits a pixel, bottom row first, then its mask's rows.
std::vector<uint8_t> BandsIcon() {
  const std::vector<uint8_t> rows = BandRows(false, Bgra);
  const size_t maskBytes = (kBandsWidth + 31) / 32 * 4 * kBandsHeight;
  std::vector<uint8_t> icon = test::IconFile(1, kBandsWidth, 2 * kBandsHeight, 32, 0, rows.size() + maskBytes, 0, 1);
  std::copy(rows.begin(), rows.end(), icon.begin() + 6 + 16 + 40);
  return icon;
}

struct BandsForm {
  const char* name;
  const char* file;
  std::vector<uint8_t> bytes;
  int tolerance;  // how far a channel may be from the band's colour
};

// Each form in each origin: the first row the decoder gives is the bottom
// one (blue) for the lower left, the top one (red) for the upper left, and
// the last row the other.
TEST_F(ImageDecoderPixelTest, EveryFormComesInTheRowOrderAskedFor) {
  const std::vector<BandsForm> forms = {
      {"Png", "bands.png", BandsPng(), 0},
      {"Jpeg", "bands.jpg", BandsJpeg(), 24},
      {"BmpWindowsBottomUp", "bands.bmp", BandsBmp(false), 0},
      {"BmpWindowsTopDown", "topdown.bmp", BandsBmp(true), 0},
      {"BmpOs2", "os2.bmp", BandsOs2Bmp(), 0},
      {"TgaBottomUp", "bands.tga", BandsTga(false), 0},
      {"TgaTopDown", "topdown.tga", BandsTga(true), 0},
      {"TgaRunLengthBottomUp", "runs.tga", BandsRunLengthTga(), 0},
      {"DdsDxt1", "bands.dds", BandsDxt1(), 8},  // 5:6:5 colours, widened
      {"DdsBgra", "bgra.dds", BandsBgraDds(), 0},
      {"Icon", "bands.ico", BandsIcon(), 0},
  };
  const auto near = [](Rgb pixel, Rgb expected, int tolerance) {
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
  };
  for (const BandsForm& form : forms) {
    const std::string path = test::WriteTestFile(form.file, form.bytes);
    for (const ImageOrigin origin : {ImageOrigin::LowerLeft, ImageOrigin::UpperLeft}) {
      const bool lowerLeft = origin == ImageOrigin::LowerLeft;
      SCOPED_TRACE(std::string(form.name) + (lowerLeft ? ", lower left" : ", upper left"));
      const vlm::DecodedImage image = Decode(path, origin);
      ASSERT_EQ(image.Width(), kBandsWidth);
      ASSERT_EQ(image.Height(), kBandsHeight);
      const Rgb first = lowerLeft ? kBlue : kRed;
      const Rgb last = lowerLeft ? kRed : kBlue;
      for (uint32_t x = 0; x < kBandsWidth; ++x) {
        const Rgb top = PixelAt(image, x, 0);
        const Rgb bottom = PixelAt(image, x, kBandsHeight - 1);
        EXPECT_TRUE(near(top, first, form.tolerance))
            << "first row, pixel " << x << ": " << int(top.r) << " " << int(top.g) << " " << int(top.b);
        EXPECT_TRUE(near(bottom, last, form.tolerance))
            << "last row, pixel " << x << ": " << int(bottom.r) << " " << int(bottom.g) << " " << int(bottom.b);
      }
    }
  }
}

}  // namespace
}  // namespace tvk
