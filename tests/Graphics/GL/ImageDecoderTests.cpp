// Images are decoded in a process of their own: a file that hangs the image
// library, makes it read past its buffers, leak on a failure path or crash
// ends that process at the most, never the test's. Each fault has a small
// file written here, loaded through the texture loader; after each, the
// loader still loads valid images with the right pixels, and the decoder
// has been replaced after a failure and kept after a success.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../GLTestSupport.h"
#include "../ImageBytes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureLoader.h"
#include "mrl/Descriptor.h"
#include "vlm/util/ImageDecodeMessages.h"
#include "vlm/util/ImageDecoder.h"
#include "vlm/util/ImageDecodeMessages.h"

namespace tvk {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;
using test::PrintTo;
using test::Put32;
using vlm::ImageDecoder;

// A shorter time limit while it lives.
class ScopedTimeLimit {
 public:
  explicit ScopedTimeLimit(std::chrono::milliseconds limit) { ImageDecoder::SetTimeLimit(limit); }
  ~ScopedTimeLimit() { ImageDecoder::SetTimeLimit(ImageDecoder::kDefaultTimeLimit); }
  ScopedTimeLimit(const ScopedTimeLimit&) = delete;
  ScopedTimeLimit& operator=(const ScopedTimeLimit&) = delete;
};

// A smaller memory budget while it lives: a few leaking loads use it up.
class ScopedBudget {
 public:
  explicit ScopedBudget(uint64_t bytes) { ImageDecoder::SetBudget(bytes); }
  ~ScopedBudget() { ImageDecoder::SetBudget(vlm::kImageMemoryBudget); }
  ScopedBudget(const ScopedBudget&) = delete;
  ScopedBudget& operator=(const ScopedBudget&) = delete;
};

// The stand-in decoder that misbehaves as `mode` says (see
// StandInImageDecoder.cpp) in place of the decoder while it lives.
class ScopedStandIn {
 public:
  explicit ScopedStandIn(const std::string& mode) {
    const std::string folder = test::TemporaryFolder() + mode;
    mkdir(folder.c_str(), 0700);
    symlink(TVK_STAND_IN_IMAGE_DECODER, (folder + "/" + ImageDecoder::sProgramName).c_str());
    ImageDecoder::Stop();
    ImageDecoder::SetProgramFolder(folder);
  }
  ~ScopedStandIn() {
    ImageDecoder::Stop();
    ImageDecoder::SetProgramFolder("");
  }
  ScopedStandIn(const ScopedStandIn&) = delete;
  ScopedStandIn& operator=(const ScopedStandIn&) = delete;
};

using Rgba = std::vector<uint8_t>;

Rgba Rows(std::initializer_list<Rgba> pixels) { return test::Join(pixels); }

// A 4 x 2 BMP of 4 bits a pixel: its table grey but for one colour,
// bottom row first as the file keeps it.
std::vector<uint8_t> FourBitBmp() {
  std::vector<uint8_t> bmp = test::Bmp(4, 4, 2, 16, 16, 8);
  const size_t table = 54;
  bmp[table + 4] = 0x10;  // colour 1, as blue, green, red
  bmp[table + 5] = 0x20;
  bmp[table + 6] = 0xf0;
  const size_t rows = table + 16 * 4;
  bmp[rows] = 0x01;
  bmp[rows + 1] = 0x23;
  bmp[rows + 4] = 0x32;
  bmp[rows + 5] = 0x10;
  return bmp;
}

const Rgba kFourBitBmpPixels =
    Rows({{0, 0, 0, 255}, {0xf0, 0x20, 0x10, 255}, {128, 128, 128, 255}, {192, 192, 192, 255},
          {192, 192, 192, 255}, {128, 128, 128, 255}, {0xf0, 0x20, 0x10, 255}, {0, 0, 0, 255}});

// The bytes of an icon's colour rows and mask rows, 32 bits a pixel.
size_t IconRowBytes(uint32_t width, uint32_t height) { return height * (width * 4 + (width + 31) / 32 * 4); }

// A 2 x 2 icon of 32 bits a pixel, bottom row first as the file keeps it.
std::vector<uint8_t> ThirtyTwoBitIcon() {
  std::vector<uint8_t> icon = test::IconFile(1, 2, 4, 32, 0, IconRowBytes(2, 2), 0, 1);
  const std::vector<uint8_t> bgra = {0x30, 0x60, 0x90, 255, 0xff, 0, 0, 255, 0, 0xff, 0, 255, 0, 0, 0xff, 255};
  std::copy(bgra.begin(), bgra.end(), icon.begin() + 6 + 16 + 40);
  return icon;
}

const Rgba kThirtyTwoBitIconPixels = Rows({{0x90, 0x60, 0x30, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}});

// An icon of the sides whose bitmap info header gives a size of 0.
std::vector<uint8_t> IconOfHeaderSizeZero(uint32_t side) {
  std::vector<uint8_t> icon = test::IconFile(1, static_cast<int>(side), static_cast<int>(2 * side), 32, 0,
                                             IconRowBytes(side, side), 0, 1);
  Put32(icon, 6 + 16, 0);
  return icon;
}

// A baseline 8 x 8 grey JPEG whose scan has no coded data, then a segment of
// the marker whose length, 0xFFFF, runs past the end of the file: 98 bytes.
// The image library's skip of the segment would never return.
std::vector<uint8_t> JpegEndingInALongSegment(uint8_t marker) {
  std::vector<uint8_t> quantisation = {0xff, 0xdb, 0, 67, 0};
  quantisation.resize(69, 1);
  return test::Join({{0xff, 0xd8},
                     quantisation,
                     test::JpegFrame(8, 8),
                     {0xff, 0xda, 0, 8, 1, 1, 0x00, 0, 63, 0},
                     {0xff, marker, 0xff, 0xff}});
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> deflated(size);
  compress2(deflated.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_SPEED);
  deflated.resize(size);
  return deflated;
}

// A PNG of 8 bits a sample of the colour type, its palette (none when
// empty), and rows of `row` each after a byte of no filter.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint8_t colourType, const std::vector<uint8_t>& palette,
                         const std::vector<uint8_t>& row, bool damagedData = false) {
  std::vector<uint8_t> header;
  test::AppendBig32(header, width);
  test::AppendBig32(header, height);
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  std::vector<uint8_t> rows;
  rows.reserve((row.size() + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> data = Deflated(rows);
  if (damagedData) data[0] ^= 0x01;  // the stream's header no longer checks
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  test::AppendPngChunk(png, "IHDR", header);
  if (!palette.empty()) test::AppendPngChunk(png, "PLTE", palette);
  test::AppendPngChunk(png, "IDAT", data);
  test::AppendPngChunk(png, "IEND", {});
  return png;
}

// Every index 255, into a palette of one colour.
std::vector<uint8_t> PngIndexingPastItsPalette(uint32_t side) {
  return Png(side, side, 3, {10, 200, 30}, std::vector<uint8_t>(side, 255));
}

constexpr uint32_t kDdsMipmapCount = 0x21007;  // the sides, format and mipmap count are given
constexpr uint32_t kDdsMipmapCaps = 0x401008;  // a texture with mipmaps, "complex"

// A square DXT1 image declaring every mipmap level of its side, with the
// first level's blocks only or with every level's.
std::vector<uint8_t> Dxt1WithMipmaps(uint32_t side, bool everyLevel) {
  uint32_t levels = 0;
  size_t blocks = 0;
  for (uint32_t level = side; level >= 1; level /= 2, ++levels) {
    if (level == side || everyLevel) blocks += size_t{std::max(level / 4, 1u)} * std::max(level / 4, 1u);
  }
  std::vector<uint8_t> dds = test::Dds("DXT1", side, side, blocks * 8, {kDdsMipmapCount, 0, 0, 0, 0, levels});
  Put32(dds, 108, kDdsMipmapCaps);
  return dds;
}

class ImageDecoderTest : public test::GLTest {
 protected:
  static void SetUpTestSuite() { ImageDecoder::Start(); }
  static void TearDownTestSuite() { ImageDecoder::Stop(); }

  // Loads the file that must fail to load; the reason its one log line gives.
  static std::string RefusalReason(const std::string& path) {
    LogCapture log;
    TextureDesc desc;
    std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
    EXPECT_EQ(texture, nullptr) << path;
    const std::string prefix = "Failed to load " + path + ". Error: ";
    const auto lines = log.Matching(prefix);
    if (lines.size() != 1) {
      ADD_FAILURE() << lines.size() << " log lines about " << path;
      return {};
    }
    EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
    return lines[0].text.substr(lines[0].text.find(prefix) + prefix.size());
  }

  static void ExpectToLoad(const std::string& name, const std::vector<uint8_t>& bytes, GLsizei width, GLsizei height,
                           const Rgba& pixels) {
    SCOPED_TRACE(name);
    const std::string path = test::WriteTestFile(name, bytes);
    TextureDesc desc;
    std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(desc.mWidth, static_cast<uint32_t>(width));
    EXPECT_EQ(desc.mHeight, static_cast<uint32_t>(height));
    EXPECT_EQ(test::TextureImage(texture->mName, width, height), pixels);
  }

  // The images that crashed the library once a leak had used up its budget
  // load, each the right way up in its colours.
  static void ExpectValidImagesToLoad() {
    ExpectToLoad("four.bmp", FourBitBmp(), 4, 2, kFourBitBmpPixels);
    ExpectToLoad("rgba.ico", ThirtyTwoBitIcon(), 2, 2, kThirtyTwoBitIconPixels);
  }
};

TEST_F(ImageDecoderTest, ADecoderIsKeptAfterASuccessfulLoad) {
  ExpectValidImagesToLoad();
  const unsigned started = ImageDecoder::StartCount();
  const pid_t decoder = ImageDecoder::ProcessId();
  EXPECT_NE(decoder, 0);
  ExpectValidImagesToLoad();
  EXPECT_EQ(ImageDecoder::StartCount(), started);
  EXPECT_EQ(ImageDecoder::ProcessId(), decoder);
}

// Decoded images live in buffers the decoder reuses for later images: one
// held while others are decoded, on this thread and on several at once,
// keeps its pixels, and every request gets its own image.
TEST_F(ImageDecoderTest, ImagesHeldWhileOthersAreDecodedOnSeveralThreadsKeepTheirPixels) {
  const std::string bmp = test::WriteTestFile("held.bmp", FourBitBmp());
  const std::string icon = test::WriteTestFile("held.ico", ThirtyTwoBitIcon());
  const auto decode = [](const std::string& path) {
    vlm::DecodedImage image;
    std::string reason;
    EXPECT_TRUE(ImageDecoder::Decode(path, 1024, vlm::ImageOrigin::LowerLeft, image, reason)) << reason;
    return image;
  };
  const auto bytesOf = [](const vlm::DecodedImage& image) {
    return Rgba(image.Pixels(), image.Pixels() + image.ByteCount());
  };
  const vlm::DecodedImage held = decode(bmp);
  const Rgba heldBytes = bytesOf(held);
  const Rgba iconBytes = bytesOf(decode(icon));
  ASSERT_NE(heldBytes, iconBytes);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 8; ++i) {
        const bool useIcon = (t + i) % 2 == 0;
        const vlm::DecodedImage image = decode(useIcon ? icon : bmp);
        EXPECT_EQ(bytesOf(image), useIcon ? iconBytes : heldBytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(bytesOf(held), heldBytes);
}

// Without its program beside the game no image loads, each with the reason,
// and the game runs on; once the program is there again, images load.
TEST_F(ImageDecoderTest, WithoutTheDecoderProgramImagesFailWithTheReason) {
  const std::string bmp = test::WriteTestFile("lone.bmp", FourBitBmp());
  ImageDecoder::Stop();
  ImageDecoder::SetProgramFolder(test::TemporaryFolder());
  EXPECT_EQ(RefusalReason(bmp), "the image decoder program \"imagedecoder\" is not beside the game's program");
  {
    LogCapture log;
    EXPECT_FALSE(ImageDecoder::Start());
    EXPECT_EQ(log.Matching("No image can be loaded: ").size(), 1u);
  }
  ImageDecoder::SetProgramFolder("");
  ExpectValidImagesToLoad();
}

struct HangCase {
  const char* name;
  uint8_t marker;
};

class ImageDecoderHangTest : public ImageDecoderTest, public ::testing::WithParamInterface<HangCase> {};

// The header check refuses the segment before the library would skip it:
// the decoder is kept, and the next image loads at once.
TEST_P(ImageDecoderHangTest, AJpegThatWouldHangTheLibraryIsRefusedFromItsHeader) {
  const std::vector<uint8_t> jpeg = JpegEndingInALongSegment(GetParam().marker);
  ASSERT_EQ(jpeg.size(), 98u);
  const std::string path = test::WriteTestFile("hang.jpg", jpeg);
  ExpectValidImagesToLoad();
  const unsigned started = ImageDecoder::StartCount();
  EXPECT_EQ(RefusalReason(path), "its JPEG segment at byte 94 runs past the end of the file");
  ExpectValidImagesToLoad();
  EXPECT_EQ(ImageDecoder::StartCount(), started) << "the decoder was replaced";
}

INSTANTIATE_TEST_SUITE_P(Segments, ImageDecoderHangTest,
                         ::testing::Values(HangCase{"Comment", 0xfe}, HangCase{"App1", 0xe1}), test::CaseName());

// Before its first request the decoder has given up gaining privileges and
// entered its system-call filter (ImageDecoderSandboxTests): whatever a
// hostile file makes the library do, it does there.
TEST_F(ImageDecoderTest, TheRunningDecoderIsInItsSandbox) {
  ExpectValidImagesToLoad();
  const pid_t decoder = ImageDecoder::ProcessId();
  ASSERT_NE(decoder, 0);
  std::ifstream status("/proc/" + std::to_string(decoder) + "/status");
  std::vector<std::string> restrictions;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("NoNewPrivs:", 0) == 0 || line.rfind("Seccomp:", 0) == 0) restrictions.push_back(line);
  }
  EXPECT_EQ(restrictions, (std::vector<std::string>{"NoNewPrivs:\t1", "Seccomp:\t2"}));
}

// What the process holds open, each as "<descriptor> <target>", sockets
// as "socket", in order.
std::vector<std::string> HeldDescriptors(pid_t process) {
  const std::string folder = "/proc/" + std::to_string(process) + "/fd";
  std::vector<std::string> held;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string target = std::filesystem::read_symlink(entry.path()).string();
    if (target.rfind("socket:", 0) == 0) target = "socket";
    held.push_back(entry.path().filename().string() + " " + target);
  }
  std::sort(held.begin(), held.end());
  return held;
}

