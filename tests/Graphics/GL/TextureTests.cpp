#include <IL/il.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureLoader.h"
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
  static void SetUpTestSuite() { GraphicsManager::StartImageLibrary(); }
  static void TearDownTestSuite() { GraphicsManager::ShutdownImageLibrary(); }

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
  static void SetUpTestSuite() { GraphicsManager::StartImageLibrary(); }
  static void TearDownTestSuite() { GraphicsManager::ShutdownImageLibrary(); }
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
    EXPECT_EQ(desc.mPixelData, nullptr);  // the image data is gone with the DevIL image
  }
}

TEST_F(TextureLoaderFileTest, AMissingFileLogsDevILsErrorAndGivesNoTexture) {
  LogCapture log;
  const std::string path = test::TemporaryFolder() + "absent.png";
  TextureDesc desc;
  EXPECT_EQ(TextureLoader::Load(path, desc), nullptr);
  const auto lines = log.Matching("Failed to load " + path + ". Error: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_GT(lines[0].text.size(), ("Failed to load " + path + ". Error: ").size());
}

TEST_F(TextureLoaderFileTest, ALoadDeletesItsDevILImageOnEveryPath) {
  ILuint probe = 0;
  ilGenImages(1, &probe);
  ilDeleteImages(1, &probe);
  TextureDesc desc;
  EXPECT_EQ(TextureLoader::Load(test::TemporaryFolder() + "absent.tga", desc), nullptr);
  // DevIL hands out the lowest free name: the failed load gave its back.
  ILuint next = 0;
  ilGenImages(1, &next);
  EXPECT_EQ(next, probe);
  ilDeleteImages(1, &next);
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

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool big = false) {
  bytes[at + (big ? 1 : 0)] = static_cast<uint8_t>(value);
  bytes[at + (big ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
}
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool big = false) {
  Put16(bytes, at + (big ? 2 : 0), value & 0xffff, big);
  Put16(bytes, at + (big ? 0 : 2), value >> 16, big);
}

// An 18-byte TGA header of the type and pixel depth, with `data` bytes after it.
std::vector<uint8_t> Tga(uint8_t type, uint8_t bits, uint32_t width, uint32_t height, size_t data) {
  std::vector<uint8_t> bytes(18 + data, 0x7f);
  std::fill(bytes.begin(), bytes.begin() + 18, 0);
  bytes[2] = type;
  bytes[16] = bits;
  Put16(bytes, 12, width);
  Put16(bytes, 14, height);
  return bytes;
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

std::vector<uint8_t> Bmp24(uint32_t width, uint32_t height, size_t data) {
  std::vector<uint8_t> bytes(54 + data, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 10, 54);
  Put32(bytes, 14, 40);
  Put32(bytes, 18, width);
  Put32(bytes, 22, height);
  Put16(bytes, 26, 1);
  Put16(bytes, 28, 24);
  return bytes;
}

std::vector<uint8_t> Dds(const char* fourCC, uint32_t width, uint32_t height, size_t data) {
  std::vector<uint8_t> bytes(128 + data, 0);
  std::copy_n("DDS ", 4, bytes.begin());
  Put32(bytes, 4, 124);
  Put32(bytes, 12, height);
  Put32(bytes, 16, width);
  Put32(bytes, 76, 32);
  Put32(bytes, 80, 4);
  std::copy_n(fourCC, 4, bytes.begin() + 84);
  return bytes;
}

// Start of image, then a baseline frame header of the sides.
std::vector<uint8_t> Jpeg(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0xff, 0xd8, 0xff, 0xc0, 0, 11, 8, 0, 0, 0, 0, 1, 1, 0x11, 0, 0xff, 0xd9};
  Put16(bytes, 7, height, true);
  Put16(bytes, 9, width, true);
  return bytes;
}

std::vector<DamagedImage> DamagedImages() {
  const auto largest = static_cast<uint32_t>(test::Integer(GL_MAX_TEXTURE_SIZE));
  const char* kBeyond = "beyond the largest side";
  const char* kShort = "shorter than its header's image size";
  return {
      {"ATgaOf54BytesClaimingAHugeImage", "huge.tga", Tga(2, 24, 32784, 16400, 36), kBeyond},
      // Every pixel there, one column wider than the context allows.
      {"TgaOneColumnTooWide", "wide.tga", Tga(3, 8, largest + 1, 1, largest + 1), kBeyond},
      {"TgaShortOfItsPixels", "short.tga", Tga(2, 24, 64, 64, 64 * 64 * 3 - 1), kShort},
      {"RunLengthTgaShortOfItsPackets", "rle.tga", Tga(10, 32, 4096, 4096, 10), kShort},
      {"TgaOfNoWidth", "empty.tga", Tga(2, 24, 0, 16, 0), "a side of 0"},
      {"TgaOfAnUnknownType", "odd.tga", Tga(32, 24, 4, 4, 48), "TGA image type 32 is not read"},
      {"PngWithTenBytesOfData", "short.png", Png(4000, 4000, 10), kShort},
      {"PngBeyondTheLargestSide", "huge.png", Png(largest + 1, 1, 4096), kBeyond},
      {"BmpWithoutPixels", "short.bmp", Bmp24(16, 16, 16 * 48 - 1), kShort},
      {"DxtDdsWithoutBlocks", "short.dds", Dds("DXT1", 1024, 1024, 8), kShort},
      {"JpegOfNoHeight", "flat.jpg", Jpeg(64, 0), "a side of 0"},
      {"JpegBeyondTheLargestSide", "huge.jpg", Jpeg(largest + 1, 8), kBeyond},
      {"AFormatNotRead", "image.pcx", Tga(2, 24, 2, 2, 12), "is not an image format read here"},
  };
}

class DamagedImageTest : public test::GLTestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { GraphicsManager::StartImageLibrary(); }
  static void TearDownTestSuite() { GraphicsManager::ShutdownImageLibrary(); }
};

TEST_P(DamagedImageTest, IsRefusedFromItsHeaderWithTheReason) {
  const std::vector<DamagedImage> images = DamagedImages();
  ASSERT_LT(GetParam(), images.size());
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

INSTANTIATE_TEST_SUITE_P(Headers, DamagedImageTest, ::testing::Range<size_t>(0, 13));

}  // namespace
}  // namespace tvk
