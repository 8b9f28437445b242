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

// Each block starts with its size, so a release knows what it gives back;
// the prefix keeps the library's data as aligned as malloc's own.
constexpr size_t kPrefix = alignof(std::max_align_t);

void NotePeak(std::uint64_t held) {
  std::uint64_t peak = sPeak.load(std::memory_order_relaxed);
  while (held > peak && !sPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
}

void* ILAPIENTRY BudgetedAlloc(const ILsizei size) {
  const std::uint64_t budget = ImageHeader::kMemoryBudget;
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

std::uint64_t ImageLibrary::BytesHeld() { return sHeld.load(std::memory_order_relaxed); }
std::uint64_t ImageLibrary::PeakBytesHeld() { return sPeak.load(std::memory_order_relaxed); }
void ImageLibrary::ResetPeak() { sPeak.store(sHeld.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace vlm
