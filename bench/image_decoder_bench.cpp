// Images decoded in the decoder process against the image library in the
// game's process, as textures are loaded.
//
// Large images: photo-like textures (smooth gradients, blotches of several
// scales and grain, as a photo compresses) of 1024 x 1024 and 2048 x 2048,
// written by the image library itself in every format the game reads
// textures in: TGA, PNG and BMP with and without alpha, JPEG, and DDS as
// DXT1 and DXT5. Each is loaded the same number of times each way, the two
// ways taking turns, so a busy machine slows both alike:
//   decoder     ImageDecoder::Decode, lower-left origin, largest side 16384:
//               a request, the decode in the other process, the answer and
//               the shared pixels mapped here;
//   in-process  ImageLibrary::LoadConverted in a fresh image of the library,
//               as the texture loader did it: the header check, the load and
//               the conversion to 8-bit RGB or RGBA, then the image deleted.
// Both ways copy the pixels into one buffer the caller owns, read as
// glTexImage2D reads them, so that pages of the shared memory the game
// would touch are counted; the buffer is reused, so its own first touches
// are not. The figure per image is the median wall-clock time of each way,
// and their ratio.
//
// Fixed cost: every file below the game's textures folder (TGAs of 16 x 16
// to 200 x 64 pixels, one to four kilobytes) loaded the same two ways; the
// figure is the median over those files of how much longer the decoder
// takes an image.
//
//   build-rel/bin/bench_image_decoder [repetitions]
//
// The repetitions (default 15, or BENCH_IMAGE_REPETITIONS) are those of each
// large image; the small textures get ten times as many. The imagedecoder
// program must stand beside the bench, as it does in a build tree's bin.
#include <IL/il.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/Core/Crash/TempFolder.h"  // a folder of its own under /tmp, removed at the end
#include "ImageLibrary.h"
#include "vlm/util/ImageDecoder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kLargestSide = 16384;
constexpr int kDefaultRepetitions = 15;
constexpr int kSmallRepetitionFactor = 10;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int Repetitions(int argc, char** argv) {
  const char* setting = argc > 1 ? argv[1] : std::getenv("BENCH_IMAGE_REPETITIONS");
  return setting ? std::max(1, std::atoi(setting)) : kDefaultRepetitions;
}

// A small xorshift generator: the same textures on every run.
class Random {
 public:
  explicit Random(std::uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    mState ^= mState << 13;
    mState ^= mState >> 7;
    mState ^= mState << 17;
    return static_cast<std::uint32_t>(mState >> 32);
  }
  float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }

 private:
  std::uint64_t mState;
};

// Smooth noise of one scale: random values on a grid of `cells` x `cells`,
// blended between grid points with a smooth step.
class ValueNoise {
 public:
  ValueNoise(std::uint32_t cells, Random& random) : mCells(cells), mValues((cells + 1) * (cells + 1)) {
    for (float& value : mValues) value = random.Unit();
  }
  float At(float u, float v) const {
    const float x = u * static_cast<float>(mCells);
    const float y = v * static_cast<float>(mCells);
    const std::uint32_t x0 = std::min(static_cast<std::uint32_t>(x), mCells - 1);
    const std::uint32_t y0 = std::min(static_cast<std::uint32_t>(y), mCells - 1);
    const float fx = Smooth(x - static_cast<float>(x0));
    const float fy = Smooth(y - static_cast<float>(y0));
    const float top = Lerp(Value(x0, y0), Value(x0 + 1, y0), fx);
    const float bottom = Lerp(Value(x0, y0 + 1), Value(x0 + 1, y0 + 1), fx);
    return Lerp(top, bottom, fy);
  }

