// The header check against the image library, field by field: a small valid
// image of each format has each header field the library reads set in turn
// to extreme values, and every variant is either refused by the check or
// loaded by the library within the memory budget, at the sides the check
// saw. A variant the library fails on cleanly (a damaged table, a bad
// checksum) passes too: what is tested is that nothing the check lets
// through makes the library read or write past a block (the library's
// blocks end at an inaccessible page), take more than the budget, or hang.
#include <IL/il.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../GraphicsTestFiles.h"
#include "../ImageBytes.h"
#include "Graphics/GraphicsManager.h"
#include "ImageHeader.h"
#include "ImageLibrary.h"

namespace tvk {
namespace {

// What loading one image came to.
struct LoadOutcome {
  bool loaded = false;
  ILint width = 0;
  ILint height = 0;
  ILint depth = 0;
  uint64_t peakBytes = 0;  // the most the library held at once through its allocator
};

// The library's allocator in the child that loads the walk's images: each
// block ends where an inaccessible page begins, so that a read or write past
// it (from the library, which the sanitizer does not watch) ends the
// process; requests past the budget are refused, as the engine's allocator
// refuses them; and the most held at once is counted. Blocks from before it
// was installed are left alone.
class GuardedAllocator {
 public:
  static void Install() { ilSetMemory(&Allocate, &Release); }
  static void ResetPeak() { sPeak = sHeld; }
  static uint64_t Peak() { return sPeak; }

 private:
  struct Mapping {
    unsigned char* start;
    size_t length;
    size_t size;
  };

  static void* ILAPIENTRY Allocate(const ILsizei size) {
    if (size > vlm::ImageHeader::kMemoryBudget - std::min(sHeld, vlm::ImageHeader::kMemoryBudget)) return nullptr;
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t block = (size + 15) / 16 * 16;  // as aligned as malloc's
    const size_t data = std::max<size_t>((block + page - 1) / page * page, page);
    void* mapping = mmap(nullptr, data + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    auto* start = static_cast<unsigned char*>(mapping);
    mprotect(start + data, page, PROT_NONE);
    unsigned char* result = start + data - block;
    Blocks()[result] = {start, data + page, size};
    sHeld += size;
    sPeak = std::max(sPeak, sHeld);
    return result;
  }

  static void ILAPIENTRY Release(const void* data) {
    const auto found = Blocks().find(data);
    if (found == Blocks().end()) return;  // the engine allocator's, from before: left to the process's end
    sHeld -= found->second.size;
    munmap(found->second.start, found->second.length);
    Blocks().erase(found);
  }

  static std::unordered_map<const void*, Mapping>& Blocks() {
    static std::unordered_map<const void*, Mapping> blocks;
    return blocks;
  }

  static inline uint64_t sHeld = 0;
  static inline uint64_t sPeak = 0;
};

LoadOutcome LoadAndConvert(const std::string& path) {
  LoadOutcome outcome;
  GuardedAllocator::ResetPeak();
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  outcome.loaded = ilLoadImage(path.c_str()) == IL_TRUE;
  if (outcome.loaded) {
    outcome.width = ilGetInteger(IL_IMAGE_WIDTH);
    outcome.height = ilGetInteger(IL_IMAGE_HEIGHT);
    outcome.depth = ilGetInteger(IL_IMAGE_DEPTH);
    ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);  // as the texture loader does
  }
  vlm::ImageLibrary::DeleteImage(image);
  outcome.peakBytes = GuardedAllocator::Peak();
  return outcome;
}

// Loads the images one after another in a child process, which tells each
// outcome as it comes: a load that does not end within the time limit is
// ended there, and what the library leaks on its failure paths (a damaged
// PNG's row pointers) stays there. The outcomes of the loads that ended
// well; `failure` says what became of the next when it did not.
std::vector<LoadOutcome> LoadInAChild(const std::vector<std::string>& paths, std::string& failure) {
  constexpr int kTimeLimitMs = 10000;
  std::vector<LoadOutcome> outcomes;
  int channel[2];
  if (pipe(channel) != 0) {
    failure = "no pipe to a child";
    return outcomes;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    GuardedAllocator::Install();
    for (const std::string& path : paths) {
      const LoadOutcome outcome = LoadAndConvert(path);
      if (write(channel[1], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome)) _exit(3);
    }
    _exit(0);
  }
  close(channel[1]);
  while (child > 0 && outcomes.size() < paths.size()) {
    pollfd told{channel[0], POLLIN, 0};
    if (poll(&told, 1, kTimeLimitMs) <= 0) {
      kill(child, SIGKILL);
      failure = "the load did not end within " + std::to_string(kTimeLimitMs / 1000) + " s";
      break;
    }
    LoadOutcome outcome;
    if (read(channel[0], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome)) {
      failure = "the loading process ended during the load (the sanitizer's report is above)";
      break;
    }
    outcomes.push_back(outcome);
  }
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (child < 0) failure = "no child process";
  return outcomes;
}

// A header field: where it is, its size in bytes and byte order.
struct Field {
  std::string name;
  size_t offset;
  size_t bytes;
  bool bigEndian = false;
};

// A small valid image and the header fields the library reads from it;
// `seal` puts right what a field's change breaks beyond the field (a
// checksum), so that the library reads the value itself.
struct FieldWalk {
  std::string file;
  std::vector<uint8_t> image;
  std::vector<Field> fields;
  void (*seal)(std::vector<uint8_t>&) = nullptr;
};

void Put(std::vector<uint8_t>& bytes, const Field& field, uint64_t value) {
  for (size_t i = 0; i < field.bytes; ++i) {
    const size_t at = field.bigEndian ? field.offset + field.bytes - 1 - i : field.offset + i;
    bytes[at] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// 0, 1, the sign bit, all ones, and just past the end of the file, counted
// from its start and from the field (as an offset or as a length).
std::vector<uint64_t> ExtremeValues(const Field& field, size_t fileSize) {
  const uint64_t ones = field.bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * field.bytes)) - 1;
  std::vector<uint64_t> values = {0, 1, (ones >> 1) + 1, ones, (fileSize + 1) & ones,
                                  (fileSize - field.offset + 1) & ones};
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// The largest texture side of a common context, as the texture loader
// passes its context's to the check.
constexpr uint32_t kLargestTexture = 16384;

class ImageHeaderFieldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlm::ImageLibrary::Start(); }
  static void TearDownTestSuite() { ilShutDown(); }

