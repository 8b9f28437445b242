#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SoundEvents/Event.h"
#include "SoundEvents/EventParameter.h"
#include "SoundEvents/EventSystem.h"
#include "mrl/LogManager.h"

namespace snd::test {

enum class FileKind { Wav, Ogg, Flac };

// Writes a sine tone with libsndfile; the amplitude may change at the given
// times so that parts of a sound can be told apart.
void WriteTone(const std::string& path, FileKind kind, double seconds, double frequency, float amplitude = 0.5f);

// Root mean square of one channel (0 left, 1 right) or both (-1) of
// interleaved stereo.
double Rms(const std::vector<float>& stereo, int channel = -1);
// Sign changes per second of the left channel.
double ZeroCrossingRate(const std::vector<float>& stereo);

// A loopback event system with a temporary media folder holding the test
// sounds and a project file; logs are kept in memory.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the project file below the media folder and loads it.
  Result LoadProject(const std::string& xml, const std::string& fileName = "project.xml");
  // Renders the seconds in frames of 1/60 s, updating the system before
  // each frame, as the game does.
  std::vector<float> Render(double seconds);
  Event Get(const std::string& path, unsigned mode = EVENT_DEFAULT);
  Event Play(const std::string& path);
  void SetParameter(Event& event, const std::string& name, float value);
  bool IsActive(const Event& event);
  bool Logged(const std::string& text) const;

  std::filesystem::path mFolder;
  EventSystem* mEvents = nullptr;
  System* mSystem = nullptr;
  EventProject* mProject = nullptr;
  mrl::MemoryLogger* mLog = nullptr;
};

// The project most tests use: every feature once, over the fixture sounds.
extern const char* const sTestProject;

}  // namespace snd::test