// An idle decoder holds its socket and /dev/null as its standard streams,
// nothing of the game's: no request's image or pixel buffer stays open once
// the game has its answer, whether the image was decoded or refused by the
// header check (the decoder serves on after both).
TEST_F(ImageDecoderTest, TheIdleDecoderHoldsOnlyItsOwnDescriptors) {
  const std::vector<std::string> own = {"0 /dev/null", "1 /dev/null", "2 /dev/null", "3 socket"};
  ExpectValidImagesToLoad();
  const pid_t decoder = ImageDecoder::ProcessId();
  ASSERT_NE(decoder, 0);
  EXPECT_EQ(HeldDescriptors(decoder), own) << "after a decoded image";

  const std::string refused = test::WriteTestFile("refused.jpg", JpegEndingInALongSegment(0xe1));
  EXPECT_EQ(RefusalReason(refused), "its JPEG segment at byte 94 runs past the end of the file");
  ASSERT_EQ(ImageDecoder::ProcessId(), decoder) << "the header check's refusal ended the decoder";
  EXPECT_EQ(HeldDescriptors(decoder), own) << "after a refused image";
}

// A stand-in that never answers is a decoder busy in a load that never ends.
TEST_F(ImageDecoderTest, ADecoderKilledInTheMiddleOfALoadFailsThatLoadOnly) {
  const std::string path = test::WriteTestFile("killed.bmp", FourBitBmp());
  {
    ScopedStandIn standIn("hangs");
    ASSERT_TRUE(ImageDecoder::Start());
    const pid_t decoder = ImageDecoder::ProcessId();
    ASSERT_NE(decoder, 0);
    // The load waits until the decoder is killed.
    std::thread killer([decoder] {
      std::this_thread::sleep_for(500ms);
      kill(decoder, SIGKILL);
    });
    EXPECT_EQ(RefusalReason(path), "the image decoder ended on signal 9 (SIGKILL)");
    killer.join();
  }
  ExpectValidImagesToLoad();
}

