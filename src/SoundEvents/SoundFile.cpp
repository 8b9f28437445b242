/*
 * Wraps a libsndfile handle and reads it as float frames. Open checks the header's counts and
 * chooses one or two output channels. Read pulls in one chunk at a time and folds wider layouts to
 * mono. ReadWhole and Seek build on Read and the open handle, and Refuse closes the handle
 * whenever a header is rejected.
 */
#include "SoundEvents/SoundFile.h"

#include <sndfile.h>

#include <algorithm>

#include "mrl/CountFits.h"

namespace snd {

SoundFile::~SoundFile() {
  if (mFile) sf_close(mFile);
}

bool SoundFile::Open(const std::string& path, bool mono) {
  SF_INFO info{};
  mFile = sf_open(path.c_str(), SFM_READ, &info);
  if (!mFile) {
    // Passing no handle returns the library's error text for the failed open.
    mError = sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 1) return Refuse("the file holds no sound");
  if (info.channels > kMaxChannels)
    return Refuse(std::to_string(info.channels) + " channels, more than " + std::to_string(kMaxChannels));
  mFileChannels = info.channels;
  // Asking for mono, or any layout other than two channels, gives one output channel; for example,
  // a 6-channel file is folded to 1.
  mOutputChannels = (mono || info.channels != 2) ? 1 : 2;
  mSampleRate = info.samplerate;
  mFrames = info.frames;
  return true;
}

bool SoundFile::Refuse(const std::string& reason) {
  mError = reason;
  sf_close(mFile);
  mFile = nullptr;
  return false;
}

int64_t SoundFile::Read(std::vector<float>& out, int64_t frames) {
  if (!mFile || frames <= 0) return 0;
  frames = std::min(frames, kChunkFrames);
  // frames is at most kChunkFrames here, so the buffer holds at most 65536 × 64 floats.
  mScratch.resize(static_cast<size_t>(frames * mFileChannels));
  const sf_count_t got = sf_readf_float(mFile, mScratch.data(), frames);
  if (got <= 0) return 0;
  if (mOutputChannels == mFileChannels) {
    out.insert(out.end(), mScratch.begin(), mScratch.begin() + got * mFileChannels);
    return got;
  }
  // Fold every frame down to one channel: the average keeps the level.
  for (sf_count_t f = 0; f < got; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < mFileChannels; ++c) sum += mScratch[static_cast<size_t>(f * mFileChannels + c)];
    // For a stereo frame of 0.5 and 0.1, the result is 0.3.
    out.push_back(sum / static_cast<float>(mFileChannels));
  }
  return got;
}

bool SoundFile::FitsHeld() const {
  return mrl::CountFits(static_cast<uint64_t>(mFrames), static_cast<uint64_t>(mOutputChannels) * sizeof(float),
                        kMaxHeldBytes);
}

bool SoundFile::ReadWhole(std::vector<float>& out) {
  if (!FitsHeld()) {
    mError = std::to_string(mFrames) + " frames, more than a sound held in memory may have (stream it)";
    return false;
  }
  for (int64_t read = 0; read < mFrames;) {
    const int64_t got = Read(out, mFrames - read);
    // A file that holds fewer frames than its header claims ends the loop early.
    if (got == 0) break;
    read += got;
  }
  return true;
}

bool SoundFile::Seek(int64_t frame) { return mFile && sf_seek(mFile, frame, SEEK_SET) >= 0; }

}  // namespace snd
