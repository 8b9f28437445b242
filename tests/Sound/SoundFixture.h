#pragma once
// A game with its services in a scratch folder (the component fixture), a
// sound project of test tones registered as "SND_Tavik", and the sound
// manager started on the loopback device, so tests render what the game
// would play. Scripts reach the manager as "_sounds".
#include <string>
#include <vector>

#include "../ObjectComponents/ComponentFixture.h"
#include "Sound/SoundManager.h"
#include "SoundEvents/Event.h"

namespace tvk::test {

extern const char* const sSoundTestProject;

class SoundFixture : public ComponentFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the project and the sounds, starts the manager and binds the
  // service globals. The settings file is written first when given.
  void StartSound(const std::string& project = sSoundTestProject, const std::string* settings = nullptr);
  // Starts the manager on a project file that exists already.
  void StartSoundWithProjectFile(const std::string& path);
  // Runs frames of 1/60 s: the manager's update, then the mix of the frame.
  // The rendered stereo samples.
  std::vector<float> Frames(int count);
  std::vector<float> Seconds(double seconds) { return Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

  // An object with a Transform at the position and the other components.
  mrl::Object* MakeAt(const std::string& name, const mrl::Vector3<float>& position,
                      const std::string& components = "");
  // A camera object at the position, made the active camera.
  mrl::Object* MakeCamera(const mrl::Vector3<float>& position);

  // The instances of a category, by name (empty when none).
  static std::vector<snd::Event> Instances(const SoundManager::InstanceMap& map, const std::string& name);
  // The value of the instance's parameter; -1 when it has none.
  static float ParameterOf(const snd::Event& event, const std::string& name);
  static bool IsActive(const snd::Event& event);

  SoundManager& Sounds() { return *mSounds; }
  std::string SettingsPath() const { return (mFolder / "sound.cfg").string(); }

  SoundManager* mSounds = nullptr;
  double mTotalSeconds = 0.0;
};

}  // namespace tvk::test