// The library looks each index up in the palette unchecked.
TEST_F(ImageDecoderTest, APngIndexingPastItsPaletteLeavesTheProcessAlone) {
  for (const uint32_t side : {8u, 256u}) {
    SCOPED_TRACE(side);
    const std::string path = test::WriteTestFile("palette.png", PngIndexingPastItsPalette(side));
    TextureDesc desc;
    std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
    if (texture) {
      EXPECT_EQ(desc.mWidth, side);
    }
    ExpectValidImagesToLoad();
  }
}

// The library makes the image twice the height its header gives and fills
// it from a buffer of half that size.
TEST_F(ImageDecoderTest, AnIconOfHeaderSizeZeroIsRefusedOrLoadedAtItsSides) {
  for (const uint32_t side : {16u, 1024u}) {
    SCOPED_TRACE(side);
    const std::string path = test::WriteTestFile("size0.ico", IconOfHeaderSizeZero(side));
    LogCapture log;
    TextureDesc desc;
    std::unique_ptr<Texture> texture(TextureLoader::Load(path, desc));
    if (texture) {
      EXPECT_EQ(desc.mWidth, side);
      EXPECT_EQ(desc.mHeight, side);
    } else {
      EXPECT_TRUE(log.Contains("Failed to load " + path + ". Error: ", mrl::LOG_ERROR));
    }
    ExpectValidImagesToLoad();
  }
}

