#include "vlm/util/ImageLibrary.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "vlm/util/ImageHeader.h"

namespace vlm {

namespace {

std::atomic<std::uint64_t> sHeld{0};
std::atomic<std::uint64_t> sPeak{0};
std::atomic<std::uint64_t> sBudget{ImageHeader::kMemoryBudget};

// Each block starts with its size, so a release knows what it gives back;
// the prefix keeps the library's data as aligned as malloc's own.
constexpr size_t kPrefix = alignof(std::max_align_t);

void NotePeak(std::uint64_t held) {
  std::uint64_t peak = sPeak.load(std::memory_order_relaxed);
  while (held > peak && !sPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
}

void* ILAPIENTRY BudgetedAlloc(const ILsizei size) {
  const std::uint64_t budget = sBudget.load(std::memory_order_relaxed);
  std::uint64_t held = sHeld.load(std::memory_order_relaxed);
  do {
    if (size > budget - std::min(held, budget)) return nullptr;
  } while (!sHeld.compare_exchange_weak(held, held + size, std::memory_order_relaxed));
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + size));
  if (!block) {
    sHeld.fetch_sub(size, std::memory_order_relaxed);
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  NotePeak(held + size);
  return block + kPrefix;
}

void ILAPIENTRY BudgetedFree(const void* data) {
  if (!data) return;
  auto* block = const_cast<unsigned char*>(static_cast<const unsigned char*>(data)) - kPrefix;
  ILsizei size = 0;
  std::memcpy(&size, block, sizeof size);
  sHeld.fetch_sub(size, std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void ImageLibrary::Start() {
  // The library frees what it allocated with the functions set now, so they
  // are set once, before its first allocation, and kept across shutdowns.
  static const bool installed = [] {
    ilSetMemory(&BudgetedAlloc, &BudgetedFree);
    return true;
  }();
  (void)installed;
  ilInit();
  iluInit();
}

bool ImageLibrary::Load(const std::string& path, std::uint32_t maxSide, std::string& reason) {
  if (!ImageHeader::Read(path, maxSide, reason)) return false;
  TakeError();  // a failure left by an earlier call is not this file's
  if (ilLoadImage(path.c_str()) == IL_TRUE) return true;
  reason = TakeError();
  return false;
}

void ImageLibrary::DeleteImage(unsigned int image) {
  ilBindImage(image);
  // Closing a face closes the faces after it, and forgets the closed face's
  // mipmaps on the way: each face is made a single pixel (which frees its
  // levels and the faces after it), from the last face back to the image.
  for (ILint face = ilGetInteger(IL_NUM_FACES); face >= 0; --face) {
    ilBindImage(image);
    if (ilActiveFace(static_cast<ILuint>(face))) ilTexImage(1, 1, 1, 1, IL_LUMINANCE, IL_UNSIGNED_BYTE, nullptr);
  }
  ilDeleteImages(1, &image);
}

std::string ImageLibrary::TakeError() {
  const ILenum first = ilGetError();
  for (ILenum next = first; next != IL_NO_ERROR;) next = ilGetError();
  return first != IL_NO_ERROR ? iluErrorString(first) : "the image library gave no reason";
}

std::uint64_t ImageLibrary::Budget() { return sBudget.load(std::memory_order_relaxed); }
void ImageLibrary::SetBudget(std::uint64_t bytes) { sBudget.store(bytes, std::memory_order_relaxed); }

std::uint64_t ImageLibrary::BytesHeld() { return sHeld.load(std::memory_order_relaxed); }
std::uint64_t ImageLibrary::PeakBytesHeld() { return sPeak.load(std::memory_order_relaxed); }
void ImageLibrary::ResetPeak() { sPeak.store(sHeld.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace vlm
