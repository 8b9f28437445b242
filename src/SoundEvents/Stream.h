#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SoundEvents/SoundFile.h"
#include "SoundEvents/Types.h"

namespace snd {

// Plays a file from disk through a few queued buffers instead of holding it
// whole. Loops by seeking: the whole file, or the sustain region until key-off.
class Stream {
 public:
  // Four chunks of 2048 frames keep key-off latency under a fifth of a second.
  static constexpr int sChunkFrames = 2048;

  Stream() = default;
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  bool Open(const std::string& path, const EventDescription& description);
  // Queues the first buffers on the source.
  void Prime(unsigned source);
  // Takes back the played buffers and queues new data in them.
  void Refill(unsigned source);
  void KeyOff() { mKeyedOff = true; }
  // Everything was queued; the source only has to play out what it holds.
  bool IsExhausted() const { return mExhausted; }
  // Detaches and frees the buffers; the source must be stopped.
  void Detach(unsigned source);

 private:
  bool Fill(unsigned buffer);
  int64_t ReadChunk();

  SoundFile mFile;
  std::array<unsigned, 4> mBuffers{};
  bool mHasBuffers = false;
  LoopMode mLoop = LoopMode::None;
  int64_t mLoopStart = 0;
  int64_t mLoopEnd = 0;
  int64_t mPosition = 0;
  bool mKeyedOff = false;
  bool mExhausted = false;
  std::vector<float> mChunk;
};

}  // namespace snd