  // Every field of the walk set to each extreme value in turn: each
  // variant is refused by the header check, or loaded (and converted as the
  // texture loader converts it) at the sides the check saw, within the
  // budget.
  static void WalkEveryField(const FieldWalk& walk) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> variants = {{"the image as written", walk.image}};
    for (const Field& field : walk.fields) {
      for (const uint64_t value : ExtremeValues(field, walk.image.size())) {
        std::vector<uint8_t> bytes = walk.image;
        Put(bytes, field, value);
        if (walk.seal) walk.seal(bytes);
        variants.emplace_back(field.name + " = " + std::to_string(value), std::move(bytes));
      }
    }
    std::vector<std::string> names, paths;
    std::vector<vlm::ImageHeader> headers;
    size_t written = 0;
    for (const auto& [name, bytes] : variants) {
      const std::string path = test::WriteTestFile(std::to_string(written++) + "-" + walk.file, bytes);
      std::string problem;
      const std::optional<vlm::ImageHeader> header =
          vlm::ImageHeader::Read(path, kLargestTexture, problem);
      if (!header) {
        EXPECT_FALSE(problem.empty()) << name;
        std::filesystem::remove(path);
        continue;
      }
      names.push_back(name);
      paths.push_back(path);
      headers.push_back(*header);
    }
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(names[0], variants[0].first) << "the check refuses the image as written";
    std::string failure;
    const std::vector<LoadOutcome> outcomes = LoadInAChild(paths, failure);
    if (!outcomes.empty()) {
      EXPECT_TRUE(outcomes[0].loaded) << walk.file << " as written does not load";
    }
    for (size_t i = 0; i < outcomes.size(); ++i) {
      SCOPED_TRACE(walk.file + ", " + names[i]);
      if (outcomes[i].loaded) {
        EXPECT_EQ(outcomes[i].width, static_cast<ILint>(headers[i].width));
        EXPECT_EQ(outcomes[i].height, static_cast<ILint>(headers[i].height));
        EXPECT_EQ(outcomes[i].depth, static_cast<ILint>(headers[i].depth));
      }
      EXPECT_LE(outcomes[i].peakBytes, vlm::ImageHeader::kMemoryBudget);
    }
    if (outcomes.size() < paths.size()) ADD_FAILURE() << walk.file << ", " << names[outcomes.size()] << ": " << failure;
    for (const std::string& path : paths) std::filesystem::remove(path);
  }
};

