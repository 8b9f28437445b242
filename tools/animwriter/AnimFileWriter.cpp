/*
 * Serialises a clip by copying each value's in-memory bytes in native byte order: first the
 * duration and the track count, then per track its key count and each key's time, position and
 * rotation, and finally the two box corners. Write builds these bytes and passes them to the file
 * system's atomic write. AxisAngle makes rotation values for keys.
 */
#include "AnimFileWriter.h"

#include <cmath>
#include <string_view>

#include "mrl/FileSystem.h"

namespace tvk::tools {

namespace {

// Appends the value's raw object bytes; meant for plain values such as float and uint32_t.
template <class T>
void Put(std::vector<uint8_t>& bytes, const T& value) {
  const auto* first = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), first, first + sizeof value);
}

// Writes the elements back to back with no count, so a reader must know N.
template <class T, size_t N>
void Put(std::vector<uint8_t>& bytes, const std::array<T, N>& values) {
  for (const T& value : values) Put(bytes, value);
}

}  // namespace

std::vector<uint8_t> AnimFileWriter::Bytes() const {
  std::vector<uint8_t> bytes;
  Put(bytes, mDuration);
  Put(bytes, static_cast<uint32_t>(mTracks.size()));
  for (const Track& track : mTracks) {
    Put(bytes, static_cast<uint32_t>(track.size()));
    for (const Key& key : track) {
      Put(bytes, key.time);
      Put(bytes, key.position);
      Put(bytes, key.rotation);
    }
  }
  Put(bytes, mBoxMin);
  Put(bytes, mBoxMax);
  return bytes;
}

bool AnimFileWriter::Write(const std::string& path) const {
  const std::vector<uint8_t> bytes = Bytes();
  return mrl::FileSystem::Instance().WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::array<float, 4> AnimFileWriter::AxisAngle(const std::array<float, 3>& axis, float angle) {
  const float half = angle * 0.5f;
  const float s = std::sin(half);
  // Half-angle form: w is cos(angle/2) and xyz is axis times sin(angle/2), so angle 0 gives (1, 0,
  // 0, 0).
  return {std::cos(half), axis[0] * s, axis[1] * s, axis[2] * s};
}

}  // namespace tvk::tools
