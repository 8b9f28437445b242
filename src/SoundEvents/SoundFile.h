#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace snd {

// A sound file (WAV, OGG, FLAC, whatever libsndfile reads) opened for
// reading as float frames. Output is mono or stereo: a 3D voice needs mono,
// and wider files are folded down.
class SoundFile {
 public:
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

  // Appends up to frames frames; returns how many were read (0 at the end).
  int64_t Read(std::vector<float>& out, int64_t frames);
  bool Seek(int64_t frame);

 private:
  sf_private_tag* mFile = nullptr;
  std::string mError;
  int mFileChannels = 0;
  int mOutputChannels = 0;
  int mSampleRate = 0;
  int64_t mFrames = 0;
  std::vector<float> mScratch;
};

}  // namespace snd
