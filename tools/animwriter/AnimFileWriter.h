#pragma once
// Builds the bytes of an ".anim" clip (the layout is described in
// src/Graphics/Animation.h) from plain records, and writes them whole to a
// file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tvk::tools {

class AnimFileWriter {
 public:
  struct Key {
    float time = 0.0f;
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 4> rotation{1, 0, 0, 0};  // w, x, y, z
  };
  using Track = std::vector<Key>;

  float mDuration = 0.0f;
  std::vector<Track> mTracks;
  std::array<float, 3> mBoxMin{0, 0, 0};
  std::array<float, 3> mBoxMax{0, 0, 0};

  std::vector<uint8_t> Bytes() const;
  // Replaces the file whole (a temporary file renamed over it).
  bool Write(const std::string& path) const;

  // The rotation by the angle (radians) about the unit axis, w first.
  static std::array<float, 4> AxisAngle(const std::array<float, 3>& axis, float angle);
};

}  // namespace tvk::tools
