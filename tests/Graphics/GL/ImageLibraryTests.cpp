// The image library's allocator, the second line behind the header check:
// whatever asks the library for more than the memory budget of one image
// fails as the library's own "out of memory", and the figures it keeps
// account for every byte the library holds.
#include <IL/il.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "../ImageBytes.h"
#include "../ImageLibraries.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureLoader.h"
#include "ImageHeader.h"
#include "ImageLibrary.h"
#include "vlm/util/ImageDecoder.h"

namespace tvk {
namespace {

using test::LogCapture;
using vlm::ImageLibrary;

constexpr uint64_t kBudget = vlm::ImageHeader::kMemoryBudget;
// DevIL keeps a small record of each deleted image name until the name is
// handed out again: "nothing held" allows a few of those.
constexpr uint64_t kNameRecords = 4 * 16;

// An uncompressed grey TGA of one byte a pixel, every pixel `grey`.
std::string WriteGreyTga(const std::string& name, uint16_t width, uint16_t height, uint8_t grey) {
  std::vector<uint8_t> bytes = test::TgaHeader(3, 8, width, height);
  bytes.resize(18 + static_cast<size_t>(width) * height, grey);
  return test::WriteTestFile(name, bytes);
}

// A 16 x 16 DXT1 cube map, every face with its five levels of red blocks.
std::string WriteCubeMapWithMipmaps(const std::string& name) {
  std::vector<uint8_t> bytes(128, 0);
  std::copy_n("DDS ", 4, bytes.begin());
  test::Put32(bytes, 4, 124);
  test::Put32(bytes, 8, 0x1007 | 0x20000);  // the sides, format and mipmap count are given
  test::Put32(bytes, 12, 16);
  test::Put32(bytes, 16, 16);
  test::Put32(bytes, 28, 5);
  test::Put32(bytes, 76, 32);
  test::Put32(bytes, 80, 0x4);
  std::copy_n("DXT1", 4, bytes.begin() + 84);
  test::Put32(bytes, 108, 0x1000 | 0x8 | 0x400000);
  test::Put32(bytes, 112, 0xfe00);  // a cube map of six faces
  const std::vector<uint8_t> redBlock = {0x00, 0xf8, 0, 0, 0, 0, 0, 0};
  for (int face = 0; face < 6; ++face) {
    for (uint32_t side = 16; side >= 1; side /= 2) {
      for (uint32_t block = 0; block < std::max(side / 4, 1u) * std::max(side / 4, 1u); ++block)
        bytes.insert(bytes.end(), redBlock.begin(), redBlock.end());
    }
  }
  return test::WriteTestFile(name, bytes);
}

// A DevIL image bound while it lives, and deleted after.
class BoundImage {
 public:
  BoundImage() {
    ilGenImages(1, &mName);
    ilBindImage(mName);
  }
  ~BoundImage() { ilDeleteImages(1, &mName); }
  BoundImage(const BoundImage&) = delete;
  BoundImage& operator=(const BoundImage&) = delete;

 private:
  ILuint mName = 0;
};

// A lower budget while it lives: a refusal without allocating a gigabyte,
// which takes seconds under the address sanitizer.
class LowerBudget {
 public:
  explicit LowerBudget(uint64_t bytes) { ImageLibrary::SetBudget(bytes); }
  ~LowerBudget() { ImageLibrary::SetBudget(kBudget); }
  LowerBudget(const LowerBudget&) = delete;
  LowerBudget& operator=(const LowerBudget&) = delete;
};

class ImageLibraryTest : public test::GLTest {
 protected:
  static void SetUpTestSuite() { test::StartImageLibraries(); }
  static void TearDownTestSuite() { test::ShutdownImageLibraries(); }
  void SetUp() override {
    GLTest::SetUp();
    ASSERT_EQ(ImageLibrary::Budget(), kBudget);
    ImageLibrary::TakeError();  // nothing left from an earlier test
    mHeldBefore = ImageLibrary::BytesHeld();
  }
  void TearDown() override {
    EXPECT_LE(ImageLibrary::BytesHeld(), mHeldBefore + kNameRecords) << "the library holds bytes after every image went";
    GLTest::TearDown();
  }
  uint64_t mHeldBefore = 0;
};

TEST_F(ImageLibraryTest, AnImageBeyondTheBudgetFailsAsOutOfMemoryAndTheNextLoadWorks) {
  const std::string small = WriteGreyTga("small.tga", 64, 32, 90);
  BoundImage image;
  const uint64_t heldWithImage = ImageLibrary::BytesHeld();
  // 16384 x 16385 RGBA: one row of pixels past the budget.
  EXPECT_EQ(ilTexImage(16384, 16385, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, nullptr), IL_FALSE);
  EXPECT_EQ(ilGetError(), static_cast<ILenum>(IL_OUT_OF_MEMORY));
  EXPECT_LE(ImageLibrary::BytesHeld(), heldWithImage);
  std::string reason;
  ASSERT_TRUE(ImageLibrary::Load(small, 1024, reason)) << reason;
  EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 64);
  EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 32);
  EXPECT_EQ(ilGetData()[0], 90);
}

