#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "SoundEvents/Event.h"
#include "SoundEvents/Types.h"
#include "mrl/GameComponent.h"
#include "mrl/UnreadSettingsFile.h"
#include "mrl/Vector3.h"

namespace snd {
class EventGroup;
class EventProject;
class EventSystem;
class System;
}  // namespace snd

namespace mrl {
class GameTime;
}

namespace vlm::xml {
class Element;
}

namespace tvk {

class SceneManager;

// The game service that owns all audio: it starts the event sound layer,
// loads the sound project "SND_Tavik", keeps the instances it started itself
// in four categories (sound, music, ambient, UI), places the listener on the
// player (or the camera) every frame, applies volume, mute, fade, pitch and
// pause to everything that sounds, starts and stops the sound emitters by
// range, and keeps the player's settings in "sound.cfg" in the per-user
// folder. Scripts reach it as "_sounds".
//
// The layer has no filter units, so the low-pass unit that would sit in the
// mix kept bypassed (never heard) does not exist here.
class SoundManager : public mrl::GameComponent {
 public:
  using InstanceMap = std::unordered_map<std::string, std::vector<snd::Event>>;

  explicit SoundManager(mrl::Game& game);
  ~SoundManager() override;

  void Initialise() override;
  void Shutdown() override;
  void Update(const mrl::GameTime& gameTime) override;

  // Where the mix goes; chosen before Initialise (the default output device
  // in the game, the loopback device in tests and benchmarks).
  void SetOutput(snd::Output output) { mOutput = output; }
  // The settings file; the per-user "sound.cfg" unless changed before
  // Initialise.
  void SetSettingsPath(std::string path) { mSettingsPath = std::move(path); }
  const std::string& GetSettingsPath() const { return mSettingsPath; }

  // An event of the named top group, or of any group (group null: the groups
  // in project order, giving up at the first that answers "event failed").
  // False when nothing is found.
  bool FindEvent(const char* group, const std::string& name, unsigned mode, snd::Event& event);
  float EffectiveSoundVolume() const { return mSoundMuted ? 0.0f : mSoundFade * mSoundVolume; }
  // Stops and releases the instance once the seconds have passed.
  void AddTimedStop(const snd::Event& event, float seconds);

  // The script operations ("_sounds").
  void PlaySound(const std::string& name);
  void PlaySoundAt(const std::string& name, const mrl::Vector3<float>& position);
  void StopSound(const std::string& name);
  void PlayMusic(const std::string& name);
  void StopMusic(const std::string& name);
  void PauseMusic(bool paused);
  void PauseSound(bool paused);
  void PlayUI(const std::string& name);
  void PlayAmbient(const std::string& name);
  void StopAmbient(const std::string& name);
  void SetSoundVolume(float volume);
  void SetSoundPitch(float pitch);
  void KeyOffSound(const std::string& name);
  void FadeAll(float target, float seconds);
  bool FadeAllComplete() const;
  void SetMuteSound(bool muted);
  void SetMuteMusic(bool muted);
  void SetCameraAsListener(bool camera) { mCameraIsListener = camera; }
  void ChainMode(bool chained);
  void SetMusicVolume(float volume);

  bool IsSoundPaused() const { return mSoundPaused; }
  bool IsMusicPaused() const { return mMusicPaused; }
  bool IsSoundMuted() const { return mSoundMuted; }
  bool IsMusicMuted() const { return mMusicMuted; }
  float GetSoundVolume() const { return mSoundVolume; }
  float GetMusicVolume() const { return mMusicVolume; }
  float GetSoundFade() const { return mSoundFade; }
  float GetMusicFade() const { return mMusicFade; }
  float GetPitch() const { return mPitch; }
  float GetPlayerStartRadius() const { return mPlayerStartRadius; }
  const mrl::Vector3<float>& GetRangePosition() const { return mRangePosition; }
  const mrl::Vector3<float>& GetListenerPosition() const { return mListenerPosition; }
  const mrl::Vector3<float>& GetListenerVelocity() const { return mListenerVelocity; }
  const mrl::Vector3<float>& GetListenerForward() const { return mListenerForward; }
  const mrl::Vector3<float>& GetListenerUp() const { return mListenerUp; }
  const InstanceMap& GetSoundInstances() const { return mSoundInstances; }
  const InstanceMap& GetMusicInstances() const { return mMusicInstances; }
  const InstanceMap& GetAmbientInstances() const { return mAmbientInstances; }
  const InstanceMap& GetUIInstances() const { return mUIInstances; }
  size_t GetTimedStopCount() const { return mTimedStops.size(); }
  // The layer's output, for rendering the loopback device; null before
  // Initialise.
  snd::System* GetSoundSystem() const { return mSystem; }

  // Reads "sound.cfg"; writes it whole (temporary file renamed over it).
  // Saving logs the path and the reason when it fails. A file that could not
  // be read is kept aside before it is saved over, or left in place.
  void LoadSettings();
  bool SaveSettings();

 private:
  struct TimedStop {
    snd::Event event;
    float secondsLeft;
  };
  enum class Category { Sound, Music, Ambient, UI };

  void InitEventSystem();
  void LoadEventGroups();
  void UpdateListener();
  void ReleaseFinished(InstanceMap& instances);
  void UpdateEmitters();
  void UpdateAmbientInstances();
  void UpdateSoundFade(float dt);
  void UpdateMusicFade(float dt);
  void UpdateTimedStops(float dt);
  void ReadSetting(const vlm::xml::Element& root, const char* key, bool isFlag);
  void Play(Category category, const std::string& name, const mrl::Vector3<float>* position);
  float StartVolume(Category category) const;
  void PlaceAtListener(snd::Event& event, const mrl::Vector3<float>& position);
  void ApplyMusicVolume();
  void SetOnAll(InstanceMap& instances, const char* parameter, float value);
  static void StopAll(InstanceMap& instances, const std::string& name);
  mrl::Vector3<float> AboveListener() const;
  const mrl::GameTime& CurrentGameTime() const;

  snd::Output mOutput = snd::Output::Default;
  std::string mSettingsPath;
  mrl::UnreadSettingsFile mUnreadSettings;
  snd::EventSystem* mEventSystem = nullptr;
  snd::System* mSystem = nullptr;
  snd::EventProject* mProject = nullptr;
  SceneManager* mSceneManager = nullptr;
  bool mSoundPaused = false;
  bool mMusicPaused = false;
  bool mSoundMuted = false;
  bool mMusicMuted = false;
  bool mCameraIsListener = false;
  float mSoundVolume = 1.0f;
  float mMusicVolume = 1.0f;
  float mSoundFade = 1.0f, mSoundFadeTarget = 1.0f, mSoundFadeTime = 1.0f;
  float mMusicFade = 1.0f, mMusicFadeTarget = 1.0f, mMusicFadeTime = 1.0f;
  float mPitch = 0.5f;
  float mPlayerStartRadius = 17.0f;
  mrl::Vector3<float> mRangePosition{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mListenerPosition{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mListenerVelocity{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mListenerForward{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mListenerUp{0.0f, 0.0f, 0.0f};
  // Top groups by name, in project order (the walk of FindEvent repeats).
  std::vector<std::pair<std::string, snd::EventGroup*>> mGroups;
  InstanceMap mSoundInstances;
  InstanceMap mMusicInstances;
  InstanceMap mAmbientInstances;
  InstanceMap mUIInstances;
  std::vector<TimedStop> mTimedStops;
};

}  // namespace tvk
