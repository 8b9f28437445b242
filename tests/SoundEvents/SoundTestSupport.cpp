/*
 * Test support for a sound-event library: writes mono 44.1 kHz sine files with libsndfile,
 * measures interleaved stereo output, and provides a gtest fixture that runs the event system with
 * loopback output. SetUp writes the test sounds into a per-test temporary folder, starts the
 * system and points its media path there. Tests then load a project such as sTestProject, start
 * events and call Render, which alternates Update with loopback rendering.
 */
#include "SoundTestSupport.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

namespace snd::test {

const char* const sTestProject = R"(<EventProject name="Test">
  <Group name="SOUND">
    <Event name="tone" loop="whole" fadeout="0.1">
      <File>tone.wav</File>
      <Parameter name="PARAM_GlobalVolume" min="0" max="1" effect="volume"/>
      <Parameter name="PARAM_GlobalPitch" min="0" max="1" effect="pitch" from="1" to="2"/>
      <Parameter name="PARAM_Key"/>
    </Event>
    <Event name="wav" loop="whole"><File>tone.wav</File></Event>
    <Event name="ogg" loop="whole"><File>tone.ogg</File></Event>
    <Event name="flac" loop="whole"><File>tone.flac</File></Event>
    <Event name="click"><File>click.flac</File></Event>
    <Event name="spot" mode="3d" min-distance="1" max-distance="100" loop="whole"><File>tone.wav</File></Event>
    <Event name="swell" loop="sustain" sustain-start="0.1" sustain-end="0.2">
      <File>swell.wav</File><Parameter name="PARAM_Key"/>
    </Event>
    <Event name="swellstream" loop="sustain" sustain-start="0.1" sustain-end="0.2" stream="true">
      <File>swell.wav</File><Parameter name="PARAM_Key"/>
    </Event>
    <Event name="steal" loop="whole" max-instances="2" on-limit="steal-oldest"><File>tone.wav</File></Event>
    <Event name="refuse" loop="whole" max-instances="2" on-limit="refuse"><File>tone.wav</File></Event>
    <Group name="sub">
      <Event name="deep" loop="whole"><File>tone.ogg</File></Event>
    </Group>
  </Group>
  <Group name="MUSIC">
    <Event name="stream" stream="true" loop="whole"><File>tone.ogg</File></Event>
  </Group>
  <Group name="AMBIENT"/>
  <Group name="EMITTER"/>
</EventProject>
)";

void WriteTone(const std::string& path, FileKind kind, double seconds, double frequency, float amplitude) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  // Wav and Flac are 16-bit PCM and Ogg is Vorbis; any kind other than Wav or Ogg falls through to
  // Flac.
  info.format = kind == FileKind::Wav   ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                : kind == FileKind::Ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                        : SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // The length is truncated to whole frames, so 0.5 s at 44100 Hz gives 22050 frames.
  const auto frames = static_cast<sf_count_t>(seconds * info.samplerate);
  std::vector<float> samples(static_cast<size_t>(frames));
  for (sf_count_t i = 0; i < frames; ++i)
    samples[static_cast<size_t>(i)] =
        amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / info.samplerate));
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