using test::Put16;
using test::Put32;

// Pixels of a 4 x 4 image: each byte differs, so a misread shows.
std::vector<uint8_t> Ramp(size_t count, uint8_t modulo = 255) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i % modulo);
  return bytes;
}

// The image as DevIL writes it: 4 x 4 pixels of `channels` channels.
std::vector<uint8_t> WrittenByTheLibrary(const std::string& file, ILenum format, ILubyte channels, ILenum type) {
  const std::string path = test::TemporaryFolder() + file;
  const size_t channelBytes = type == IL_UNSIGNED_SHORT ? 2 : 1;
  std::vector<uint8_t> pixels = Ramp(16 * channels * channelBytes);
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  ilTexImage(4, 4, 1, channels, format, type, pixels.data());
  ilEnable(IL_FILE_OVERWRITE);
  const bool saved = ilSaveImage(path.c_str()) == IL_TRUE;
  ilDeleteImages(1, &image);
  if (!saved) return {};
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

TEST_F(ImageHeaderFieldTest, Tga) {
  // Colour-mapped, 4 x 4 indexes into a table of 4 BGR colours.
  std::vector<uint8_t> tga = test::TgaHeader(1, 8, 4, 4);
  tga[1] = 1;
  Put16(tga, 5, 4);
  tga[7] = 24;
  const std::vector<uint8_t> colours = Ramp(12);
  const std::vector<uint8_t> indexes = Ramp(16, 4);
  tga.insert(tga.end(), colours.begin(), colours.end());
  tga.insert(tga.end(), indexes.begin(), indexes.end());
  WalkEveryField({"walk.tga", tga,
                  {{"id length", 0, 1},
                   {"colour map type", 1, 1},
                   {"image type", 2, 1},
                   {"first colour", 3, 2},
                   {"colour count", 5, 2},
                   {"colour bits", 7, 1},
                   {"x origin", 8, 2},
                   {"y origin", 10, 2},
                   {"width", 12, 2},
                   {"height", 14, 2},
                   {"pixel bits", 16, 1},
                   {"descriptor", 17, 1}}});
  // True colour, run-length coded: one packet of 16 pixels.
  std::vector<uint8_t> rle(18, 0);
  rle[2] = 10;
  Put16(rle, 12, 4);
  Put16(rle, 14, 4);
  rle[16] = 24;
  rle.insert(rle.end(), {0x8f, 10, 20, 30});
  // True colour, 16 bits a pixel, uncompressed.
  std::vector<uint8_t> colour(18, 0);
  colour[2] = 2;
  Put16(colour, 12, 4);
  Put16(colour, 14, 4);
  colour[16] = 16;
  const std::vector<uint8_t> pixels = Ramp(32);
  colour.insert(colour.end(), pixels.begin(), pixels.end());
  const std::vector<Field> trueColourFields = {
      {"image type", 2, 1}, {"width", 12, 2}, {"height", 14, 2}, {"pixel bits", 16, 1}};
  WalkEveryField({"walk-16.tga", colour, trueColourFields});
  WalkEveryField({"walk-rle.tga", rle, trueColourFields});
}

// The fields of a BMP's file header and of Windows' 40-byte header.
std::vector<Field> WindowsBmpFields() {
  return {{"file size", 2, 4},     {"data offset", 10, 4}, {"header size", 14, 4}, {"width", 18, 4},
          {"height", 22, 4},       {"planes", 26, 2},      {"bits", 28, 2},        {"compression", 30, 4},
          {"image size", 34, 4},   {"colours", 46, 4},     {"important colours", 50, 4}};
}

TEST_F(ImageHeaderFieldTest, Bmp) {
  // 8 bits a pixel, 4 x 4 indexes into a table of 4 colours.
  std::vector<uint8_t> bmp(54, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp, 10, 54 + 16);
  Put32(bmp, 14, 40);
  Put32(bmp, 18, 4);
  Put32(bmp, 22, 4);
  Put16(bmp, 26, 1);
  Put16(bmp, 28, 8);
  Put32(bmp, 46, 4);
  const std::vector<uint8_t> colours = Ramp(16);
  const std::vector<uint8_t> indexes = Ramp(16, 4);
  bmp.insert(bmp.end(), colours.begin(), colours.end());
  bmp.insert(bmp.end(), indexes.begin(), indexes.end());
  Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  WalkEveryField({"walk.bmp", bmp, WindowsBmpFields()});
  // 8 bits a pixel in runs, with a whole table of 256 colours: a run of 4
  // and the end of a row, each row, then the end of the image.
  std::vector<uint8_t> rle(bmp.begin(), bmp.begin() + 54);
  Put32(rle, 10, 54 + 1024);
  Put32(rle, 30, 1);
  Put32(rle, 46, 0);
  const std::vector<uint8_t> table = Ramp(1024);
  rle.insert(rle.end(), table.begin(), table.end());
  for (uint8_t row = 0; row < 4; ++row) rle.insert(rle.end(), {4, row, 0, 0});
  rle.insert(rle.end(), {0, 1});
  Put32(rle, 2, static_cast<uint32_t>(rle.size()));
  WalkEveryField({"walk-rle.bmp", rle, WindowsBmpFields()});
  // The OS/2 header of 12 bytes: 16-bit sides, 24 bits a pixel.
  std::vector<uint8_t> os2(26, 0);
  os2[0] = 'B';
  os2[1] = 'M';
  Put32(os2, 10, 26);
  Put32(os2, 14, 12);
  Put16(os2, 18, 4);
  Put16(os2, 20, 4);
  Put16(os2, 22, 1);
  Put16(os2, 24, 24);
  const std::vector<uint8_t> pixels = Ramp(4 * 12);
  os2.insert(os2.end(), pixels.begin(), pixels.end());
  Put32(os2, 2, static_cast<uint32_t>(os2.size()));
  WalkEveryField({"walk-os2.bmp", os2,
                  {{"data offset", 10, 4},
                   {"header size", 14, 4},
                   {"width", 18, 2},
                   {"height", 20, 2},
                   {"planes", 22, 2},
                   {"bits", 24, 2}}});
}

// The header chunk's checksum, made again over its changed fields.
void SealPngHeader(std::vector<uint8_t>& png) {
  const auto crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
  Put(png, {"", 29, 4, true}, crc);
}

// The header's fields, and the length of every chunk up to the image data.
std::vector<Field> PngFields(const std::vector<uint8_t>& png) {
  std::vector<Field> fields = {{"width", 16, 4, true},     {"height", 20, 4, true},    {"bit depth", 24, 1},
                               {"colour type", 25, 1},     {"compression", 26, 1},     {"filter", 27, 1},
                               {"interlace", 28, 1}};
  for (size_t at = 8; at + 8 <= png.size();) {
    const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
    fields.push_back({type + " length", at, 4, true});
    if (type == "IDAT" || type == "IEND") break;
    at += 12 + (uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3]);
  }
  return fields;
}