// A file the library leaks on when it fails, a budget small enough for a few
// of those leaks to use up, and a valid file of the same sides.
struct LeakCase {
  const char* name;
  const char* file;
  std::vector<uint8_t> leaking;
  std::vector<uint8_t> valid;
  uint32_t width;
  uint32_t height;
  uint64_t budget;
  uint64_t leakedEachLoad;  // at the least
};

class ImageDecoderLeakTest : public ImageDecoderTest, public ::testing::WithParamInterface<LeakCase> {};

TEST_P(ImageDecoderLeakTest, LoadsThatLeakNeverUseUpTheBudgetOfTheNext) {
  const LeakCase& c = GetParam();
  const std::string leaking = test::WriteTestFile(std::string("leaking-") + c.file, c.leaking);
  ScopedBudget budget(c.budget);
  ASSERT_TRUE(ImageDecoder::Start());
  const unsigned started = ImageDecoder::StartCount();
  const uint64_t loads = c.budget / c.leakedEachLoad + 1;
  for (uint64_t load = 0; load < loads; ++load) {
    SCOPED_TRACE(load);
    EXPECT_FALSE(RefusalReason(leaking).empty());
  }
  const std::string valid = test::WriteTestFile(c.file, c.valid);
  TextureDesc desc;
  std::unique_ptr<Texture> texture(TextureLoader::Load(valid, desc));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(desc.mWidth, c.width);
  EXPECT_EQ(desc.mHeight, c.height);
  // Each failed load's decoder was replaced by the next request's.
  EXPECT_EQ(ImageDecoder::StartCount() - started, loads);
  ExpectValidImagesToLoad();
}

