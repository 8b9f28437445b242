/*
 * Loads a whole dump file into memory and decodes little-endian fields at fixed byte offsets, so
 * tests can check what the writer produced without using its structures. The header gives a stream
 * count and the offset of a directory of 12-byte entries (type, size, offset). FindStream scans
 * that directory, and the Read methods start from the location it returns to decode the exception,
 * thread and module records. Every integer read goes through Read, which gives zero rather than
 * reading past the end, so a short file yields zeros, empty lists or nullopt.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"

// Reads back the parts of a minidump the tests check, by the byte offsets
// of the published format (independently of the writer's own structures).
class MinidumpReader {
 public:
  // A size and an offset from the start of the file, as stored in the directory and in records
  // that point at other data.
  struct Location {
    uint32_t size = 0;
    uint32_t rva = 0;
  };
  struct Exception {
    uint32_t threadId, code, flags;
    uint64_t address;
    Location context;
  };
  struct Thread {
    uint32_t threadId;
    uint64_t stackStart;
    Location stack;
    Location context;
  };
  struct Module {
    uint64_t base;
    uint32_t size;
    std::string name;
    std::vector<uint8_t> identity;  // the module's identity record
  };

  // Stream type numbers that FindStream looks up in the directory.
  static constexpr uint32_t kThreadList = 3, kModuleList = 4, kMemoryList = 5, kException = 6, kSystemInfo = 7;

  // Keeps its own copy of the file's bytes; every later offset indexes into this copy.
  explicit MinidumpReader(const std::string& path) {
    const std::string text = TempFolder::ReadFile(path);
    mBytes.assign(text.begin(), text.end());
  }

  size_t Size() const { return mBytes.size(); }
  // Needs the full 32-byte header, the expected first word, the expected low 16 bits of the
  // version word, and a directory (count × 12 bytes from the offset in word 12) that ends within
  // the file; the sum is taken in 64 bits so a large count cannot wrap.
  bool HasValidHeader() const {
    return mBytes.size() >= 32 && U32(0) == 0x504d444d && (U32(4) & 0xffff) == 0xa793 &&
           U32(12) + StreamCount() * 12ull <= mBytes.size();
  }
  uint32_t StreamCount() const { return U32(8); }
  uint32_t TimeStamp() const { return U32(20); }

  // Returns the first entry of the type, so later entries with the same type are never seen; entry
  // i sits at directory + i × 12, e.g. the third entry of a directory at 32 starts at 56, with its
  // size at 60 and its offset at 64.
  std::optional<Location> FindStream(uint32_t type) const {
    const uint32_t directory = U32(12);
    for (uint32_t i = 0; i < StreamCount(); ++i) {
      const uint32_t entry = directory + i * 12;
      if (U32(entry) == type) return Location{U32(entry + 4), U32(entry + 8)};
    }
    return std::nullopt;
  }
  // Every stream lies inside the file.
  bool StreamsInsideFile() const {
    // Relies on HasValidHeader for the directory itself: entries past the end read as zeros, which
    // pass here as empty streams at offset 0.
    const uint32_t directory = U32(12);
    for (uint32_t i = 0; i < StreamCount(); ++i)
      if (!Inside({U32(directory + i * 12 + 4), U32(directory + i * 12 + 8)})) return false;
    return true;
  }

  std::optional<Exception> ReadException() const {
    const auto stream = FindStream(kException);
    // A stream shorter than 168 bytes gives nothing; otherwise the thread id is at 0, code at 8,
    // flags at 12, the address at 24 and the context location at 160.
    if (!stream || stream->size < 168) return std::nullopt;
    const uint32_t at = stream->rva;
    return Exception{U32(at), U32(at + 8), U32(at + 12), U64(at + 24), {U32(at + 160), U32(at + 164)}};
  }
  std::vector<Thread> ReadThreads() const {
    std::vector<Thread> threads;
    const auto stream = FindStream(kThreadList);
    if (!stream) return threads;
    // A 4-byte count comes first, then one 48-byte record per thread: id at 0, stack start at 24,
    // stack location at 32, context location at 40.
    for (uint32_t i = 0; i < U32(stream->rva); ++i) {
      const uint32_t at = stream->rva + 4 + i * 48;
      threads.push_back({U32(at), U64(at + 24), {U32(at + 32), U32(at + 36)}, {U32(at + 40), U32(at + 44)}});
    }
    return threads;
  }
  std::vector<Module> ReadModules() const {
    std::vector<Module> modules;
    const auto stream = FindStream(kModuleList);
    if (!stream) return modules;
    // Records are 108 bytes after the 4-byte count: base at 0, size at 8, offset of the name at 20
    // and the identity location at 76.
    for (uint32_t i = 0; i < U32(stream->rva); ++i) {
      const uint32_t at = stream->rva + 4 + i * 108;
      const Location identity{U32(at + 76), U32(at + 80)};
      std::vector<uint8_t> bytes;
      // Identity bytes are copied only when their location lies inside the file; otherwise the
      // module keeps an empty identity.
      if (Inside(identity)) bytes.assign(Data(identity.rva), Data(identity.rva) + identity.size);
      modules.push_back({U64(at), U32(at + 8), ReadString(U32(at + 20)), bytes});
    }
    return modules;
  }
  // The ASCII text of a length-prefixed UTF-16 string.
  std::string ReadString(uint32_t rva) const {
    // The first word is the length in bytes, so a 5-character name stores 10 and units are read at
    // rva+4, +6 … +12; units of 0x80 or more become '?', and the loop stops early at the end of
    // the file.
    std::string text;
    const uint32_t bytes = U32(rva);
    for (uint32_t i = 0; i + 1 < bytes && rva + 4 + i + 1 < mBytes.size(); i += 2) {
      const uint16_t unit = static_cast<uint16_t>(U16(rva + 4 + i));
      text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
  }
  // Context fields of an x86-64 thread.
  uint64_t ContextRsp(const Location& context) const { return U64(context.rva + 0x98); }
  uint64_t ContextRip(const Location& context) const { return U64(context.rva + 0xf8); }
  uint32_t ContextFlags(const Location& context) const { return U32(context.rva + 0x30); }

  // Widens to 64 bits before adding, so an offset near 4 GiB plus a size cannot wrap round and
  // pass.
  bool Inside(const Location& location) const { return uint64_t{location.rva} + location.size <= mBytes.size(); }
  // Has no bounds check of its own; callers confirm the location with Inside before reading
  // through it.
  const uint8_t* Data(uint32_t rva) const { return mBytes.data() + rva; }

  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(Read(at, 2)); }
  uint32_t U32(uint64_t at) const { return static_cast<uint32_t>(Read(at, 4)); }
  uint64_t U64(uint64_t at) const { return Read(at, 8); }

 private:
  // Bytes 01 02 03 04 at the offset give 0x04030201 for a 4-byte read; any read that would pass
  // the end returns 0.
  uint64_t Read(uint64_t at, size_t size) const {
    if (at + size > mBytes.size()) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value |= uint64_t{mBytes[at + i]} << (8 * i);
    return value;
  }

  std::vector<uint8_t> mBytes;
};