TEST_F(ImageHeaderFieldTest, Png) {
  for (const ILenum type : {IL_UNSIGNED_BYTE, IL_UNSIGNED_SHORT}) {
    const std::vector<uint8_t> png = WrittenByTheLibrary("written.png", IL_RGBA, 4, type);
    ASSERT_FALSE(png.empty());
    WalkEveryField({"walk.png", png, PngFields(png), &SealPngHeader});
  }
}

// Every segment's length up to the first scan, the frame's fields (the
// sides, the precision, the components and each one's sampling factors and
// table) and the scan's count of components.
std::vector<Field> JpegFields(const std::vector<uint8_t>& jpeg) {
  std::vector<Field> fields;
  for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xff;) {
    const uint8_t code = jpeg[at + 1];
    const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    const std::string name = "segment " + std::to_string(code);
    fields.push_back({name + " length", at + 2, 2, true});
    if (code == 0xc0) {
      fields.push_back({"precision", at + 4, 1});
      fields.push_back({"height", at + 5, 2, true});
      fields.push_back({"width", at + 7, 2, true});
      fields.push_back({"components", at + 9, 1});
      for (size_t c = 0; c < jpeg[at + 9] && at + 12 + 3 * c < jpeg.size(); ++c) {
        fields.push_back({"component " + std::to_string(c) + " sampling", at + 11 + 3 * c, 1});
        fields.push_back({"component " + std::to_string(c) + " table", at + 12 + 3 * c, 1});
      }
    }
    if (code == 0xda) {
      fields.push_back({"scan components", at + 4, 1});
      break;
    }
    at += 2 + length;
  }
  return fields;
}

