#include "SoundEvents/SoundFile.h"

#include <sndfile.h>

namespace snd {

SoundFile::~SoundFile() {
  if (mFile) sf_close(mFile);
}

bool SoundFile::Open(const std::string& path, bool mono) {
  SF_INFO info{};
  mFile = sf_open(path.c_str(), SFM_READ, &info);
  if (!mFile) {
    mError = sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 1) {
    mError = "the file holds no sound";
    sf_close(mFile);
    mFile = nullptr;
    return false;
  }
  mFileChannels = info.channels;
  mOutputChannels = (mono || info.channels != 2) ? 1 : 2;
  mSampleRate = info.samplerate;
  mFrames = info.frames;
  return true;
}

int64_t SoundFile::Read(std::vector<float>& out, int64_t frames) {
  if (!mFile) return 0;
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
    out.push_back(sum / static_cast<float>(mFileChannels));
  }
  return got;
}

bool SoundFile::Seek(int64_t frame) { return mFile && sf_seek(mFile, frame, SEEK_SET) >= 0; }

}  // namespace snd
