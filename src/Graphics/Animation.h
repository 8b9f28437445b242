#pragma once
// One skeletal animation clip read from an ".anim" file: a track of timed
// keys per bone (track i animates bone i), the clip's duration and the box
// of the animated mesh. Never changed after loading, so any number of
// controllers sample one clip at a time; each keeps its own key indices.
//
// The file, little-endian, all values 32-bit: duration (f32), track count
// (u32), per track a key count (u32) and its keys of eight floats (time,
// position x, y, z, rotation w, x, y, z), then the box's min corner and its
// max corner (three floats each).
#include <string>
#include <vector>

#include "Math/BoundingBox.h"
#include "Math/Quaternion.h"
#include "mrl/Vector3.h"

namespace tvk {

class FileReader;

class Animation {
 public:
  struct Key {
    float time = 0.0f;
    mrl::Vector3f position{0, 0, 0};
    Quaternion rotation{0, 0, 0, 0};
  };
  using Track = std::vector<Key>;

  // Reads the file; what a short file lacks stays 0, and a file that cannot
  // be opened gives an empty clip.
  Animation(const char* resourceId, const char* path);

  // The pose of the track at the time, written to position (x, y, z) and
  // rotation (w, x, y, z), searching from the key index the caller carries
  // from call to call; returns the index to start from next time. Forward,
  // before the first key or from the last on it gives key 0 and index 0;
  // backward, at the end of the track it gives the last key. A track index
  // beyond the clip, or a track without keys, leaves the outputs untouched
  // and returns 0.
  unsigned Sample(unsigned trackIndex, unsigned startKey, float time, float* position, float* rotation, bool slerp,
                  bool backward) const;

  std::string mName;
  float mDuration = 0.0f;
  std::vector<Track> mTracks;
  BoundingBox mBox{{0, 0, 0}, {0, 0, 0}};

 private:
  void Read(FileReader& file, const char* path);
  static unsigned SampleForward(const Track& keys, unsigned start, float time, float* position, float* rotation,
                                bool slerp);
  static unsigned SampleBackward(const Track& keys, unsigned start, float time, float* position, float* rotation,
                                 bool slerp);
};

}  // namespace tvk