// The image with a comment after its frame header: a segment the decoder
// skips without reading.
std::vector<uint8_t> WithACommentAfterTheFrame(std::vector<uint8_t> jpeg) {
  for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xff;) {
    const size_t next = at + 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    if (jpeg[at + 1] == 0xc0) {
      jpeg.insert(jpeg.begin() + static_cast<long>(next), {0xff, 0xfe, 0, 6, 'w', 'a', 'l', 'k'});
      break;
    }
    at = next;
  }
  return jpeg;
}

TEST_F(ImageHeaderFieldTest, Jpeg) {
  for (const ILubyte channels : {ILubyte{1}, ILubyte{3}}) {
    const std::vector<uint8_t> jpeg = WithACommentAfterTheFrame(
        WrittenByTheLibrary("written.jpg", channels == 1 ? IL_LUMINANCE : IL_RGB, channels, IL_UNSIGNED_BYTE));
    ASSERT_GT(jpeg.size(), 8u);
    WalkEveryField({"walk.jpg", jpeg, JpegFields(jpeg)});
  }
}

// The fields of a DDS header the library reads.
std::vector<Field> DdsFields() {
  return {{"header size", 4, 4},  {"flags", 8, 4},         {"height", 12, 4},      {"width", 16, 4},
          {"linear size", 20, 4}, {"depth", 24, 4},        {"mipmap count", 28, 4}, {"format size", 76, 4},
          {"format flags", 80, 4}, {"RGBBitCount", 88, 4}, {"red mask", 92, 4},    {"green mask", 96, 4},
          {"blue mask", 100, 4},  {"alpha mask", 104, 4},  {"caps", 108, 4},       {"caps 2", 112, 4}};
}

std::vector<uint8_t> DdsHeader(uint32_t flags, uint32_t side, uint32_t linearSize, uint32_t mipmaps) {
  std::vector<uint8_t> dds(128, 0);
  std::copy_n("DDS ", 4, dds.begin());
  Put32(dds, 4, 124);
  Put32(dds, 8, flags);
  Put32(dds, 12, side);
  Put32(dds, 16, side);
  Put32(dds, 20, linearSize);
  Put32(dds, 28, mipmaps);
  Put32(dds, 76, 32);
  Put32(dds, 108, 0x401008);  // a texture with mipmaps, "complex"
  return dds;
}

TEST_F(ImageHeaderFieldTest, Dds) {
  // 8 x 8 DXT1 with its 4 levels, the first's size given.
  std::vector<uint8_t> dxt = DdsHeader(0xa1007, 8, 32, 4);
  Put32(dxt, 80, 0x4);
  std::copy_n("DXT1", 4, dxt.begin() + 84);
  const std::vector<uint8_t> blocks = Ramp(32 + 8 + 8 + 8);
  dxt.insert(dxt.end(), blocks.begin(), blocks.end());
  WalkEveryField({"walk.dds", dxt, DdsFields()});
  // 4 x 4 A8R8G8B8 with its 3 levels, read by its pitch.
  std::vector<uint8_t> argb = DdsHeader(0x2100f, 4, 16, 3);
  Put32(argb, 80, 0x41);
  Put32(argb, 88, 32);
  Put32(argb, 92, 0xff0000);
  Put32(argb, 96, 0xff00);
  Put32(argb, 100, 0xff);
  Put32(argb, 104, 0xff000000);
  const std::vector<uint8_t> pixels = Ramp(64 + 16 + 4);
  argb.insert(argb.end(), pixels.begin(), pixels.end());
  WalkEveryField({"walk-argb.dds", argb, DdsFields()});
  // A whole 4 x 4 DXT5 cube map, one level a face.
  std::vector<uint8_t> cube = DdsHeader(0x1007, 4, 0, 0);
  Put32(cube, 80, 0x4);
  std::copy_n("DXT5", 4, cube.begin() + 84);
  Put32(cube, 112, 0xfe00);
  const std::vector<uint8_t> faces = Ramp(6 * 16);
  cube.insert(cube.end(), faces.begin(), faces.end());
  WalkEveryField({"walk-cube.dds", cube, DdsFields()});
}

}  // namespace
}  // namespace tvk
