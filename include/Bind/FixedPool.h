// A fixed pool of N slots for values that scripts own, usable as the storage
// of a bound class (Class<T>::Storage<FixedPool<T, N>>()).
//
// One block, obtained on the first allocation and kept until the process
// ends, holds a bitmap of N bits (N / 32 words, a set bit marks a slot in use;
// slot i is bit 31 - i % 32 of word i / 32) followed by the N slots. The
// lowest free slot is taken first; a full pool refuses, and the binding layer
// turns that into a script error.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>

namespace bind {

template <class T, std::size_t N = 1024>
class FixedPool {
  static_assert(N > 0 && N % 32 == 0, "the pool size is a multiple of 32");

 public:
  static constexpr std::size_t kWords = N / 32;

  static void* Allocate() {
    Block& block = GetBlock();
    for (std::size_t word = 0; word < kWords; ++word) {
      const std::uint32_t bits = block.bits[word];
      if (bits == 0xFFFFFFFFu) {
        continue;
      }
      const int offset = std::countl_one(bits);
      block.bits[word] = bits | (0x80000000u >> offset);
      return block.slots[word * 32 + static_cast<std::size_t>(offset)].bytes;
    }
    return nullptr;
  }

  static void Deallocate(void* memory) {
    const std::size_t slot = SlotOf(memory);
    if (slot < N) {
      GetBlock().bits[slot / 32] &= ~(0x80000000u >> (slot % 32));
    }
  }

  // The slot index of a value of this pool; N for an address outside it.
  static std::size_t SlotOf(const void* memory) {
    const Block& block = GetBlock();
    const auto* bytes = static_cast<const unsigned char*>(memory);
    const auto* first = block.slots[0].bytes;
    if (bytes < first || bytes >= first + N * sizeof(Slot)) {
      return N;
    }
    return static_cast<std::size_t>(bytes - first) / sizeof(Slot);
  }

  static bool IsInUse(std::size_t slot) {
    return slot < N && (GetBlock().bits[slot / 32] & (0x80000000u >> (slot % 32))) != 0;
  }

  static std::size_t CountInUse() {
    std::size_t count = 0;
    for (std::size_t word = 0; word < kWords; ++word) {
      count += static_cast<std::size_t>(std::popcount(GetBlock().bits[word]));
    }
    return count;
  }

 private:
  struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  struct Block {
    std::uint32_t bits[kWords];
    Slot slots[N];
  };

  // Never freed: instances may still be released while statics are torn
  // down at exit, and the memory goes back with the process.
  static Block& GetBlock() {
    static Block* block = [] {
      auto* created = static_cast<Block*>(::operator new(sizeof(Block), std::align_val_t(alignof(Block))));
      for (std::size_t word = 0; word < kWords; ++word) {
        created->bits[word] = 0;
      }
      return created;
    }();
    return *block;
  }
};

}  // namespace bind
