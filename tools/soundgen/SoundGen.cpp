// Writes the game's generated sounds into the folder given on the command
// line: a click, a drone whose middle half loops until key-off, and a short
// piece of music. Every sound is synthesised, so the files are the project's
// own, and kept small (22050 Hz mono, low-quality Vorbis for the long ones).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int sRate = 22050;

bool Write(const std::string& path, int format, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = sRate;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "soundgen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  if (format & SF_FORMAT_VORBIS) {
    double quality = 0.1;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  }
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return true;
}

double Sine(double frequency, int i) { return std::sin(2.0 * M_PI * frequency * i / sRate); }

// A short bright tick that dies away within 40 ms.
std::vector<float> Click() {
  std::vector<float> samples(static_cast<size_t>(0.04 * sRate));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(0.8 * std::exp(-static_cast<double>(i) / (0.006 * sRate)) * Sine(2000.0, static_cast<int>(i)));
  return samples;
}

// One second: a quarter rising, half steady (the sustain region, 0.25 s to
// 0.75 s, a whole number of cycles so that it loops without a seam), a
// quarter dying away (the tail that key-off lets play).
std::vector<float> Drone() {
  std::vector<float> samples(static_cast<size_t>(sRate));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / sRate;
    const double envelope = t < 0.25 ? t / 0.25 : t < 0.75 ? 1.0 : (1.0 - t) / 0.25;
    const int n = static_cast<int>(i);
    samples[i] = static_cast<float>(0.5 * envelope * (0.7 * Sine(110.0, n) + 0.3 * Sine(220.0, n)));
  }
  return samples;
}

// Four seconds of eight plucked notes.
std::vector<float> Music() {
  const double notes[] = {261.63, 329.63, 392.0, 523.25, 392.0, 329.63, 293.66, 261.63};
  const int noteLength = sRate / 2;
  std::vector<float> samples;
  for (double note : notes)
    for (int i = 0; i < noteLength; ++i) {
      const double envelope = std::exp(-static_cast<double>(i) / (0.15 * sRate)) * std::min(1.0, i / 100.0);
      samples.push_back(static_cast<float>(0.4 * envelope * (Sine(note, i) + 0.3 * Sine(2.0 * note, i))));
    }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool written = Write(folder + "/click.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, Click()) &&
                       Write(folder + "/drone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Drone()) &&
                       Write(folder + "/music.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, Music());
  return written ? 0 : 1;
}
