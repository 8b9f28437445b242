#include <IL/il.h>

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

}  // namespace
}  // namespace tvk
