#include "Graphics/Animation.h"

#include "Graphics/FileReader.h"
#include "mrl/LogManager.h"
#include "mrl/Types.h"

namespace tvk {

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kCountBytes = 4;

// A count read from the file, limited to what the bytes left can hold, so
// that a damaged count cannot make us allocate without bound. A count that
// had to be cut marks the file as damaged.
mrl::Uint32 CappedCount(FileReader& file, mrl::Uint32 count, size_t bytesEach, const char* what, const char* path,
                        bool& damaged) {
  if (file.Holds(count, bytesEach)) return count;
  const size_t fits = file.BytesLeft() / bytesEach;
  damaged = true;
  MRL_LOG(mrl::LOG_WARNING) << path << ": the " << what << " count " << count << " is more than the file holds; "
                            << fits << " read.";
  return static_cast<mrl::Uint32>(fits);
}

void ReadKey(FileReader& file, Animation::Key& key) {
  float values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (float& value : values) {
    if (!file.Read(&value, sizeof value)) break;
  }
  key.time = values[0];
  key.position = {values[1], values[2], values[3]};
  key.rotation = {values[4], values[5], values[6], values[7]};
}

void ReadCorner(FileReader& file, mrl::Vector3f& corner) {
  file.Read(&corner.x, sizeof(float)) && file.Read(&corner.y, sizeof(float)) && file.Read(&corner.z, sizeof(float));
}

void Write(const Animation::Key& key, float* position, float* rotation) {
  position[0] = key.position.x;
  position[1] = key.position.y;
  position[2] = key.position.z;
  rotation[0] = key.rotation.w;
  rotation[1] = key.rotation.x;
  rotation[2] = key.rotation.y;
  rotation[3] = key.rotation.z;
}

// Between the earlier key a and the later key b; the factor is not clamped.
// Keys without a span between them (the same time, or out of order) give
// the later key: there is nothing to blend across.
void Interpolate(const Animation::Key& a, const Animation::Key& b, float time, bool slerp, float* position,
                 float* rotation) {
  const double span = static_cast<double>(b.time) - static_cast<double>(a.time);
  if (!(span > 0.0)) {
    Write(b, position, rotation);
    return;
  }
  const float f = static_cast<float>((static_cast<double>(time) - static_cast<double>(a.time)) / span);
  const float g = 1.0f - f;
  position[0] = a.position.x * g + b.position.x * f;
  position[1] = a.position.y * g + b.position.y * f;
  position[2] = a.position.z * g + b.position.z * f;
  const Quaternion blended = slerp ? Quaternion::Slerp(f, a.rotation, b.rotation)
                                   : Quaternion::Nlerp(a.rotation, b.rotation, f);
  rotation[0] = blended.w;
  rotation[1] = blended.x;
  rotation[2] = blended.y;
  rotation[3] = blended.z;
}

}  // namespace

Animation::Animation(const char* resourceId, const char* path) : mName(resourceId ? resourceId : "") {
  FileReader file(path ? path : "");
  if (file.IsOpen()) Read(file, path);
}

void Animation::Read(FileReader& file, const char* path) {
  file.Read(&mDuration, sizeof mDuration);
  mrl::Uint32 trackCount = 0;
  file.Read(&trackCount, sizeof trackCount);
  // After a cut count the bytes that follow are not what they claim to be:
  // what was read whole is kept and nothing more is read.
  bool damaged = false;
  mTracks.resize(CappedCount(file, trackCount, kCountBytes, "track", path, damaged));
  for (Track& track : mTracks) {
    mrl::Uint32 keyCount = 0;
    file.Read(&keyCount, sizeof keyCount);
    track.resize(CappedCount(file, keyCount, kKeyBytes, "key", path, damaged));
    for (Key& key : track) ReadKey(file, key);
    if (damaged) return;
  }
  if (damaged) return;
  ReadCorner(file, mBox.mMin);
  ReadCorner(file, mBox.mMax);
}

unsigned Animation::Sample(unsigned trackIndex, unsigned startKey, float time, float* position, float* rotation,
                           bool slerp, bool backward) const {
  if (trackIndex >= mTracks.size() || mTracks[trackIndex].empty()) return 0;
  const Track& keys = mTracks[trackIndex];
  return backward ? SampleBackward(keys, startKey, time, position, rotation, slerp)
                  : SampleForward(keys, startKey, time, position, rotation, slerp);
}

unsigned Animation::SampleForward(const Track& keys, unsigned start, float time, float* position, float* rotation,
                                  bool slerp) {
  unsigned later = start;
  while (later < keys.size() && !(keys[later].time > time)) ++later;
  if (later >= keys.size() || later == 0) {
    Write(keys[0], position, rotation);
    return 0;
  }
  Interpolate(keys[later - 1], keys[later], time, slerp, position, rotation);
  return later;
}

unsigned Animation::SampleBackward(const Track& keys, unsigned start, float time, float* position, float* rotation,
                                   bool slerp) {
  const unsigned last = static_cast<unsigned>(keys.size() - 1);
  // A start past the end searches from the last key; the search stops at key
  // 0, where a time at or before the first key gives key 0.
  unsigned earlier = start < last ? start : last;
  while (!(keys[earlier].time < time)) {
    if (earlier == 0) {
      Write(keys[0], position, rotation);
      return 0;
    }
    --earlier;
  }
  if (earlier == last) {
    Write(keys[last], position, rotation);
    return last;
  }
  Interpolate(keys[earlier], keys[earlier + 1], time, slerp, position, rotation);
  return earlier;
}

}  // namespace tvk
