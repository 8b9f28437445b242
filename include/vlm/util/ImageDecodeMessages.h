#pragma once
// The messages between the game (vlm::ImageDecoder) and the image decoder
// program, one to a datagram on a sequenced-packet socket pair.
//
// Request: an ImageDecodeRequest, then `nameBytes` bytes of the file's name
// (its extension tells the format), with two descriptors passed alongside:
// the open file, and the game's pixel buffer, a memory file sealed against
// shrinking that the decoder grows when the image needs more.
// Answer: an ImageDecodeAnswer, then `reasonBytes` bytes of the failure's
// text; a decoded image's width x height x bytesPerPixel bytes of pixels are
// at the start of the pixel buffer. An answer carries the id of the request
// it answers: one with another id is not this request's.
#include <cstdint>

namespace vlm {

struct ImageDecodeRequest {
  static constexpr std::uint32_t kMagic = 0x49444532;  // "IDE2"
  static constexpr std::uint32_t kLongestName = 4096;

  std::uint32_t magic = kMagic;
  std::uint32_t maxSide = 0;
  std::uint64_t budget = 0;
  std::uint8_t origin = 0;  // an ImageOrigin
  std::uint8_t unused[3] = {};
  std::uint32_t nameBytes = 0;
  std::uint32_t id = 0;
  std::uint32_t unusedAfterId = 0;
};

// Sent by the decoder as soon as it has read a request, before its first
// step on it. A decoder that ends without it never saw the request (a
// signal can end it after the kernel took the request off the socket for
// it), so the request can go to a fresh decoder.
struct ImageDecodeReceipt {
  static constexpr std::uint32_t kMagic = 0x49445231;  // "IDR1"

  std::uint32_t magic = kMagic;
  std::uint32_t id = 0;  // the request's
};

// No format the decoder reads has sides beyond this; larger limits are cut
// to it.
constexpr std::uint32_t kLargestImageSide = 65535;
// The most memory the image library may hold at once for one image: the
// largest budget a request can set.
constexpr std::uint64_t kImageMemoryBudget = std::uint64_t{1} << 30;

// The descriptors a request passes, in this order.
enum ImageDecodeDescriptor { kImageFile, kPixelBuffer, kImageDecodeDescriptors };

struct ImageDecodeAnswer {
  static constexpr std::uint32_t kMagic = 0x49444132;  // "IDA2"
  static constexpr std::uint32_t kLongestReason = 1024;

  std::uint32_t magic = kMagic;
  std::uint8_t decoded = 0;
  std::uint8_t translucent = 0;
  std::uint8_t bytesPerPixel = 0;
  // A refusal that came before the image library read anything (the header
  // check's): nothing of it is left in the decoder, which takes the next
  // request.
  std::uint8_t serving = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t reasonBytes = 0;
  std::uint32_t id = 0;  // the request's
};

// Pixel buffers are kept mapped for the next image on both sides, so that
// their pages are neither made and cleared nor mapped again for every image:
// this many, and none larger than a 4096 x 2048 RGBA image.
constexpr unsigned kPixelBuffersKept = 2;
constexpr std::uint64_t kLargestPixelBufferKept = std::uint64_t{32} << 20;

// The descriptor the decoder finds its socket at.
constexpr int kImageDecoderSocket = 3;

}  // namespace vlm