double Rms(const std::vector<float>& stereo, int channel) {
  double sum = 0.0;
  size_t count = 0;
  for (size_t i = 0; i < stereo.size(); ++i) {
    // A channel of 0 keeps even indices and 1 keeps odd ones; a negative channel keeps every
    // sample.
    if (channel >= 0 && static_cast<int>(i % 2) != channel) continue;
    sum += static_cast<double>(stereo[i]) * stereo[i];
    ++count;
  }
  // Returns 0 when no samples were counted, so an empty buffer does not divide by zero.
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// Compares each left sample with the previous left sample by stepping through the interleaved data
// two floats at a time.
double ZeroCrossingRate(const std::vector<float>& stereo) {
  int crossings = 0;
  for (size_t i = 2; i < stereo.size(); i += 2)
    if ((stereo[i - 2] < 0.0f) != (stereo[i] < 0.0f)) ++crossings;
  // Divides by the duration at 44100 Hz, so one second of a 441 Hz sine gives about 882 crossings.
  return crossings / (static_cast<double>(stereo.size() / 2) / 44100.0);
}

void LoopbackTest::SetUp() {
  auto logger = std::make_unique<mrl::MemoryLogger>();
  mLog = logger.get();
  mrl::LogManager::Instance().AddLogger("soundevents-test", std::move(logger));
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Slashes from parameterised test names become underscores so the name stays a single path
  // component.
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  // The process id keeps folders from concurrently running test binaries apart, and remove_all
  // clears anything left by an earlier run.
  mFolder = std::filesystem::temp_directory_path() / ("tvk_sound_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(mFolder);
  std::filesystem::create_directories(mFolder);
  WriteTone((mFolder / "tone.wav").string(), FileKind::Wav, 0.5, 441.0);
  WriteTone((mFolder / "tone.ogg").string(), FileKind::Ogg, 0.5, 441.0);
  WriteTone((mFolder / "tone.flac").string(), FileKind::Flac, 0.5, 441.0);
  WriteTone((mFolder / "click.flac").string(), FileKind::Flac, 0.1, 882.0);
  WriteTone((mFolder / "swell.wav").string(), FileKind::Wav, 0.4, 441.0);
  ASSERT_EQ(EventSystem::Create(mEvents), Result::Ok);
  ASSERT_EQ(mEvents->GetSystemObject(mSystem), Result::Ok);
  ASSERT_EQ(mSystem->SetOutput(Output::Loopback), Result::Ok);
  ASSERT_EQ(mEvents->Init(64, 0), Result::Ok);
  mEvents->SetMediaPath(mFolder.string());
}

void LoopbackTest::TearDown() {
  if (mEvents) mEvents->Release();
  mrl::LogManager::Instance().RemoveLogger("soundevents-test");
  std::filesystem::remove_all(mFolder);
}

Result LoopbackTest::LoadProject(const std::string& xml, const std::string& fileName) {
  // The temporary stream is flushed and closed at the end of this statement, before Load reads the
  // file by its bare name from the media folder.
  std::ofstream(mFolder / fileName) << xml;
  return mEvents->Load(fileName, mProject);
}

std::vector<float> LoopbackTest::Render(double seconds) {
  std::vector<float> out;
  // Rounds to the nearest whole 1/60 s frame, so 0.5 s gives 30 frames.
  const int frames = static_cast<int>(seconds * 60.0 + 0.5);
  // 735 stereo frames (1470 floats) per update, because 735 × 60 = 44100, the file rate.
  std::vector<float> frame(735 * 2);
  for (int i = 0; i < frames; ++i) {
    mEvents->Update();
    mSystem->RenderLoopback(frame.data(), 735);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

Event LoopbackTest::Get(const std::string& path, unsigned mode) {
  Event event;
  // EXPECT rather than ASSERT, so on failure the test continues with a default-constructed Event.
  EXPECT_EQ(mEvents->GetEvent(path, mode, event), Result::Ok) << path;
  return event;
}

Event LoopbackTest::Play(const std::string& path) {
  Event event = Get(path);
  EXPECT_EQ(event.Start(), Result::Ok) << path;
  return event;
}

void LoopbackTest::SetParameter(Event& event, const std::string& name, float value) {
  EventParameter parameter;
  // ASSERT returns early from this function, so SetValue is not called when the parameter lookup
  // fails.
  ASSERT_EQ(event.GetParameter(name, parameter), Result::Ok) << name;
  ASSERT_EQ(parameter.SetValue(value), Result::Ok);
}

bool LoopbackTest::IsActive(const Event& event) {
  unsigned state = 0;
  // A failed GetState counts as inactive; otherwise only the channels-active bit is tested.
  return event.GetState(state) == Result::Ok && (state & EVENT_STATE_CHANNELSACTIVE);
}

bool LoopbackTest::Logged(const std::string& text) const { return mLog->Contains(text); }

}  // namespace snd::test