// The library frees an image's old pixels before it allocates the new ones.
// The decoder loads the descriptor the game handed it: from the file's
// start wherever its offset stands, the format told by the name alone, and
// the descriptor still open for the caller after.
TEST_F(ImageLibraryTest, AnOpenFileLoadsFromItsStartInTheFormatItsNameGives) {
  const std::string path = WriteGreyTga("unnamed", 16, 8, 70);
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(lseek(file, 5, SEEK_SET), 5);
  std::vector<uint8_t> pixels;
  const auto target = [&pixels](uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
    pixels.resize(size_t{width} * height * bytesPerPixel);
    return pixels.data();
  };
  {
    BoundImage image;
    ImageLibrary::Converted converted;
    std::string reason;
    ASSERT_TRUE(ImageLibrary::LoadConvertedInto("grey.tga", file, 1024, target, converted, reason)) << reason;
    EXPECT_EQ(converted.width, 16u);
    EXPECT_EQ(converted.height, 8u);
    EXPECT_EQ(pixels, std::vector<uint8_t>(16 * 8 * 3, 70));
  }
  {
    BoundImage image;
    std::string reason;
    EXPECT_FALSE(ImageLibrary::Load("grey.gif", file, 1024, reason));
    EXPECT_EQ(reason, "\".gif\" is not an image format read here (TGA, PNG, BMP, JPEG, DDS, icons and cursors)");
  }
  EXPECT_EQ(close(file), 0) << "the load closed the caller's descriptor";
  BoundImage image;
  std::string reason;
  EXPECT_FALSE(ImageLibrary::Load("grey.tga", file, 1024, reason));
  EXPECT_EQ(reason, "the file cannot be opened");
}

TEST_F(ImageLibraryTest, ARequestThatReachesTheBudgetFitsAndOneByteMoreFails) {
  BoundImage image;
  ASSERT_EQ(ilTexImage(1, 1, 1, 1, IL_LUMINANCE, IL_UNSIGNED_BYTE, nullptr), IL_TRUE);
  const uint64_t budget = ImageLibrary::BytesHeld() - 1 + 256 * 256;
  LowerBudget lower(budget);
  EXPECT_EQ(ilTexImage(256, 256, 1, 1, IL_LUMINANCE, IL_UNSIGNED_BYTE, nullptr), IL_TRUE);
  EXPECT_EQ(ImageLibrary::BytesHeld(), budget);
  EXPECT_EQ(ilTexImage(256 * 256 + 1, 1, 1, 1, IL_LUMINANCE, IL_UNSIGNED_BYTE, nullptr), IL_FALSE);
  EXPECT_EQ(ilGetError(), static_cast<ILenum>(IL_OUT_OF_MEMORY));
  EXPECT_EQ(ImageLibrary::BytesHeld(), budget - 256 * 256);
}