constexpr uint64_t kMiB = 1 << 20;
// Tall and one pixel wide: the row pointers the library leaks are most of
// what a load takes.
constexpr uint32_t kTallPng = 8192;

INSTANTIATE_TEST_SUITE_P(
    FailurePaths, ImageDecoderLeakTest,
    ::testing::Values(
        // The library builds the second level, finds it missing and keeps it.
        LeakCase{"DdsShortOfAMipmapLevel", "mipmaps.dds", Dxt1WithMipmaps(1024, false), Dxt1WithMipmaps(1024, true),
                 1024, 1024, 16 * kMiB, 512 * 512 * 4},
        LeakCase{"PngOfDamagedImageData", "damaged.png", Png(1, kTallPng, 2, {}, {1, 2, 3}, true),
                 Png(1, kTallPng, 2, {}, {1, 2, 3}), 1, kTallPng, kMiB, kTallPng * sizeof(void*)}),
    test::CaseName());

// The reason Decode gives for the file, which must fail, and how long it took.
struct Failure {
  std::string reason;
  std::chrono::steady_clock::duration took;
};

Failure DecodeFailure(const std::string& path) {
  vlm::DecodedImage image;
  Failure failure;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ImageDecoder::Decode(path, 1024, vlm::ImageOrigin::LowerLeft, image, failure.reason)) << path;
  failure.took = std::chrono::steady_clock::now() - start;
  return failure;
}

