#pragma once
// A binary file opened for reading as raw bytes; closed when the reader goes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tvk {

class FileReader {
 public:
  // A file that cannot be opened is logged at level 4 and leaves the
  // reader without a file: every read then fails.
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool IsOpen() const { return mFile != nullptr; }
  // Reads exactly the size in bytes; false, leaving the target as it was
  // where the file ends early, when the file holds fewer.
  bool Read(void* target, size_t size);
  // The bytes between the read position and the end of the file.
  size_t BytesLeft() const;
  // Whether the rest of the file can hold count records of at least
  // bytesEach bytes: every count read from a file passes here before it
  // sizes an allocation or a loop.
  bool Holds(std::uint64_t count, size_t bytesEach) const;

  std::FILE* mFile = nullptr;
};

}  // namespace tvk
