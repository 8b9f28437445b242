#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace snd {

// A sound file (WAV, OGG, FLAC, whatever libsndfile reads) opened for
// reading as float frames. Output is mono or stereo: a 3D voice needs mono,
// and wider files are folded down.
//
// The counts of a file's header are checked before they size anything:
// at most kMaxChannels channels, and a sound held whole in memory (not
// streamed) at most kMaxHeldBytes of output samples. Reads go in chunks of
// at most kChunkFrames, so a header that claims more frames than the file
// holds costs nothing.
class SoundFile {
 public:
  static constexpr int kMaxChannels = 64;
  // 256 MiB of float samples: 12.7 minutes of stereo at 44.1 kHz (25.4 of
  // mono). Longer sounds are streamed.
  static constexpr uint64_t kMaxHeldBytes = uint64_t{1} << 28;
  static constexpr int64_t kChunkFrames = 65536;

  SoundFile() = default;
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  // False, with the reason in GetError, when the file cannot be read.
  bool Open(const std::string& path, bool mono);
  const std::string& GetError() const { return mError; }

  int GetOutputChannels() const { return mOutputChannels; }
  int GetSampleRate() const { return mSampleRate; }
  int64_t GetFrames() const { return mFrames; }

  // Appends up to frames frames, no more than kChunkFrames at once; returns
  // how many were read (0 at the end).
  int64_t Read(std::vector<float>& out, int64_t frames);
  // Whether the frames the header claims, held as output samples, fit in
  // kMaxHeldBytes.
  bool FitsHeld() const;
  // Appends every frame, chunk by chunk; false, with the reason in GetError
  // and nothing appended, when the sound does not fit as held.
  bool ReadWhole(std::vector<float>& out);
  bool Seek(int64_t frame);

 private:
  // Closes the file; false, with the reason kept for GetError.
  bool Refuse(const std::string& reason);

  sf_private_tag* mFile = nullptr;
  std::string mError;
  int mFileChannels = 0;
  int mOutputChannels = 0;
  int mSampleRate = 0;
  int64_t mFrames = 0;
  std::vector<float> mScratch;
};

}  // namespace snd
