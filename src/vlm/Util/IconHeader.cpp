/*
 * Checks an icon file's directory and every image it lists without decoding pixels. It returns the
 * first image's sides, or nothing with the reason in problem. IconReading opens the file once,
 * learns its size, and reads each fixed-size part only at offsets checked against that size. Read
 * walks the directory entries and Image checks each entry's bitmap header. The bytes all images
 * would hold are summed against ImageHeader::kMemoryBudget, so an icon whose images each pass can
 * still be refused as a whole.
 */
#include "vlm/util/IconHeader.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "mrl/CountFits.h"

namespace vlm {

namespace {

constexpr std::uint64_t kDirectoryBytes = 6;
constexpr std::uint64_t kEntryBytes = 16;
constexpr std::uint64_t kInfoBytes = 40;
// What the library keeps of each listed image while it reads the rest: its
// directory entry and its own record of the image.
constexpr std::uint64_t kRecordBytes = 16 + 64;

std::uint32_t Little16(const unsigned char* b) { return b[0] | static_cast<std::uint32_t>(b[1]) << 8; }
std::uint32_t Little32(const unsigned char* b) { return Little16(b) | Little16(b + 2) << 16; }

// Row bytes padded to a multiple of 4. For example, 16 pixels at 1 bit give (16+7)/8 = 2 bytes,
// rounded up to 4, and 16 pixels at 24 bits give 48.
std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bits) { return ((width * bits + 7) / 8 + 3) / 4 * 4; }

class IconReading {
 public:
  IconReading(const std::string& path, std::uint32_t maxSide, std::string& problem)
      : mFile(path, std::ios::binary), mMaxSide(std::min(maxSide, ImageHeader::kLargestSide)), mProblem(problem) {
    if (!mFile) return;
    mFile.seekg(0, std::ios::end);
    const std::streamoff end = mFile.tellg();
    // A failed tellg gives -1 and leaves the size at 0, so every later read is refused.
    mSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }

  std::optional<ImageHeader> Read() {
    if (!mFile) return Refuse("the file cannot be opened");
    unsigned char directory[kDirectoryBytes];
    // The directory must start with a zero word and a type of 1 or 2, followed by the image count.
    if (!ReadAt(0, directory, sizeof directory) || Little16(directory) != 0 ||
        (Little16(directory + 2) != 1 && Little16(directory + 2) != 2))
      return Refuse("its icon header is missing or damaged");
    const std::uint32_t count = Little16(directory + 4);
    if (count == 0) return Refuse("its icon directory lists no image");
    // Checked before the loop, so a huge count is refused without reading any entry. mSize is at
    // least 6 here, since the first read succeeded.
    if (!mrl::CountFits(count, kEntryBytes, mSize - kDirectoryBytes))
      return Refuse("its icon directory runs past the end of the file");
    // The running total starts with a record for every listed image, before any image's own bytes
    // are added.
    mHeld = count * kRecordBytes;
    std::optional<ImageHeader> first;
    for (std::uint32_t i = 0; i < count; ++i) {
      unsigned char entry[kEntryBytes];
      if (!ReadAt(kDirectoryBytes + i * kEntryBytes, entry, sizeof entry))
        return Refuse("its icon directory runs past the end of the file");
      std::optional<ImageHeader> image = Image(i, Little32(entry + 12));
      if (!image) return std::nullopt;
      if (!first) first = image;
    }
    return first;
  }

 private:
  std::optional<ImageHeader> Refuse(std::string reason) {
    mProblem = std::move(reason);
    return std::nullopt;
  }

  bool ReadAt(std::uint64_t offset, unsigned char* target, size_t count) {
    if (offset > mSize || count > mSize - offset) return false;
    // Clears the eof or fail state left by an earlier read, which would otherwise make this seek
    // and read fail.
    mFile.clear();
    mFile.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(mFile.read(reinterpret_cast<char*>(target), static_cast<std::streamsize>(count)));
  }

  // Adds bytes the library holds until the load ends; false past the budget.
  bool Holds(std::uint64_t bytes) {
    mHeld += bytes;
    return mHeld <= ImageHeader::kMemoryBudget;
  }

  std::optional<ImageHeader> Image(std::uint32_t index, std::uint64_t offset) {
    const std::string which = "icon image " + std::to_string(index + 1);
    unsigned char info[kInfoBytes];
    if (!ReadAt(offset, info, sizeof info)) return Refuse(which + " starts past the end of the file");
    if (std::string_view(reinterpret_cast<char*>(info + 1), 3) == "PNG")
      return Refuse(which + " is compressed as PNG, which is not read in icons");
    // The reader reads the sides as signed, and the height counts the mask's
    // rows as well as the colours': it keeps half of it, rounded down.
    const std::uint32_t width = Little32(info + 4);
    const std::uint32_t fullHeight = Little32(info + 8);
    ImageHeader header;
    header.width = width;
    header.height = fullHeight / 2;
    // A fullHeight of 33 gives a height of 16, while 1 gives 0, which is refused.
    if (header.width == 0 || header.height == 0 || fullHeight > 0x7fffffff)
      return Refuse(which + " has a side of 0");
    if (header.width > mMaxSide || header.height > mMaxSide)
      return Refuse(which + " is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                    " pixels, beyond the largest side, " + std::to_string(mMaxSide));
    const std::uint32_t bits = Little16(info + 14);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
      return Refuse(which + " has " + std::to_string(bits) + " bits a pixel, which are not read");
    std::uint64_t tableBytes = 0;
    if (bits == 8) {
      tableBytes = 256 * 4;  // read whole, whatever the header says
    } else if (bits < 8) {
      const std::uint32_t colours = Little32(info + 32);
      if (colours != 0 && colours != (1u << bits))
        return Refuse(which + " has a table of " + std::to_string(colours) + " colours for " +
                      std::to_string(bits) + " bits a pixel");
      // A colour count of 0 means a full table, so a 4-bit image always reads 16 entries of 4
      // bytes.
      tableBytes = (1u << bits) * 4;
    }
    const std::uint64_t colourBytes = RowBytes(width, bits) * header.height;
    const std::uint64_t maskBytes = RowBytes(width, 1) * header.height;
    // Counted at 4 bytes a pixel whatever the file's depth. A 32 x 32 image at 32 bits holds 4096
    // + 128 + 4096 = 8320 bytes, with no table.
    const std::uint64_t pixelBytes = std::uint64_t{width} * header.height * 4;
    if (!Holds(tableBytes + colourBytes + maskBytes + pixelBytes))
      return Refuse("its icon images take more than the memory budget of " +
                    std::to_string(ImageHeader::kMemoryBudget) + " bytes");
    // pixelBytes is left out here, because those bytes are not in the file.
    const std::uint64_t end = offset + kInfoBytes + tableBytes + colourBytes + maskBytes;
    if (end > mSize) return Refuse(which + " runs past the end of the file");
    return header;
  }

  std::ifstream mFile;
  std::uint64_t mSize = 0;
  std::uint32_t mMaxSide;
  std::string& mProblem;
  std::uint64_t mHeld = 0;
};

}  // namespace

std::optional<ImageHeader> IconHeader::Read(const std::string& path, std::uint32_t maxSide, std::string& problem) {
  return IconReading(path, maxSide, problem).Read();
}

}  // namespace vlm