void ExpectToDecode(const std::string& path) {
  vlm::DecodedImage image;
  std::string reason;
  EXPECT_TRUE(ImageDecoder::Decode(path, 1024, vlm::ImageOrigin::LowerLeft, image, reason)) << reason;
  EXPECT_EQ(image.Width(), 4u);
}

// A thread's children get their parent-death signal when the thread ends;
// the decoder is no child of the thread that asked for it.
TEST_F(ImageDecoderTest, ADecoderStartedFromAThreadThatEndedServesOn) {
  const std::string bmp = test::WriteTestFile("thread.bmp", FourBitBmp());
  ImageDecoder::Stop();
  std::thread([] { EXPECT_TRUE(ImageDecoder::Start()); }).join();
  const pid_t decoder = ImageDecoder::ProcessId();
  const unsigned started = ImageDecoder::StartCount();
  for (int load = 0; load < 5; ++load) {
    std::this_thread::sleep_for(20ms);
    ExpectToDecode(bmp);
  }
  EXPECT_EQ(ImageDecoder::ProcessId(), decoder);
  EXPECT_EQ(ImageDecoder::StartCount(), started);
}

// Killed while idle (by the out-of-memory killer, say) just before the
// request, or just after it went but before it was read.
TEST_F(ImageDecoderTest, ADecoderKilledWhileIdleCostsNoImage) {
  const std::string bmp = test::WriteTestFile("idle.bmp", FourBitBmp());
  ExpectToDecode(bmp);
  for (int kill = 0; kill < 20; ++kill) {
    SCOPED_TRACE(kill);
    ASSERT_EQ(::kill(ImageDecoder::ProcessId(), SIGKILL), 0);
    ExpectToDecode(bmp);
  }
}

// Stopped while idle (by a debugger, say, or a terminal's stop): it takes
// no request, and the request goes to a fresh decoder within its time
// limit, one well below the default and far above the wait for a receipt.
TEST_F(ImageDecoderTest, ADecoderStoppedWhileIdleCostsNoImage) {
  const std::string bmp = test::WriteTestFile("stopped.bmp", FourBitBmp());
  ExpectToDecode(bmp);
  ScopedTimeLimit limit(3s);
  for (int stop = 0; stop < 3; ++stop) {
    SCOPED_TRACE(stop);
    const pid_t stopped = ImageDecoder::ProcessId();
    const unsigned started = ImageDecoder::StartCount();
    ASSERT_GT(stopped, 0);  // kill(0) would stop the test's whole process group
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    ExpectToDecode(bmp);
    EXPECT_EQ(ImageDecoder::StartCount(), started + 1);
    EXPECT_NE(ImageDecoder::ProcessId(), stopped);
    EXPECT_EQ(::kill(stopped, 0), -1) << "the stopped decoder was not ended and reaped";
  }
}

// A game killed outright runs no code of its own to end its decoder; the
// decoder, stopped here (once it served an image) as a busy one would be in
// a load that never ends, reads no socket that could tell it.
TEST_F(ImageDecoderTest, AGameKilledOutrightTakesItsBusyDecoderWithIt) {
  const std::string bmp = test::WriteTestFile("served.bmp", FourBitBmp());
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  mrl::Descriptor reading(ends[0]);
  mrl::Descriptor writing(ends[1]);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    std::thread([] { ImageDecoder::Start(); }).join();
    vlm::DecodedImage image;
    std::string reason;
    if (!ImageDecoder::Decode(bmp, 1024, vlm::ImageOrigin::LowerLeft, image, reason)) _exit(1);
    const pid_t decoder = ImageDecoder::ProcessId();
    if (write(writing.Get(), &decoder, sizeof decoder) != sizeof decoder) _exit(1);
    for (;;) pause();
  }
  writing.Reset();
  pid_t decoder = 0;
  ASSERT_EQ(read(reading.Get(), &decoder, sizeof decoder), static_cast<ssize_t>(sizeof decoder));
  ASSERT_GT(decoder, 0);
  const mrl::Descriptor process(static_cast<int>(syscall(SYS_pidfd_open, decoder, 0)));
  ASSERT_TRUE(process.IsOpen());
  ASSERT_EQ(kill(decoder, SIGSTOP), 0);
  pollfd ended{process.Get(), POLLIN, 0};
  EXPECT_EQ(poll(&ended, 1, 300), 0) << "the decoder ended before the game";
  kill(game, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  if (poll(&ended, 1, 5000) != 1) {
    ADD_FAILURE() << "the decoder outlived the game";
    kill(decoder, SIGKILL);
  }
}