 private:
  static float Smooth(float t) { return t * t * (3 - 2 * t); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
  float Value(std::uint32_t x, std::uint32_t y) const { return mValues[y * (mCells + 1) + x]; }

  std::uint32_t mCells;
  std::vector<float> mValues;
};

// One channel of a photo-like texture in [0, 1]: a gradient across the
// image, blotches and detail of five scales down to a few pixels, and a
// grain of a dozen levels per pixel (the PNGs come to about half the raw
// size, the JPEGs to about 1.4 bits a pixel).
class Channel {
 public:
  explicit Channel(std::uint64_t seed) : mRandom(seed), mGradientAngle(mRandom.Unit() * 6.2831853f) {
    for (std::uint32_t cells : {4u, 16u, 64u, 256u, 512u}) mOctaves.emplace_back(cells, mRandom);
  }
  float At(float u, float v) {
    const float gradient =
        0.5f + 0.35f * ((u - 0.5f) * std::cos(mGradientAngle) + (v - 0.5f) * std::sin(mGradientAngle));
    float blotches = 0;
    float weight = 0.3f;
    for (const ValueNoise& octave : mOctaves) {
      blotches += weight * (octave.At(u, v) - 0.5f);
      weight *= 0.6f;
    }
    const float grain = (mRandom.Unit() - 0.5f) * (12.0f / 255.0f);
    return std::clamp(gradient + blotches + grain, 0.0f, 1.0f);
  }

 private:
  Random mRandom;
  float mGradientAngle;
  std::vector<ValueNoise> mOctaves;
};

// Rows of a side x side texture, 3 or 4 bytes a pixel; the alpha channel
// is as smooth as a mask, with fully opaque and translucent parts.
std::vector<std::uint8_t> PhotoLikePixels(std::uint32_t side, std::uint32_t channels) {
  std::vector<Channel> sources;
  for (std::uint32_t c = 0; c < channels; ++c) sources.emplace_back(side * 7 + c);
  std::vector<std::uint8_t> pixels(static_cast<size_t>(side) * side * channels);
  for (std::uint32_t y = 0; y < side; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(side);
    for (std::uint32_t x = 0; x < side; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(side);
      std::uint8_t* pixel = &pixels[(static_cast<size_t>(y) * side + x) * channels];
      for (std::uint32_t c = 0; c < channels; ++c) {
        float value = sources[c].At(u, v);
        if (c == 3) value = std::clamp(value * 2.0f - 0.3f, 0.0f, 1.0f);
        pixel[c] = static_cast<std::uint8_t>(std::lround(value * 255.0f));
      }
    }
  }
  return pixels;
}

struct Form {
  const char* name;
  const char* extension;
  std::uint32_t channels;  // 3 or 4
  ILenum ddsFormat;        // for DDS only
};

const Form kForms[] = {
    {"TGA RGB", "tga", 3, 0},  {"TGA RGBA", "tga", 4, 0},       {"PNG RGB", "png", 3, 0},
    {"PNG RGBA", "png", 4, 0}, {"BMP RGB", "bmp", 3, 0},        {"BMP RGBA", "bmp", 4, 0},
    {"JPEG RGB", "jpg", 3, 0}, {"DDS DXT1", "dds", 3, IL_DXT1}, {"DDS DXT5", "dds", 4, IL_DXT5},
};

// The pixels saved by the image library in the form; false when it cannot.
bool WriteImage(const std::string& path, const Form& form, std::uint32_t side,
                const std::vector<std::uint8_t>& pixels) {
  vlm::ImageLibrary::ScopedImage image;
  ilTexImage(side, side, 1, static_cast<ILubyte>(form.channels), form.channels == 4 ? IL_RGBA : IL_RGB,
             IL_UNSIGNED_BYTE, const_cast<std::uint8_t*>(pixels.data()));
  ilEnable(IL_FILE_OVERWRITE);
  ilSetInteger(IL_JPG_QUALITY, 90);
  if (form.ddsFormat != 0) ilSetInteger(IL_DXTC_FORMAT, form.ddsFormat);
  return ilSaveImage(path.c_str()) == IL_TRUE;
}

// What one load gave, to check that both ways give the same image.
struct Loaded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytesPerPixel = 0;
  bool translucent = false;
  bool operator==(const Loaded&) const = default;
};

