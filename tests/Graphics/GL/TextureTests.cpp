#include <IL/il.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "../GraphicsTestFiles.h"
#include "../ImageBytes.h"
#include "../ImageLibraries.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureLoader.h"
#include "ImageHeader.h"
#include "ImageLibrary.h"
#include "mrl/Game.h"
#include "mrl/Services.h"

namespace tvk {
namespace {

using test::LogCapture;
using test::PrintTo;

struct FilterCase {
  const char* name;
  GLenum target;
  GLenum filter;
  GLenum wrap;
  bool mipmaps;
  GLenum minFilter;
  bool levelOneMade;  // 2D only
};

class TextureFilterTest : public test::GLTestWithParam<FilterCase> {};

TEST_P(TextureFilterTest, SetsTheFiltersAndBuildsMipmapsWhenAsked) {
  const FilterCase& c = GetParam();
  TextureDesc desc;
  desc.mWidth = desc.mHeight = 4;
  desc.mTarget = c.target;
  desc.mFilter = c.filter;
  desc.mWrap = c.wrap;
  desc.mGenerateMipmaps = c.mipmaps;
  desc.mBorderColour = {0.25f, 0.5f, 0.75f, 1.0f};
  const Texture texture(desc);
  EXPECT_EQ(test::TexParameter(c.target, texture.mName, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(c.minFilter));
  EXPECT_EQ(test::TexParameter(c.target, texture.mName, GL_TEXTURE_MAG_FILTER), static_cast<GLint>(c.filter));
  EXPECT_EQ(test::TexParameter(c.target, texture.mName, GL_TEXTURE_WRAP_S), static_cast<GLint>(c.wrap));
  EXPECT_EQ(test::TexParameter(c.target, texture.mName, GL_TEXTURE_WRAP_T), static_cast<GLint>(c.wrap));
  EXPECT_EQ(test::TexLevelParameter(c.target, texture.mName, 0, GL_TEXTURE_WIDTH), 4);
  if (c.target == GL_TEXTURE_2D) {  // a rectangle texture has level 0 only
    EXPECT_EQ(test::TexLevelParameter(c.target, texture.mName, 1, GL_TEXTURE_WIDTH), c.levelOneMade ? 2 : 0);
  }
  GLfloat border[4] = {};
  glBindTexture(c.target, texture.mName);
  glGetTexParameterfv(c.target, GL_TEXTURE_BORDER_COLOR, border);
  glBindTexture(c.target, 0);
  EXPECT_EQ(border[2], 0.75f);
  EXPECT_EQ(test::Integer(c.target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextureFilterTest,
    ::testing::Values(
        FilterCase{"NearestWithMipmaps", GL_TEXTURE_2D, GL_NEAREST, GL_REPEAT, true, GL_LINEAR_MIPMAP_NEAREST, true},
        FilterCase{"LinearWithMipmaps", GL_TEXTURE_2D, GL_LINEAR, GL_REPEAT, true, GL_LINEAR_MIPMAP_LINEAR, true},
        FilterCase{"NearestWithoutMipmaps", GL_TEXTURE_2D, GL_NEAREST, GL_CLAMP_TO_EDGE, false, GL_NEAREST, false},
        FilterCase{"RectangleNeverMipmapped", GL_TEXTURE_RECTANGLE, GL_LINEAR, GL_CLAMP_TO_EDGE, true, GL_LINEAR,
                   false}),
    test::CaseName());

using TextureStateTest = test::GLTest;

// Mipmaps turn 2D texturing on through the graphics manager's state cache,
// which then makes no second glEnable.
TEST_F(TextureStateTest, MipmapsEnableTexturingThroughTheGraphicsManager) {
  mrl::Game game("Graphics");
  GraphicsManager graphics(game);
  mrl::Services::Add<GraphicsManager>(&graphics);
  glDisable(GL_TEXTURE_2D);
  TextureDesc desc;
  desc.mGenerateMipmaps = true;
  const Texture texture(desc);
  EXPECT_TRUE(graphics.mTexture2D);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glDisable(GL_TEXTURE_2D);
  graphics.SetTexture2D(true);  // recorded as on already: no GL call
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  graphics.SetTexture2D(false);
  graphics.SetTexture2D(true);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  glDisable(GL_TEXTURE_2D);
  mrl::Services::Remove<GraphicsManager>();
}

TEST_F(TextureStateTest, TheActiveUnitRecordCallsGLOnlyOnAChange) {
  Texture::SetActiveUnit(3);
  EXPECT_EQ(test::Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
  glActiveTexture(GL_TEXTURE0);
  Texture::SetActiveUnit(3);  // recorded already
  EXPECT_EQ(test::Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  Texture::SetActiveUnit(0);
  Texture::SetActiveUnit(1);
  EXPECT_EQ(test::Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
  Texture::SetActiveUnit(0);
}

// Images of every form DevIL gives here, written by DevIL itself: 3 x 2
// pixels (rows of 9 bytes, not 4-aligned), bottom row first.
struct ImageCase {
  const char* name;
  const char* file;
  ILenum format;
  int channels;
  std::vector<uint8_t> pixels;
  GLenum internalFormat;
  bool translucent;
  std::vector<uint8_t> expectedRGBA;
};

const std::vector<uint8_t> kRGB = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 10, 20, 30};
const std::vector<uint8_t> kRGBAsRGBA = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                         255, 255, 0, 255, 255, 255, 255, 255, 10, 20, 30, 255};
const std::vector<uint8_t> kRGBAOpaque = kRGBAsRGBA;
const std::vector<uint8_t> kRGBAOne254 = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 254,
                                          255, 255, 0, 255, 255, 255, 255, 255, 10, 20, 30, 255};
const std::vector<uint8_t> kGrey = {0, 64, 128, 192, 255, 30};
const std::vector<uint8_t> kGreyAsRGBA = {0,   0,   0,   255, 64,  64,  64,  255, 128, 128, 128, 255,
                                          192, 192, 192, 255, 255, 255, 255, 255, 30,  30,  30,  255};
const std::vector<uint8_t> kGreyAlpha = {0, 255, 64, 128, 128, 255, 192, 255, 255, 0, 30, 255};
const std::vector<uint8_t> kGreyAlphaAsRGBA = {0,   0,   0,   255, 64,  64,  64,  128, 128, 128, 128, 255,
                                               192, 192, 192, 255, 255, 255, 255, 0,   30,  30,  30,  255};

class TextureLoaderTest : public test::GLTestWithParam<ImageCase> {
 public:
  static void SetUpTestSuite() { test::StartImageLibraries(); }
  static void TearDownTestSuite() { test::ShutdownImageLibraries(); }

  static std::string WriteImage(const ImageCase& c) {
    const std::string path = test::TemporaryFolder() + c.file;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilTexImage(3, 2, 1, static_cast<ILubyte>(c.channels), c.format, IL_UNSIGNED_BYTE,
               const_cast<uint8_t*>(c.pixels.data()));
    ilEnable(IL_FILE_OVERWRITE);
    const bool saved = ilSaveImage(path.c_str()) == IL_TRUE;
    ilDeleteImages(1, &image);
    return saved ? path : std::string();
  }
};

TEST_P(TextureLoaderTest, EveryPixelReadsBackInItsColour) {
  const ImageCase& c = GetParam();
  const std::string path = WriteImage(c);
  ASSERT_FALSE(path.empty()) << "DevIL could not write " << c.file;
  TextureDesc desc;
  std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(desc.mWidth, 3u);
  EXPECT_EQ(desc.mHeight, 2u);
  EXPECT_EQ(desc.mInternalFormat, c.internalFormat);
  EXPECT_EQ(texture->mTranslucent, c.translucent);
  EXPECT_EQ(test::TexLevelParameter(GL_TEXTURE_2D, texture->mName, 0, GL_TEXTURE_INTERNAL_FORMAT),
            static_cast<GLint>(c.internalFormat));
  EXPECT_EQ(test::TextureImage(texture->mName, 3, 2), c.expectedRGBA);
}

INSTANTIATE_TEST_SUITE_P(
    Images, TextureLoaderTest,
    ::testing::Values(ImageCase{"Tga24", "rgb.tga", IL_RGB, 3, kRGB, GL_RGB8, false, kRGBAsRGBA},
                      ImageCase{"Tga32", "rgba.tga", IL_RGBA, 4, kRGBAOne254, GL_RGBA8, true, kRGBAOne254},
                      ImageCase{"Bmp24", "rgb.bmp", IL_RGB, 3, kRGB, GL_RGB8, false, kRGBAsRGBA},
                      ImageCase{"PngRgb", "rgb.png", IL_RGB, 3, kRGB, GL_RGB8, false, kRGBAsRGBA},
                      ImageCase{"PngRgbaOpaque", "opaque.png", IL_RGBA, 4, kRGBAOpaque, GL_RGBA8, false, kRGBAOpaque},
                      ImageCase{"PngRgbaOne254", "one254.png", IL_RGBA, 4, kRGBAOne254, GL_RGBA8, true, kRGBAOne254},
                      ImageCase{"PngGrey", "grey.png", IL_LUMINANCE, 1, kGrey, GL_RGB8, false, kGreyAsRGBA},
                      ImageCase{"PngGreyAlpha", "greyalpha.png", IL_LUMINANCE_ALPHA, 2, kGreyAlpha, GL_RGBA8, true,
                                kGreyAlphaAsRGBA}),
    test::CaseName());

class TextureLoaderFileTest : public test::GLTest {
 protected:
  static void SetUpTestSuite() { test::StartImageLibraries(); }
  static void TearDownTestSuite() { test::ShutdownImageLibraries(); }
};

TEST_F(TextureLoaderFileTest, LinearColourChoosesBetweenRGB8AndSRGB8) {
  const ImageCase image{"Srgb", "srgb.png", IL_RGB, 3, kRGB, GL_RGB8, false, {}};
  const std::string path = TextureLoaderTest::WriteImage(image);
  ASSERT_FALSE(path.empty());
  for (bool linear : {true, false}) {
    TextureDesc desc;
    desc.mLinearColour = linear;
    std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
    ASSERT_NE(texture, nullptr);
    const GLenum expected = linear ? GL_RGB8 : GL_SRGB8;
    EXPECT_EQ(desc.mInternalFormat, expected);
    EXPECT_EQ(test::TexLevelParameter(GL_TEXTURE_2D, texture->mName, 0, GL_TEXTURE_INTERNAL_FORMAT),
              static_cast<GLint>(expected));
    EXPECT_EQ(desc.mPixelData, nullptr);  // the pixels are gone with the decoded image
  }
}

TEST_F(TextureLoaderFileTest, AMissingFileLogsTheReasonAndGivesNoTexture) {
  LogCapture log;
  const std::string path = test::TemporaryFolder() + "absent.png";
  TextureDesc desc;
  EXPECT_EQ(TextureLoader::Load(path, desc), nullptr);
  const auto lines = log.Matching("Failed to load " + path + ". Error: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_GT(lines[0].text.size(), ("Failed to load " + path + ". Error: ").size());
}

// Image files whose headers lie about their size, written byte by byte:
// each is refused from its header, with the reason, before the image
// library allocates anything for it.
struct DamagedImage {
  const char* name;
  const char* file;
  std::vector<uint8_t> bytes;
  const char* reason;
};

using test::Bmp;
using test::Dds;
using test::DdsFields;
using test::Join;
using test::JpegFrame;
using test::Os2Bmp;
using test::Put16;
using test::Put32;

// An 18-byte TGA header of the type and pixel depth, with `data` bytes after it.
std::vector<uint8_t> Tga(uint8_t type, uint8_t bits, uint32_t width, uint32_t height, size_t data) {
  std::vector<uint8_t> bytes = test::TgaHeader(type, bits, width, height);
  bytes.resize(18 + data, 0x7f);
  return bytes;
}

// A colour-mapped TGA, rows top first, whose pixels index the entries of
// its map in turn, and whose map's entries, of `entryBits` bits, are red and
// blue in turn: 15 and 16 bits as X1R5G5B5 and A1R5G5B5 (opaque), 24 as BGR,
// 32 as BGRA (opaque), any other size as that many bits rounded up to whole
// bytes, all ones. Run-length coded (`type` 9), the pixels are raw packets
// of up to 128 pixels.
std::vector<uint8_t> ColourMappedTga(uint8_t entryBits, uint16_t width = 2, uint16_t height = 1,
                                     uint16_t entries = 2, uint8_t type = 1) {
  const uint8_t alphaBits = entryBits == 32 ? 8 : entryBits == 16 ? 1 : 0;
  std::vector<uint8_t> bytes = test::TgaHeader(type, 8, width, height, 0x20 | alphaBits);
  bytes[1] = 1;
  Put16(bytes, 5, entries);
  bytes[7] = entryBits;
  for (uint32_t i = 0; i < entries; ++i) {
    const bool red = i % 2 == 0;
    if (entryBits == 15 || entryBits == 16) {
      const uint16_t entry = red ? 0xfc00 : 0x801f;  // the top bit, then 5 bits each of red, green and blue
      bytes.insert(bytes.end(), {static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8)});
    } else if (entryBits == 24 || entryBits == 32) {
      bytes.insert(bytes.end(), {red ? uint8_t{0} : uint8_t{255}, 0, red ? uint8_t{255} : uint8_t{0}});
      if (entryBits == 32) bytes.push_back(255);
    } else {
      bytes.insert(bytes.end(), (entryBits + 7u) / 8, 0xff);
    }
  }
  const uint32_t pixels = uint32_t{width} * height;
  for (uint32_t done = 0; done < pixels; ++done) {
    if (type == 9 && done % 128 == 0) bytes.push_back(static_cast<uint8_t>(std::min(pixels - done, 128u) - 1));
    bytes.push_back(static_cast<uint8_t>(done % entries));
  }
  return bytes;
}

// The TGA with its header's byte at `at` set to `value`, and `extra` bytes
// after its pixels.
std::vector<uint8_t> WithTgaByte(std::vector<uint8_t> tga, size_t at, uint8_t value, size_t extra = 0) {
  tga[at] = value;
  tga.resize(tga.size() + extra, 0);
  return tga;
}

// A PNG signature, an RGBA header and one image-data chunk of `data` bytes.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint32_t data) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bytes.resize(33 + 12 + data + 12, 0);
  Put32(bytes, 8, 13, true);
  std::copy_n("IHDR", 4, bytes.begin() + 12);
  Put32(bytes, 16, width, true);
  Put32(bytes, 20, height, true);
  bytes[24] = 8;
  bytes[25] = 6;
  Put32(bytes, 33, data, true);
  std::copy_n("IDAT", 4, bytes.begin() + 37);
  std::copy_n("IEND", 4, bytes.end() - 8);
  return bytes;
}

// The BMP with its info header's size changed (a later Windows header, as
// many tools write, is 108 or 124 bytes).
std::vector<uint8_t> WithBmpHeaderSize(std::vector<uint8_t> bmp, uint32_t size) {
  Put32(bmp, 14, size);
  return bmp;
}

std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height, size_t data) { return Bmp(24, width, height, 0, 0, data); }

constexpr uint32_t kDdsLinearSize = 0x81007;  // the sides, format and linear size are given
constexpr uint32_t kDdsDepth = 0x801007;      // the sides, format and depth are given
constexpr uint32_t kDdsPitch = 0x100f;        // the sides, format and pitch are given
constexpr uint32_t kDdsPitchAndMipmaps = 0x2100f;
constexpr uint32_t kDdsVolume = 0x200000;
constexpr uint32_t kDdsEveryFace = 0xfe00;    // a cube map and its six faces

// A progressive CMYK JPEG's frame and first scan, without the scan's data.
std::vector<uint8_t> ProgressiveCmykJpeg(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0xff, 0xd8, 0xff, 0xc2, 0, 20, 8, 0, 0, 0, 0, 4};
  Put16(bytes, 7, height, true);
  Put16(bytes, 9, width, true);
  for (uint8_t c = 1; c <= 4; ++c) bytes.insert(bytes.end(), {c, 0x11, 0});
  bytes.insert(bytes.end(), {0xff, 0xda, 0, 14, 4, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0xff, 0xd9});
  return bytes;
}

const std::vector<uint8_t> kJpegStart = {0xff, 0xd8};
const std::vector<uint8_t> kJpegEnd = {0xff, 0xd9};

// Start of image, then a baseline frame header of the sides.
std::vector<uint8_t> Jpeg(uint32_t width, uint32_t height) {
  return Join({kJpegStart, JpegFrame(width, height), kJpegEnd});
}

// A JPEG's quantisation table of ones and its two code tables, each of one
// code, "0": for a DC difference of 0, and for the end of a block (of a
// band, in a progressive scan).
std::vector<uint8_t> JpegTables() {
  std::vector<uint8_t> quantisation = {0xff, 0xdb, 0, 67, 0};
  quantisation.resize(69, 1);
  std::vector<uint8_t> dcCodes = {0xff, 0xc4, 0, 20, 0x00, 1};
  dcCodes.resize(23, 0);
  std::vector<uint8_t> acCodes = dcCodes;
  acCodes[4] = 0x10;
  return Join({quantisation, dcCodes, acCodes});
}

// A grey 16 x 8 JPEG a decoder reads: an Exif segment holding a frame header
// of its own (as a thumbnail would), the tables, the frame, fill bytes, and
// a scan of two blocks of mid grey with a restart marker between them;
// `afterTheScan` comes after the scan, and the end of the image after it
// when `ended`.
std::vector<uint8_t> JpegWithRestarts(const std::vector<uint8_t>& afterTheScan = {}, bool ended = true) {
  return Join({kJpegStart,
               {0xff, 0xe1, 0, 21, 'E', 'x', 'i', 'f', 0, 0},
               JpegFrame(65535, 65535),
               JpegTables(),
               JpegFrame(16, 8),
               {0xff, 0xdd, 0, 4, 0, 1},  // a restart after every block
               {0xff, 0xff, 0xff, 0xda, 0, 8, 1, 1, 0x00, 0, 63, 0},
               {0x3f, 0xff, 0xd0, 0x3f},  // each block "00", padded with ones
               afterTheScan,
               ended ? kJpegEnd : std::vector<uint8_t>{}});
}

// A grey 16 x 8 progressive JPEG a decoder reads: a scan of the two blocks'
// DC coefficients, `betweenTheScans`, then a scan of their AC coefficients
// (every band ended at once) and the end of the image; or, unless
// `secondScan`, nothing after `betweenTheScans`.
std::vector<uint8_t> ProgressiveJpeg(const std::vector<uint8_t>& betweenTheScans, bool secondScan = true) {
  std::vector<uint8_t> frame = JpegFrame(16, 8);
  frame[1] = 0xc2;
  const std::vector<uint8_t> dcScan = {0xff, 0xda, 0, 8, 1, 1, 0x00, 0, 0, 0, 0x3f};
  const std::vector<uint8_t> acScan = {0xff, 0xda, 0, 8, 1, 1, 0x00, 1, 63, 0, 0x3f};
  if (!secondScan) return Join({kJpegStart, JpegTables(), frame, dcScan, betweenTheScans});
  return Join({kJpegStart, JpegTables(), frame, dcScan, betweenTheScans, acScan, kJpegEnd});
}

// A frame header of 16 x 16 inside an Exif segment, after a marker of no
// length: a reader that takes one from the two bytes after it (which a
// decoder passes over) lands on that frame, not on the real one after it.
std::vector<uint8_t> JpegWithADecoyFrame(uint8_t markerOfNoLength, uint32_t width, uint32_t height) {
  return Join({kJpegStart,
               {0xff, markerOfNoLength, 0, 6},
               {0xff, 0xe1, 0, 15},
               JpegFrame(16, 16),
               JpegFrame(width, height),
               kJpegEnd});
}

constexpr size_t kDamagedImageCount = 47;

std::vector<DamagedImage> DamagedImages() {
  const auto largest = static_cast<uint32_t>(test::Integer(GL_MAX_TEXTURE_SIZE));
  const char* kBeyond = "beyond the largest side";
  const char* kShort = "shorter than its header's image size";
  const char* kOverBudget = "of memory to load, beyond the 1 GiB an image may take";
  // Sides within the context's limit whose pixels take more than the budget
  // at the bytes a pixel given.
  const uint32_t wide = std::min(largest, 16384u);
  const auto tallEnough = [wide](uint32_t bytesAPixel) { return (1u << 30) / (bytesAPixel * wide) + 64; };
  // 16-bit RGBA: 8 bytes a pixel held, a copy of them, and 4 bytes a pixel
  // converted; image data of 1/1032 of its rows, deflate's most.
  const uint32_t deepTall = tallEnough(20);
  const uint32_t deepData = static_cast<uint32_t>(uint64_t{deepTall} * (1 + wide * 8u) / 1032 + 1);
  return {
      {"ATgaOf54BytesClaimingAHugeImage", "huge.tga", Tga(2, 24, 32784, 16400, 36), kBeyond},
      // Every pixel there, one column wider than the context allows.
      {"TgaOneColumnTooWide", "wide.tga", Tga(3, 8, largest + 1, 1, largest + 1), kBeyond},
      {"TgaShortOfItsPixels", "short.tga", Tga(2, 24, 64, 64, 64 * 64 * 3 - 1), kShort},
      {"RunLengthTgaShortOfItsPackets", "rle.tga", Tga(10, 32, 4096, 4096, 10), "ends before its last pixel"},
      // The library reads a cut-off run-length TGA's last pixels from memory the file never filled.
      {"RunLengthColourMappedTgaCutOff", "cut.tga",
       [] {
         std::vector<uint8_t> tga = ColourMappedTga(24, 4, 1, 4, 9);
         tga.pop_back();
         return tga;
       }(),
       "run-length data ends before its last pixel"},
      // Nor does it check a run-length packet's indexes against the map.
      {"RunLengthTgaIndexingPastItsMap", "rle-index.tga", WithTgaByte(ColourMappedTga(24, 2, 1, 2, 9), 26, 2),
       "index colours beyond its map of 2"},
      {"TgaIndexingPastItsMapAtItsLastPixel", "last-index.tga",
       [] {
         std::vector<uint8_t> tga = ColourMappedTga(24, 100, 100, 2);
         tga.back() = 2;
         return tga;
       }(),
       "index colours beyond its map of 2"},
      // It reads index 0 as the map's first entry, whatever entry that is.
      {"TgaColourMapStartingAtEntryOne", "first.tga", WithTgaByte(ColourMappedTga(24), 3, 1),
       "colour map starting at entry 1"},
      // It reads the pixels of a true-colour TGA from where its colour map is.
      {"TrueColourTgaWithAColourMap", "map.tga", WithTgaByte(WithTgaByte(WithTgaByte(Tga(2, 24, 2, 1, 6), 1, 1), 7, 24), 5, 2, 6),
       "colour map, in an image of no colour indexes"},
      {"TgaOfNoWidth", "empty.tga", Tga(2, 24, 0, 16, 0), "a side of 0"},
      {"TgaOfAnUnknownType", "odd.tga", Tga(32, 24, 4, 4, 48), "TGA image type 32 is not read"},
      {"PngWithTenBytesOfData", "short.png", Png(4000, 4000, 10), kShort},
      {"PngBeyondTheLargestSide", "huge.png", Png(largest + 1, 1, 4096), kBeyond},
      {"BmpWithoutPixels", "short.bmp", Bmp24(16, 16, 16 * 48 - 1), kShort},
      {"DxtDdsWithoutBlocks", "short.dds", Dds("DXT1", 1024, 1024, 8), kShort},
      {"JpegOfNoHeight", "flat.jpg", Jpeg(64, 0), "a side of 0"},
      {"JpegBeyondTheLargestSide", "huge.jpg", Jpeg(largest + 1, 8), kBeyond},
      {"AFormatNotRead", "image.pcx", Tga(2, 24, 2, 2, 12), "is not an image format read here"},
      // The library sizes an 8-bit image's colour table by the header: 2 GiB here.
      {"PalettedBmpOfTwoBillionColours", "colours.bmp", Bmp(8, 4, 4, 0x80000000, 0, 16), "more than 8 bits"},
      {"PalettedBmpOfTheLargestCount", "count.bmp", Bmp(8, 4, 4, 0xffffffff, 0, 16), "more than 8 bits"},
      {"FourBitBmpOfSeventeenColours", "four.bmp", Bmp(4, 4, 4, 17, 17, 16), "more than 4 bits"},
      {"Bmp24WithAColourTablePastTheEnd", "table.bmp", Bmp(24, 4, 4, 0x10000000, 0, 48), "runs past the end"},
      {"BmpOfALaterWindowsHeader", "v5.bmp", WithBmpHeaderSize(Bmp24(4, 4, 48), 124),
       "BMP header of 124 bytes is not read"},
      // A decoder reads no length after these markers; the real frame is too wide.
      {"JpegDecoyFrameAfterTem", "tem.jpg", JpegWithADecoyFrame(0x01, largest + 1, 8), kBeyond},
      {"JpegDecoyFrameAfterRst0", "rst0.jpg", JpegWithADecoyFrame(0xd0, largest + 1, 8), kBeyond},
      {"JpegDecoyFrameAfterRst7", "rst7.jpg", JpegWithADecoyFrame(0xd7, 8, largest + 1), kBeyond},
      {"JpegDecoyFrameAfterASecondStart", "soi.jpg", JpegWithADecoyFrame(0xd8, largest + 1, 8), kBeyond},
      {"JpegSecondFrameBeyondTheLargestSide", "second.jpg", JpegWithRestarts(JpegFrame(largest + 1, 8)), kBeyond},
      {"JpegSegmentOfNoLength", "nolength.jpg", Join({kJpegStart, {0xff, 0xe0, 0, 0}, JpegFrame(16, 16), kJpegEnd}),
       "JPEG segment at byte 2 is damaged"},
      // The library allocates the linear size: 3 GB from 136 bytes.
      {"DdsLinearSizeBeyondItsSides", "linear.dds", Dds("DXT1", 4, 4, 8, {kDdsLinearSize, 3000000000u}),
       "beyond the 8 its sides need"},
      // The library reads a volume's depth without the flag: 2 GiB.
      {"DdsVolumeWithoutTheDepthFlag", "volume.dds", Dds("DXT1", 4, 4, 8, {0x1007, 0, 0x80000000, kDdsVolume}),
       kBeyond},
      {"DdsVolumeOfNoDepth", "flat.dds", Dds("DXT1", 4, 4, 8, {0x1007, 0, 0, kDdsVolume}), "a side of 0"},
      // Each crashes the library.
      {"Dxt2CubeMapShortOfFaces", "dxt2.dds", Dds("DXT2", 4, 4, 6 * 16, {0x1007, 0, 0, 0x9e00}), "lacks faces"},
      {"Dxt4CubeMapOfOneFace", "dxt4.dds", Dds("DXT4", 4, 4, 6 * 16, {0x1007, 0, 0, 0x8200}), "lacks faces"},
      // The library reads an OS/2 header's height unsigned: 65535 rows, not 1.
      {"Os2BmpOfAHeightWithItsTopBitSet", "os2.bmp", Os2Bmp(16, 0xffff, 1), kBeyond},
      // By the pitch flag the library reads a DXT1 level of 4 x 0x7FFFFFFF / 8 bytes a row: 4 GB.
      {"DxtDdsReadByAHugePitch", "pitch.dds", Dds("DXT1", 4, 4, 8, {kDdsPitch, 8, 0, 0, 0x7fffffff}),
       "its DDS pitch (RGBBitCount 2147483647)"},
      // Levels of no bytes each, piling up.
      {"DxtDdsOfEndlessEmptyLevels", "levels.dds",
       Dds("DXT1", 4, 4, 8, {kDdsPitchAndMipmaps, 8, 0, 0, 0, 0xffffffff}), "more than the 3 of its sides"},
      // The library allocates one byte and decompresses a whole level from it.
      {"Dxt5DdsLinearSizeShortOfALevel", "onebyte.dds", Dds("DXT5", 8, 8, 64, {kDdsLinearSize, 1}),
       "short of the 64 its sides need"},
      // Luminance and alpha in a byte (A4L4): the library ORs into each alpha the next pixel's, not yet written.
      {"DdsLuminanceAndAlphaInOneByte", "a4l4.dds", Dds("\0\0\0", 4, 4, 16, {kDdsPitch, 4, 0, 0, 8, 0, 0x20001}),
       "8-bit luminance and alpha are misread"},
      // The library keeps each mask's bits of 4 bytes read a pixel: those of the next pixel, past the last one's.
      {"Dds16BitOfMasksOf24BitColour", "masks16.dds",
       Dds("\0\0\0", 4, 4, 32, {kDdsPitch, 8, 0, 0, 16, 0, 0x40, {0xff0000, 0xff00, 0xff, 0}}),
       "masks reach past its pixels of 16 bits"},
      {"Dds8BitOfAnAlphaMaskPastItsByte", "alpha8.dds",
       Dds("\0\0\0", 4, 4, 16, {kDdsPitch, 4, 0, 0, 8, 0, 0x41, {0xe0, 0x1c, 0x03, 0x100}}),
       "masks reach past its pixels of 8 bits"},
      {"Png16BitBeyondTheBudget", "deep.png",
       [&] {
         std::vector<uint8_t> png = Png(wide, deepTall, deepData);
         png[24] = 16;
         return png;
       }(),
       kOverBudget},
      // The decoder holds every coefficient of a progressive image besides its pixels.
      {"ProgressiveCmykJpegBeyondTheBudget", "progressive.jpg", ProgressiveCmykJpeg(wide, tallEnough(20)), kOverBudget},
      // 19 bytes: the library's reader, skipping the comment, never returns.
      {"JpegCommentPastTheEnd", "comment.jpg", Join({kJpegStart, JpegFrame(8, 8), {0xff, 0xfe, 0x10, 0}}),
       "runs past the end of the file"},
      // So it does after a scan, and between scans.
      {"JpegCommentPastTheEndAfterItsScan", "scan-comment.jpg", JpegWithRestarts({0xff, 0xfe, 0x10, 0}, false),
       "runs past the end of the file"},
      {"ProgressiveJpegApp1PastTheEndBetweenScans", "scans-app1.jpg", ProgressiveJpeg({0xff, 0xe1, 0x10, 0}, false),
       "runs past the end of the file"},
      // The reason is logged with the right-to-left override escaped.
      {"DdsFourCCOfARightToLeftOverride", "rlo.dds", Dds("\xe2\x80\xae" "A", 4, 4, 8),
       "DDS compression \"\\xe2\\x80\\xaeA\" is not read"},
  };
}

class DamagedImageTest : public test::GLTestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { test::StartImageLibraries(); }
  static void TearDownTestSuite() { test::ShutdownImageLibraries(); }
};

TEST_P(DamagedImageTest, IsRefusedFromItsHeaderWithTheReason) {
  const std::vector<DamagedImage> images = DamagedImages();
  ASSERT_EQ(images.size(), kDamagedImageCount);
  const DamagedImage& image = images[GetParam()];
  SCOPED_TRACE(image.name);
  const std::string path = test::TemporaryFolder() + image.file;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  LogCapture log;
  TextureDesc desc;
  EXPECT_EQ(TextureLoader::Load(path, desc), nullptr);
  EXPECT_TRUE(log.Contains("Failed to load " + path + ". Error: ", mrl::LOG_ERROR));
  EXPECT_TRUE(log.Contains(image.reason, mrl::LOG_ERROR)) << image.reason;
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Headers, DamagedImageTest, ::testing::Range<size_t>(0, kDamagedImageCount));

// Images near the header check's bounds, written byte by byte: each passes
// it, and the image library reads it at its sides.
struct SoundImage {
  const char* name;
  const char* file;
  std::vector<uint8_t> bytes;
  uint32_t width;
  uint32_t height;
};

class SoundImageTest : public test::GLTestWithParam<SoundImage> {
 protected:
  static void SetUpTestSuite() { test::StartImageLibraries(); }
  static void TearDownTestSuite() { test::ShutdownImageLibraries(); }
};

TEST_P(SoundImageTest, PassesTheHeaderCheckAndLoads) {
  const SoundImage& image = GetParam();
  const std::string path = test::TemporaryFolder() + image.file;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
  LogCapture log;
  TextureDesc desc;
  std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
  EXPECT_NE(texture, nullptr);
  EXPECT_FALSE(log.Contains("Failed to load", mrl::LOG_ERROR));
  EXPECT_EQ(desc.mWidth, image.width);
  EXPECT_EQ(desc.mHeight, image.height);
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, SoundImageTest,
    ::testing::Values(
        SoundImage{"PalettedBmp", "paletted.bmp", Bmp(8, 4, 2, 4, 4, 8), 4, 2},
        SoundImage{"FourBitBmpOfAFullTable", "sixteen.bmp", Bmp(4, 4, 2, 16, 16, 8), 4, 2},
        SoundImage{"Bmp24WithAPaletteHint", "hint.bmp", Bmp(24, 4, 2, 2, 2, 24), 4, 2},
        SoundImage{"JpegWithExifAndRestarts", "restarts.jpg", JpegWithRestarts(), 16, 8},
        SoundImage{"JpegWithACommentAfterItsScan", "comment.jpg", JpegWithRestarts({0xff, 0xfe, 0, 4, 'o', 'k'}), 16,
                   8},
        SoundImage{"JpegWithALineCountAfterItsScan", "dnl.jpg", JpegWithRestarts({0xff, 0xdc, 0, 4, 0, 8}), 16, 8},
        SoundImage{"ProgressiveJpegWithAnApp1BetweenScans", "progressive.jpg",
                   ProgressiveJpeg({0xff, 0xe1, 0, 6, 'E', 'x', 'i', 'f'}), 16, 8},
        SoundImage{"Dxt1WithItsLinearSize", "dxt1.dds", Dds("DXT1", 4, 4, 8, {kDdsLinearSize, 8}), 4, 4},
        SoundImage{"Dxt1CubeMap", "cube.dds", Dds("DXT1", 4, 4, 6 * 8, {0x1007, 0, 0, kDdsEveryFace}), 4, 4},
        SoundImage{"Dxt1Volume", "volume.dds", Dds("DXT1", 4, 4, 2 * 8, {kDdsDepth, 0, 2, kDdsVolume}), 4, 4},
        // 16-bit RGBA (A4R4G4B4): the library reads each pixel's 4 bytes, past the level's end, in the decoder.
        SoundImage{"Dds16BitRgba", "a4r4g4b4.dds", Dds("\0\0\0", 4, 4, 32, {kDdsPitch, 8, 0, 0, 16, 0, 0x41}), 4, 4}),
    test::CaseName());

// Colour-mapped TGAs of a red pixel and a blue one that differ only in the
// size of their map's entries. The image library reads maps of 24 and 32
// bits: those load in the map's colours. It misreads 16-bit entries, and
// leaves a map of any other size unread, so that the pixels are looked up in
// memory the file never filled: those are refused by the header check, and
// so is a 16-bit map of 256 entries.
TEST_F(TextureLoaderFileTest, AColourMappedTgaLoadsWithMapEntriesOf24Or32BitsAndIsRefusedWithOthers) {
  const std::vector<uint8_t> redAndBlue = {255, 0, 0, 255, 0, 0, 255, 255};
  struct MapCase {
    uint8_t entryBits;
    uint16_t width, height, entries;
  };
  const std::vector<MapCase> cases = {{0, 2, 1, 2},  {1, 2, 1, 2},  {8, 2, 1, 2},  {15, 2, 1, 2},
                                      {16, 2, 1, 2}, {16, 37, 23, 256}, {17, 2, 1, 2}, {23, 2, 1, 2},
                                      {24, 2, 1, 2}, {25, 2, 1, 2}, {31, 2, 1, 2},  {32, 2, 1, 2},
                                      {33, 2, 1, 2}, {255, 2, 1, 2}};
  for (const MapCase& map : cases) {
    const bool read = map.entryBits == 24 || map.entryBits == 32;
    const std::string name = "map" + std::to_string(map.entryBits) + "-" + std::to_string(map.entries) + ".tga";
    SCOPED_TRACE(name);
    const std::string path =
        test::WriteTestFile(name, ColourMappedTga(map.entryBits, map.width, map.height, map.entries));
    std::string problem;
    EXPECT_EQ(vlm::ImageHeader::Read(path, 1024, problem).has_value(), read) << problem;
    LogCapture log;
    TextureDesc desc;
    std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
    if (read) {
      ASSERT_NE(texture, nullptr);
      EXPECT_EQ(test::TextureImage(texture->mName, 2, 1), redAndBlue);
    } else {
      EXPECT_EQ(texture, nullptr);
      const std::string reason =
          "its TGA colour map entries of " + std::to_string(map.entryBits) + " bits are not read";
      EXPECT_NE(problem.find(reason), std::string::npos) << problem;
      EXPECT_TRUE(log.Contains("Failed to load " + path + ". Error: " + problem, mrl::LOG_ERROR));
    }
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace tvk