TEST_F(ImageDecoderTest, ARefusalOfTheHeaderCheckKeepsTheDecoder) {
  // A header of 8 x 8 pixels of 24 bits, with none of them.
  const std::string tga = test::WriteTestFile("header.tga", test::TgaHeader(2, 24, 8, 8));
  ExpectValidImagesToLoad();
  const pid_t decoder = ImageDecoder::ProcessId();
  const unsigned started = ImageDecoder::StartCount();
  for (int load = 0; load < 37; ++load) EXPECT_FALSE(RefusalReason(tga).empty());
  ExpectValidImagesToLoad();
  EXPECT_EQ(ImageDecoder::ProcessId(), decoder);
  EXPECT_EQ(ImageDecoder::StartCount(), started);
}

// Whatever the decoder does with the socket, each request ends within the
// time limit with a reason, the decoder is replaced, and the next image loads.
TEST_F(ImageDecoderTest, ADecoderThatAnswersTwiceIsNotTakenAtItsSecondAnswer) {
  const std::string bmp = test::WriteTestFile("twice.bmp", FourBitBmp());
  {
    ScopedStandIn standIn("answers-twice");
    EXPECT_EQ(DecodeFailure(bmp).reason, "the stand-in refuses it");
    const unsigned started = ImageDecoder::StartCount();
    EXPECT_EQ(DecodeFailure(bmp).reason, "the image decoder answered another request");
    EXPECT_EQ(DecodeFailure(bmp).reason, "the stand-in refuses it");
    EXPECT_EQ(ImageDecoder::StartCount(), started + 1);
  }
  ExpectValidImagesToLoad();
}

// A decoder that took the request and never answers is given up at the time
// limit and replaced.
TEST_F(ImageDecoderTest, ADecoderThatNeverAnswersIsRefusedAtTheTimeLimitAndReplaced) {
  const std::string bmp = test::WriteTestFile("hangs.bmp", FourBitBmp());
  {
    ScopedStandIn standIn("hangs");
    ScopedTimeLimit limit(1s);
    const Failure first = DecodeFailure(bmp);
    EXPECT_EQ(first.reason, "the image decoder took longer than 1 s");
    EXPECT_LT(first.took, ImageDecoder::kDefaultTimeLimit);
    const unsigned started = ImageDecoder::StartCount();
    EXPECT_EQ(DecodeFailure(bmp).reason, "the image decoder took longer than 1 s");
    EXPECT_EQ(ImageDecoder::StartCount(), started + 1) << "the decoder that hung was not replaced";
  }
  ExpectValidImagesToLoad();
}

TEST_F(ImageDecoderTest, ADecoderThatExitsIsReportedWithItsExitStatus) {
  const std::string bmp = test::WriteTestFile("exits.bmp", FourBitBmp());
  {
    ScopedStandIn standIn("exits");
    EXPECT_EQ(DecodeFailure(bmp).reason, "the image decoder ended with exit status 3");
  }
  ExpectValidImagesToLoad();
}

// The decoder answers ahead and reads no more requests: they fill the
// socket until a send can go no further.
TEST_F(ImageDecoderTest, ADecoderThatStopsReadingHoldsNoRequestPastTheTimeLimit) {
  // A long name fills the socket's buffer in fewer requests.
  std::string bmp = test::WriteTestFile("unread.bmp", FourBitBmp());
  const size_t slash = bmp.rfind('/');
  std::string padding;
  while (bmp.size() + padding.size() + 2 < vlm::ImageDecodeRequest::kLongestName) padding += "./";
  bmp.insert(slash + 1, padding);
  {
    ScopedStandIn standIn("answers-unread");
    ScopedTimeLimit limit(1s);
    Failure failure = DecodeFailure(bmp);
    for (int request = 1; request < 1000 && failure.reason == "the stand-in refuses it"; ++request)
      failure = DecodeFailure(bmp);
    EXPECT_EQ(failure.reason, "the image decoder took no request within 1 s");
    EXPECT_LT(failure.took, 3s);
  }
  ExpectValidImagesToLoad();
}

}  // namespace
}  // namespace tvk