// The caller's copy of the pixels, as glTexImage2D would read them.
class PixelSink {
 public:
  void Take(const unsigned char* pixels, size_t bytes) {
    if (mBytes.size() < bytes) mBytes.resize(bytes);
    std::memcpy(mBytes.data(), pixels, bytes);
    mFilled = bytes;
  }
  bool Same(const PixelSink& other) const {
    return mFilled == other.mFilled && std::memcmp(mBytes.data(), other.mBytes.data(), mFilled) == 0;
  }

 private:
  std::vector<unsigned char> mBytes;
  size_t mFilled = 0;
};

bool LoadThroughDecoder(const std::string& path, PixelSink& sink, Loaded& loaded) {
  vlm::DecodedImage image;
  std::string reason;
  if (!vlm::ImageDecoder::Decode(path, kLargestSide, vlm::ImageOrigin::LowerLeft, image, reason)) {
    std::fprintf(stderr, "decoder: %s: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  sink.Take(image.Pixels(), image.ByteCount());
  loaded = {image.Width(), image.Height(), image.BytesPerPixel(), image.Translucent()};
  return true;
}

bool LoadInProcess(const std::string& path, PixelSink& sink, Loaded& loaded) {
  vlm::ImageLibrary::ScopedImage bound;
  vlm::ImageLibrary::Converted image;
  std::string reason;
  const bool converted = vlm::ImageLibrary::LoadConverted(path, kLargestSide, image, reason);
  if (converted) {
    sink.Take(image.pixels, static_cast<size_t>(image.width) * image.height * image.bytesPerPixel);
    loaded = {image.width, image.height, image.bytesPerPixel, image.translucent};
  } else {
    std::fprintf(stderr, "in-process: %s: %s\n", path.c_str(), reason.c_str());
  }
  return converted;
}

struct Timing {
  double decoder = 0;    // median ms
  double inProcess = 0;  // median ms
  Loaded image;
  bool valid = false;
  double Ratio() const { return decoder / inProcess; }
};

// Loads the file once each way to warm up and compare the two images, then
// `repetitions` times each way, taking turns.
Timing TimeBothWays(const std::string& path, int repetitions, PixelSink& decoderSink, PixelSink& inProcessSink) {
  Timing timing;
  Loaded fromDecoder;
  Loaded inProcess;
  if (!LoadThroughDecoder(path, decoderSink, fromDecoder) || !LoadInProcess(path, inProcessSink, inProcess)) {
    return timing;
  }
  if (!(fromDecoder == inProcess) || !decoderSink.Same(inProcessSink)) {
    std::fprintf(stderr, "%s: the decoder's image differs from the one loaded here\n", path.c_str());
    return timing;
  }
  std::vector<double> decoderTimes;
  std::vector<double> inProcessTimes;
  for (int i = 0; i < repetitions; ++i) {
    Clock::time_point start = Clock::now();
    if (!LoadThroughDecoder(path, decoderSink, fromDecoder)) return timing;
    decoderTimes.push_back(Milliseconds(Clock::now() - start));
    start = Clock::now();
    if (!LoadInProcess(path, inProcessSink, inProcess)) return timing;
    inProcessTimes.push_back(Milliseconds(Clock::now() - start));
  }
  timing.image = inProcess;
  timing.decoder = Median(decoderTimes);
  timing.inProcess = Median(inProcessTimes);
  timing.valid = true;
  return timing;
}

struct LargeImage {
  std::string label;
  std::string path;
};

std::vector<LargeImage> WriteLargeImages(const std::string& folder) {
  std::vector<LargeImage> images;
  for (const std::uint32_t side : {1024u, 2048u}) {
    const std::vector<std::uint8_t> rgb = PhotoLikePixels(side, 3);
    const std::vector<std::uint8_t> rgba = PhotoLikePixels(side, 4);
    for (const Form& form : kForms) {
      const std::string label = std::string(form.name) + " " + std::to_string(side);
      std::string file = label;
      std::replace(file.begin(), file.end(), ' ', '_');
      const std::string path = folder + "/" + file + "." + form.extension;
      if (WriteImage(path, form, side, form.channels == 4 ? rgba : rgb)) {
        images.push_back({label, path});
      } else {
        std::fprintf(stderr, "the image library could not write %s\n", path.c_str());
      }
    }
  }
  return images;
}

// Returns the ratios of the images that loaded both ways.
std::vector<double> BenchLargeImages(const std::vector<LargeImage>& images, int repetitions) {
  std::printf("Large images: median ms of %d loads each way\n", repetitions);
  std::printf("%-16s %9s %10s %11s %7s\n", "image", "file KiB", "decoder", "in-process", "ratio");
  PixelSink decoderSink;
  PixelSink inProcessSink;
  std::vector<double> ratios;
  for (const LargeImage& image : images) {
    const Timing timing = TimeBothWays(image.path, repetitions, decoderSink, inProcessSink);
    const double kib = static_cast<double>(std::filesystem::file_size(image.path)) / 1024.0;
    if (!timing.valid) {
      std::printf("%-16s %9.0f %10s %11s %7s\n", image.label.c_str(), kib, "-", "-", "failed");
      continue;
    }
    std::printf("%-16s %9.0f %10.2f %11.2f %7.3f\n", image.label.c_str(), kib, timing.decoder, timing.inProcess,
                timing.Ratio());
    std::fflush(stdout);
    ratios.push_back(timing.Ratio());
  }
  return ratios;
}

std::vector<std::string> SmallTextures() {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TVK_GAME_DIR "/textures")) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Returns the median over the files of the decoder's extra time per image.
double BenchFixedCost(int repetitions) {
  const std::string root = TVK_GAME_DIR "/textures/";
  std::printf("\nFixed cost: the game's textures, median ms of %d loads each way\n", repetitions);
  std::printf("%-32s %6s %9s %10s %11s %9s\n", "texture", "bytes", "sides", "decoder", "in-process", "extra");
  PixelSink decoderSink;
  PixelSink inProcessSink;
  std::vector<double> extras;
  for (const std::string& path : SmallTextures()) {
    const Timing timing = TimeBothWays(path, repetitions, decoderSink, inProcessSink);
    const std::string name = path.substr(root.size());
    if (!timing.valid) {
      std::printf("%-32s failed\n", name.c_str());
      continue;
    }
    const std::string sides = std::to_string(timing.image.width) + "x" + std::to_string(timing.image.height);
    std::printf("%-32s %6ju %9s %10.3f %11.3f %9.3f\n", name.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)), sides.c_str(), timing.decoder,
                timing.inProcess, timing.decoder - timing.inProcess);
    extras.push_back(timing.decoder - timing.inProcess);
  }
  return extras.empty() ? NAN : Median(extras);
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = Repetitions(argc, argv);
  // The image library in this process, set up for textures as the decoder sets it up.
  vlm::ImageLibrary::Start();
  if (!vlm::ImageDecoder::Start()) {
    std::fprintf(stderr, "bench_image_decoder: the %s program did not start\n", vlm::ImageDecoder::sProgramName);
    return 1;
  }
  const TempFolder folder;
  if (folder.Path().empty()) {
    std::fprintf(stderr, "bench_image_decoder: no temporary folder\n");
    return 1;
  }
  const std::vector<LargeImage> images = WriteLargeImages(folder.Path());
  const std::vector<double> ratios = BenchLargeImages(images, repetitions);
  const double fixedCost = BenchFixedCost(repetitions * kSmallRepetitionFactor);
  // One start is expected: a second would put a process start in some image's time.
  const unsigned decoderStarts = vlm::ImageDecoder::StartCount();
  vlm::ImageDecoder::Stop();

  std::printf("\nSummary\n");
  if (!ratios.empty()) {
    std::printf("large images, decoder / in-process: worst %.3f, median %.3f over %zu images\n",
                *std::max_element(ratios.begin(), ratios.end()), Median(ratios), ratios.size());
  }
  std::printf("fixed cost per image (decoder minus in-process, median over the game's textures): %.3f ms\n", fixedCost);
  std::printf("decoder processes started: %u\n", decoderStarts);
  const bool allLoaded = ratios.size() == images.size() && images.size() == std::size(kForms) * 2;
  return allLoaded && !std::isnan(fixedCost) ? 0 : 1;
}
