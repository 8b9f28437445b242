#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vlm {

// Where the first row of decoded pixels lies: textures start at the lower
// left, as OpenGL reads them, cursors at the upper left.
enum class ImageOrigin : std::uint8_t { LowerLeft, UpperLeft };

// An image as the decoder gave it: 8-bit RGB or RGBA rows from its origin,
// in a buffer of memory shared with the decoder, mapped while the object
// lives. A decoder gone wrong can change the bytes, never take them away.
class DecodedImage {
 public:
  DecodedImage() = default;
  ~DecodedImage();
  DecodedImage(DecodedImage&& other) noexcept;
  DecodedImage& operator=(DecodedImage&& other) noexcept;
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;

  std::uint32_t Width() const { return mWidth; }
  std::uint32_t Height() const { return mHeight; }
  // 3 (RGB) or 4 (RGBA, for an image with alpha).
  std::uint32_t BytesPerPixel() const { return mBytesPerPixel; }
  // Whether any alpha byte is below 255.
  bool Translucent() const { return mTranslucent; }
  const unsigned char* Pixels() const { return static_cast<const unsigned char*>(mMapping); }
  std::size_t ByteCount() const { return static_cast<std::size_t>(mWidth) * mHeight * mBytesPerPixel; }

 private:
  friend class ImageDecoder;
  void Release();

  std::uint32_t mWidth = 0;
  std::uint32_t mHeight = 0;
  std::uint32_t mBytesPerPixel = 0;
  bool mTranslucent = false;
  // The pixel buffer and its mapping, given back for the next image on release.
  int mBuffer = -1;
  void* mMapping = nullptr;
  std::size_t mMappedBytes = 0;
};

// Image files are decoded in a process of their own, the program
// "imagedecoder" beside the running executable: the image library's faults
// on a hostile file (a hang, a crash, a leak, a read past its buffers) end
// that process, never the game. The file goes to it as an open descriptor,
// its pixels come back in a buffer of shared memory the game keeps for the
// next image once the decoded image is released. One request at a time: a caller on
// another thread waits its turn. A decoder that crashed, ran past the time
// limit, answered out of turn or failed a load in the image library is
// replaced before the next request, so nothing a failed load left behind
// outlives it; a refusal of the header check keeps it. One that ended while
// idle is replaced by the request that finds it gone, and one that stopped
// serving (it takes no request within a fraction of a second) by the
// request it did not take. Whichever thread starts
// it, the decoder lives as long as the game and ends with it, however the
// game ends.
class ImageDecoder {
 public:
  static const char* const sProgramName;
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

  // Starts a decoder when none runs, so that the first image does not wait
  // for it; false, with a log line, when the program cannot be started.
  static bool Start();
  // Ends the decoder, if one runs; the next Decode starts one again.
  static void Stop();

  // The image of the file at path, converted to 8-bit RGB (RGBA when it has
  // alpha) with rows from origin. The decoder reads the header first
  // (ImageHeader: a format read there, no side beyond maxSide, data as long
  // as the header's size needs, within the memory budget) and refuses what
  // it refuses. False with the reason when the file cannot be opened, the
  // header is refused, the image library fails, or the decoder crashed,
  // answered something else or did not take the request and answer it
  // within the time limit.
  static bool Decode(const std::string& path, std::uint32_t maxSide, ImageOrigin origin, DecodedImage& image,
                     std::string& reason);

  // How long one image may take (kDefaultTimeLimit unless set).
  static void SetTimeLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds TimeLimit();

  // The most memory the image library may hold for one image in the
  // decoder: kImageMemoryBudget unless set. Tests lower it.
  static void SetBudget(std::uint64_t bytes);
  static std::uint64_t Budget();

  // Where the program is looked for: beside the executable unless changed
  // here; an empty folder restores that.
  static void SetProgramFolder(const std::string& folder);

  // The running decoder's process, 0 when none runs; and how many were
  // started in this process so far.
  static pid_t ProcessId();
  static unsigned StartCount();
};

}  // namespace vlm
