/*
 * Reads raw bytes from a C stdio file opened in binary mode. Read copies all the requested bytes
 * or none, and BytesLeft measures the rest of the file by seeking to its end and back. Holds
 * checks record counts against that remaining size.
 */
#include "Graphics/FileReader.h"

#include <cstring>
#include <vector>

#include "mrl/CountFits.h"
#include "mrl/LogManager.h"

namespace tvk {

FileReader::FileReader(const std::string& path) : mFile(std::fopen(path.c_str(), "rb")) {
  if (!mFile) MRL_LOG(mrl::LOG_WARNING) << "Could not open: " << path << " for reading.";
}

FileReader::~FileReader() {
  if (mFile) std::fclose(mFile);
}

bool FileReader::Read(void* target, size_t size) {
  if (!mFile) return false;
  // Read into a scratch buffer so that a short read changes nothing.
  constexpr size_t kSmall = 64;
  unsigned char small[kSmall];
  // Only reads over 64 bytes allocate; a read of 100 bytes gets a 100-byte vector, and a read of
  // 10 uses the stack array.
  std::vector<unsigned char> large(size > kSmall ? size : 0);
  unsigned char* bytes = size > kSmall ? large.data() : small;
  if (std::fread(bytes, 1, size, mFile) != size) return false;
  std::memcpy(target, bytes, size);
  return true;
}

size_t FileReader::BytesLeft() const {
  if (!mFile) return 0;
  const long position = std::ftell(mFile);
  // A failed ftell or seek reports 0 bytes left.
  if (position < 0 || std::fseek(mFile, 0, SEEK_END) != 0) return 0;
  const long end = std::ftell(mFile);
  // Restores the read position, so measuring does not move the next Read.
  std::fseek(mFile, position, SEEK_SET);
  return end > position ? static_cast<size_t>(end - position) : 0;
}

bool FileReader::Holds(std::uint64_t count, size_t bytesEach) const {
  return mrl::CountFits(count, bytesEach, BytesLeft());
}

}  // namespace tvk