TEST_F(ImageLibraryTest, TheFiguresFollowALoadAndGoBackWhenItsImageIsDeleted) {
  const std::string path = WriteGreyTga("figures.tga", 256, 128, 7);
  ImageLibrary::ResetPeak();
  EXPECT_EQ(ImageLibrary::PeakBytesHeld(), mHeldBefore);
  uint64_t heldWithImage = 0;
  {
    BoundImage image;
    std::string reason;
    ASSERT_TRUE(ImageLibrary::Load(path, 1024, reason)) << reason;
    heldWithImage = ImageLibrary::BytesHeld();
    EXPECT_GE(heldWithImage, mHeldBefore + 256 * 128);
    EXPECT_GE(ImageLibrary::PeakBytesHeld(), heldWithImage);
  }
  const uint64_t heldAfter = ImageLibrary::BytesHeld();
  EXPECT_LE(heldAfter, mHeldBefore + kNameRecords);
  EXPECT_GE(ImageLibrary::PeakBytesHeld(), heldWithImage);  // the peak stays until it is reset
  ImageLibrary::ResetPeak();
  EXPECT_EQ(ImageLibrary::PeakBytesHeld(), heldAfter);
}

// The library's own delete would keep the levels of five of the six faces.
TEST_F(ImageLibraryTest, ACubeMapWithMipmapsGivesBackAllItHeldWhenDeleted) {
  const std::string path = WriteCubeMapWithMipmaps("cube.dds");
  ImageLibrary::ResetPeak();
  {
    ImageLibrary::ScopedImage bound;
    ImageLibrary::Converted image;
    std::string reason;
    EXPECT_TRUE(ImageLibrary::LoadConverted(path, 1024, image, reason)) << reason;
    EXPECT_EQ(image.width, 16u);
  }
  EXPECT_GE(ImageLibrary::PeakBytesHeld(), mHeldBefore + 6 * 16 * 16 * 4);
  EXPECT_LE(ImageLibrary::BytesHeld(), mHeldBefore + kNameRecords);
}

// The conversion for the renderer turns a grey image (a byte a pixel) into
// RGB, three times its size: with a budget of what the load itself takes
// and half the image more, the conversion is what the allocator refuses,
// here and in the image decoder, where the texture loader's load fails.
TEST_F(ImageLibraryTest, AConversionTheAllocatorRefusesIsAFailedLoadOfNoTexture) {
  const uint16_t side = 512;
  const std::string path = WriteGreyTga("grey.tga", side, side, 200);
  // What the load takes, measured on the same file.
  ImageLibrary::ResetPeak();
  {
    BoundImage image;
    std::string reason;
    ASSERT_TRUE(ImageLibrary::Load(path, 1024, reason)) << reason;
  }
  const uint64_t loadTakes = ImageLibrary::PeakBytesHeld() - mHeldBefore;
  const uint64_t pixels = uint64_t{side} * side;
  ASSERT_LT(loadTakes, 2 * pixels) << "the load alone would leave room for the conversion";
  const uint64_t tooLittle = loadTakes + pixels / 2;
  {
    const uint64_t heldBefore = ImageLibrary::BytesHeld();
    LowerBudget lower(heldBefore + tooLittle);
    ImageLibrary::ResetPeak();
    {
      ImageLibrary::ScopedImage bound;
      ImageLibrary::Converted image;
      std::string reason;
      EXPECT_FALSE(ImageLibrary::LoadConverted(path, 1024, image, reason));
      EXPECT_EQ(reason, "out of memory");
      EXPECT_GE(ImageLibrary::PeakBytesHeld(), heldBefore + pixels) << "the image itself did not load";
    }
    EXPECT_LE(ImageLibrary::BytesHeld(), heldBefore + kNameRecords);
  }

  LogCapture log;
  vlm::ImageDecoder::SetBudget(tooLittle);
  TextureDesc refusedDesc;
  EXPECT_EQ(TextureLoader::Load(path, refusedDesc), nullptr);
  vlm::ImageDecoder::SetBudget(kBudget);
  const auto lines = log.Matching("Failed to load " + path + ". Error: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_NE(lines[0].text.find("out of memory"), std::string::npos) << lines[0].text;

  // Within the whole budget, the same file loads.
  TextureDesc desc;
  std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(desc.mWidth, side);
  EXPECT_EQ(test::TextureImage(texture->mName, side, side)[0], 200);
}

}  // namespace
}  // namespace tvk
