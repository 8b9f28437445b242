/*
 * Runs the game's audio. Initialise creates the layer's event system, loads the project and its
 * top groups, then reads the settings file. Every frame Update places the listener and ticks the
 * layer, then drops finished instances, starts or stops emitters by range, moves ambient instances
 * to the listener, steps the fades and ends timed stops. Volume, mute, pitch and pause reach the
 * sound players and emitters found through the object groups, as well as the four instance maps,
 * each keyed by event name. Shutdown frees the groups and project before the system, and saves the
 * settings last.
 */
#include "Sound/SoundManager.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "Core/LevelManager.h"
#include "Core/MiniDumper.h"
#include "Graphics/SceneManager.h"
#include "ObjectComponents/SoundPlayer.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_SoundEmitter.h"
#include "Sound/BodyVelocity.h"
#include "Sound/SoundEvent.h"
#include "SoundEvents/EventGroup.h"
#include "SoundEvents/EventParameter.h"
#include "SoundEvents/EventProject.h"
#include "SoundEvents/EventSystem.h"
#include "mrl/FileSystem.h"
#include "mrl/Game.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "mrl/TypeName.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/Xml/TextConversion.h"

namespace tvk {

namespace {

const char* const kSoundGroup = "SOUND";
const char* const kMusicGroup = "MUSIC";
const char* const kAmbientGroup = "AMBIENT";
const char* const kVolumeParameter = "PARAM_GlobalVolume";
const char* const kPitchParameter = "PARAM_GlobalPitch";
const char* const kChainParameter = "PARAM_ChainVolume";
const char* const kKeyParameter = "PARAM_Key";
const char* const kProjectResource = "SND_Tavik";
// FMOD-style init flags the layer accepts: right-handed 3D, occlusion and
// HRTF low-pass.
constexpr unsigned kInitFlags = 0x1A;
constexpr int kMaxChannels = 64;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// Calls fn with the component T of every object the group lists.
template <class T, class Fn>
void ForEachInGroup(Fn fn) {
  // The groups are keyed by component type, so a missing group means no such objects and fn is
  // never called. A listed name whose object is gone, or which lacks T, is passed over.
  const mrl::ObjectNameList* group = mrl::ObjectManager::Instance().GetGroups().Get(mrl::ComponentType<T>());
  if (!group) return;
  for (const mrl::Hash& name : *group) {
    mrl::Object* object = mrl::ObjectManager::Instance().Get(name);
    if (T* component = object ? object->GetComponents().Get<T>() : nullptr) fn(*component);
  }
}

// Moves the fade factor towards its target by dt / seconds, never past it.
void StepFade(float& fade, float target, float seconds, float dt) {
  // When seconds is zero or less, the step is 2, which is more than the whole 0 to 1 range, so the
  // fade reaches its target in one call. With seconds 0.5 and dt 0.1 the step is 0.2, so a fade
  // from 1 to 0 takes five frames.
  const float step = seconds > 0.0f ? dt / seconds : 2.0f;
  // Both branches clamp at the target, so the fade settles exactly on it and never swings back and
  // forth. An equal fade takes the else branch and is clamped straight back.
  if (fade > target) {
    fade -= step;
    if (fade < target) fade = target;
  } else {
    fade += step;
    if (fade > target) fade = target;
  }
}

}  // namespace

SoundManager::SoundManager(mrl::Game& game)
    : mrl::GameComponent(game), mSettingsPath(UserFolder.GetPath() + "sound.cfg") {}

// Shutdown releases the layer; a manager destroyed without it (a game that
// never ran) still gives the device back.
SoundManager::~SoundManager() {
  if (mEventSystem) mEventSystem->Release();
}

void SoundManager::Initialise() {
  // This may be null; UpdateListener then returns early and the listener values keep their
  // defaults.
  mSceneManager = mrl::Services::Get<SceneManager>();
  InitEventSystem();
  LoadSettings();
}

void SoundManager::InitEventSystem() {
  // A second call does nothing.
  if (mEventSystem) return;
  // If creation fails, initialisation stops here and Update skips the layer calls.
  if (snd::EventSystem::Create(mEventSystem) != snd::Result::Ok || !mEventSystem) return;
  mEventSystem->GetSystemObject(mSystem);
  mSystem->SetOutput(mOutput);
  snd::SpeakerMode speakerMode = snd::SpeakerMode::Stereo;
  // Stereo stays unless the call writes another mode for driver 0.
  mSystem->GetDriverCaps(0, speakerMode);
  mSystem->SetSpeakerMode(speakerMode);
  mEventSystem->Init(kMaxChannels, kInitFlags);
  mSystem->Set3DSettings(1.0f, 1.0f, 1.0f);
  const mrl::FileInfo* project = mrl::FileSystem::Instance().GetResource(mrl::Hash(kProjectResource));
  // Without the project, mGroups stays empty, so FindEvent and every Play find nothing while the
  // layer still runs.
  if (!project) {
    MRL_LOG(mrl::LOG_ERROR) << "The sound project resource " << kProjectResource
                            << " is not defined; no sound event can play.";
    return;
  }
  // The media path is set before Load so that the load sees it.
  mEventSystem->SetMediaPath(project->GetFolder());
  mEventSystem->Load(project->GetName(), mProject);
  LoadEventGroups();
}

void SoundManager::LoadEventGroups() {
  if (!mProject) return;
  int count = 0;
  mProject->GetNumGroups(count);
  for (int i = 0; i < count; ++i) {
    snd::EventGroup* group = nullptr;
    if (mProject->GetGroupByIndex(i, true, group) != snd::Result::Ok || !group) continue;
    std::string name;
    group->GetInfo(nullptr, &name);
    // Each group's event data is loaded up front, including the data of a group whose name is a
    // duplicate.
    group->LoadEventData(0, snd::EVENT_DEFAULT);
    // For duplicate names only the first group is kept, so a lookup by name reaches the earliest
    // group in project order.
    const bool known = std::any_of(mGroups.begin(), mGroups.end(), [&name](const auto& g) { return g.first == name; });
    if (!known) mGroups.emplace_back(name, group);
  }
}

void SoundManager::Shutdown() {
  if (mEventSystem) {
    // The groups' data and the project are freed before the system is unloaded and released, since
    // they come from it.
    for (auto& [name, group] : mGroups) group->FreeEventData(nullptr, true);
    if (mProject) mProject->Release();
    mEventSystem->Unload();
    mEventSystem->Release();
  }
  // The pointers are nulled even when there was no system, so a second Shutdown or the destructor
  // releases nothing again.
  mEventSystem = nullptr;
  mSystem = nullptr;
  mProject = nullptr;
  mGroups.clear();
  // The maps are emptied without stopping each instance, because the system that held them has
  // already been released.
  for (InstanceMap* map : {&mSoundInstances, &mMusicInstances, &mAmbientInstances, &mUIInstances}) map->clear();
  mTimedStops.clear();
  // The settings are saved even when the layer never started, and they carry the current volume
  // and mute values.
  SaveSettings();
}

void SoundManager::Update(const mrl::GameTime& gameTime) {
  const auto dt = static_cast<float>(gameTime.GetElapsedSeconds());
  // The listener is computed first, so the layer gets this frame's place and UpdateEmitters tests
  // range against this frame's mRangePosition.
  UpdateListener();
  if (mEventSystem) {
    const snd::Vector position = ToSoundVector(mListenerPosition), velocity = ToSoundVector(mListenerVelocity),
                      forward = ToSoundVector(mListenerForward), up = ToSoundVector(mListenerUp);
    mEventSystem->Set3DListenerAttributes(0, &position, &velocity, &forward, &up);
    mEventSystem->Update();
  }
  ReleaseFinished(mSoundInstances);
  ReleaseFinished(mMusicInstances);
  ReleaseFinished(mUIInstances);
  UpdateEmitters();
  UpdateAmbientInstances();
  // Volumes are pushed only while a fade is moving, not every frame.
  if (mSoundFade != mSoundFadeTarget) UpdateSoundFade(dt);
  if (mMusicFade != mMusicFadeTarget) UpdateMusicFade(dt);
  UpdateTimedStops(dt);
}

// The player is the listener unless the camera was chosen; a player without
// Transform counts as absent, so the camera stands in.
void SoundManager::UpdateListener() {
  mrl::Object* player = mCameraIsListener ? nullptr : mrl::ObjectManager::Instance().Get(PlayerObjectName);
  OC::Type_Camera* camera = mSceneManager ? mSceneManager->GetActiveCamera() : nullptr;
  // With no camera, the listener keeps the values from the last frame.
  if (!camera) return;
  const OC::Transform* playerTransform = player ? player->GetComponents().Get<OC::Transform>() : nullptr;
  if (playerTransform) {
    mRangePosition = playerTransform->mPosition;
    // The listener keeps the player's x and z but sits at half the camera's height, while the
    // range position is the player's full position. For a player at (3, 1, 4) and a camera at
    // height 10, the listener is at (3, 5, 4).
    mListenerPosition = {playerTransform->mPosition.x, 0.5f * camera->GetPosition().y, playerTransform->mPosition.z};
    mListenerVelocity = GetBodyVelocity(*player);
  } else {
    mRangePosition = mListenerPosition = camera->GetPosition();
    mListenerVelocity = {0.0f, 0.0f, 0.0f};
  }
  mrl::Vector3<float> up, back;
  camera->GetUpAndBackVectors(&up, &back);
  mListenerUp = up;
  mListenerForward = -back;
}

void SoundManager::ReleaseFinished(InstanceMap& instances) {
  for (auto& [name, list] : instances) {
    std::erase_if(list, [](snd::Event& event) {
      unsigned state = 0;
      const snd::Result result = event.GetState(state);
      // An instance is kept only when its handle is valid and the active-channels bit is set. A
      // state that fails to read leaves the bit clear, so that instance is released too.
      if (result != snd::Result::InvalidHandle && (state & snd::EVENT_STATE_CHANNELSACTIVE)) return false;
      event.Release(false, true);
      return true;
    });
  }
}

void SoundManager::UpdateEmitters() {
  ForEachInGroup<OC::Type_SoundEmitter>([this](OC::Type_SoundEmitter& emitter) {
    if (!emitter.IsPrepared()) return;
    mrl::Vector3<float> position{0.0f, 0.0f, 0.0f};
    emitter.GetPosition(position);
    const float distanceSquared = mRangePosition.DistanceSquared(position);
    // The comparison is strict: with range 10, an emitter exactly 10 away (100 > 100 is false)
    // counts as outside. Waiting emitters start only inside the range, and playing ones stop only
    // outside it.
    if (emitter.mRange * emitter.mRange > distanceSquared) {
      if (emitter.IsWaiting()) emitter.Start();
    } else if (emitter.IsPlaying()) {
      emitter.StopPlaying();
    }
  });
}

void SoundManager::UpdateAmbientInstances() {
  // Every ambient instance gets the same attributes: 0.2 above the listener and moving with it.
  const snd::Vector position = ToSoundVector(AboveListener()), velocity = ToSoundVector(mListenerVelocity),
                    forward = ToSoundVector(mListenerForward);
  for (auto& [name, list] : mAmbientInstances)
    for (snd::Event& event : list) event.Set3DAttributes(&position, &velocity, &forward);
}

void SoundManager::UpdateSoundFade(float dt) {
  StepFade(mSoundFade, mSoundFadeTarget, mSoundFadeTime, dt);
  // The volume is re-pushed so that the new fade reaches everything through EffectiveSoundVolume.
  SetSoundVolume(mSoundVolume);
}

void SoundManager::UpdateMusicFade(float dt) {
  StepFade(mMusicFade, mMusicFadeTarget, mMusicFadeTime, dt);
  mMusicVolume = Clamp01(mMusicVolume);
  ApplyMusicVolume();
}

void SoundManager::UpdateTimedStops(float dt) {
  std::erase_if(mTimedStops, [dt](TimedStop& stop) {
    unsigned state = 0;
    // An instance whose handle is already gone is dropped without a stop.
    if (stop.event.GetState(state) == snd::Result::InvalidHandle) return true;
    stop.secondsLeft -= dt;
    // The stop fires on the first frame that reaches zero or below. With 0.05 seconds and dt
    // 0.016, it fires on the fourth frame.
    if (stop.secondsLeft > 0.0f) return false;
    // The stop is immediate, with no fade-out.
    StopAndRelease(stop.event, true);
    return true;
  });
}

bool SoundManager::FindEvent(const char* groupName, const std::string& name, unsigned mode, snd::Event& event) {
  for (auto& [present, group] : mGroups) {
    if (groupName && present != groupName) continue;
    const snd::Result result = group->GetEvent(name, mode, event);
    if (result == snd::Result::Ok) return true;
    // With a named group, the first failure ends the search. Without one, only an "event failed"
    // answer ends the walk; other errors try the next group.
    if (groupName || result == snd::Result::EventFailed) return false;
  }
  return false;
}

void SoundManager::AddTimedStop(const snd::Event& event, float seconds) { mTimedStops.push_back({event, seconds}); }

mrl::Vector3<float> SoundManager::AboveListener() const {
  return {mListenerPosition.x, mListenerPosition.y + 0.2f, mListenerPosition.z};
}

float SoundManager::StartVolume(Category category) const {
  switch (category) {
    case Category::UI:
      // UI sound ignores the fade. Sound and ambient (the default case) include it through
      // EffectiveSoundVolume.
      return mSoundMuted ? 0.0f : mSoundVolume;
    case Category::Music:
      return mMusicMuted ? 0.0f : mMusicFade * mMusicVolume;
    default:
      return EffectiveSoundVolume();
  }
}

void SoundManager::PlaceAtListener(snd::Event& event, const mrl::Vector3<float>& position) {
  const snd::Vector place = ToSoundVector(position), velocity = ToSoundVector(mListenerVelocity),
                    forward = ToSoundVector(mListenerForward);
  event.Set3DAttributes(&place, &velocity, &forward);
}

void SoundManager::Play(Category category, const std::string& name, const mrl::Vector3<float>* position) {
  // The array is indexed by Category in the order Sound, Music, Ambient, UI, so UI events are
  // looked up in the SOUND group.
  static const char* const kGroups[] = {kSoundGroup, kMusicGroup, kAmbientGroup, kSoundGroup};
  snd::Event event;
  if (!FindEvent(kGroups[static_cast<int>(category)], name, snd::EVENT_DEFAULT, event)) return;
  // The volume is set before Start so the instance begins at the right level.
  SetEventParameter(event, kVolumeParameter, StartVolume(category));
  if (category == Category::Sound || category == Category::UI) SetEventParameter(event, kPitchParameter, mPitch);
  // Music gets no 3D place. The others go to the given position, or 0.2 above the listener when
  // none is given.
  if (category != Category::Music) PlaceAtListener(event, position ? *position : AboveListener());
  InstanceMap* maps[] = {&mSoundInstances, &mMusicInstances, &mAmbientInstances, &mUIInstances};
  (*maps[static_cast<int>(category)])[name].push_back(event);
  event.Start();
}

void SoundManager::PlaySound(const std::string& name) { Play(Category::Sound, name, nullptr); }
void SoundManager::PlaySoundAt(const std::string& name, const mrl::Vector3<float>& position) {
  Play(Category::Sound, name, &position);
}
void SoundManager::PlayMusic(const std::string& name) { Play(Category::Music, name, nullptr); }
void SoundManager::PlayAmbient(const std::string& name) { Play(Category::Ambient, name, nullptr); }
void SoundManager::PlayUI(const std::string& name) { Play(Category::UI, name, nullptr); }

void SoundManager::StopAll(InstanceMap& instances, const std::string& name) {
  const auto found = instances.find(name);
  if (found == instances.end()) return;
  // Each instance of the name is stopped through its fade-out. The list is emptied but its key
  // stays in the map.
  for (snd::Event& event : found->second) StopAndRelease(event);
  found->second.clear();
}

void SoundManager::StopSound(const std::string& name) { StopAll(mSoundInstances, name); }
void SoundManager::StopMusic(const std::string& name) { StopAll(mMusicInstances, name); }
void SoundManager::StopAmbient(const std::string& name) { StopAll(mAmbientInstances, name); }

void SoundManager::KeyOffSound(const std::string& name) {
  const auto found = mSoundInstances.find(name);
  if (found == mSoundInstances.end()) return;
  for (const snd::Event& event : found->second) {
    snd::EventParameter parameter;
    const snd::Result result = event.GetParameter(kKeyParameter, parameter);
    if (result != snd::Result::Ok) {
      MRL_LOG(mrl::LOG_WARNING) << "WARNING: Unable to key off sound: " << name << " - " << snd::ErrorString(result);
      // At the first instance lacking the key parameter, the warning is logged and the instances
      // after it are not keyed off.
      return;
    }
    parameter.KeyOff();
  }
}

void SoundManager::SetOnAll(InstanceMap& instances, const char* parameter, float value) {
  for (auto& [name, list] : instances)
    for (snd::Event& event : list) SetEventParameter(event, parameter, value);
}

const mrl::GameTime& SoundManager::CurrentGameTime() const {
  static const mrl::GameTime kNoTime;
  // Without a game, a default-constructed time is used.
  return GetGamePointer() ? GetGamePointer()->GetGameTime() : kNoTime;
}

void SoundManager::SetSoundVolume(float volume) {
  mSoundVolume = Clamp01(volume);
  // Computed once after the clamp, this value includes mute and fade.
  const float effective = EffectiveSoundVolume();
  const mrl::GameTime& time = CurrentGameTime();
  ForEachInGroup<OC::SoundPlayer>([&](OC::SoundPlayer& player) {
    player.SetVolume(effective);
    player.Update(time);
  });
  ForEachInGroup<OC::Type_SoundEmitter>([&](OC::Type_SoundEmitter& emitter) {
    if (!emitter.IsPrepared()) return;
    emitter.SetParameter(kVolumeParameter, effective);
    emitter.Update(time);
  });
  SetOnAll(mSoundInstances, kVolumeParameter, effective);
  SetOnAll(mAmbientInstances, kVolumeParameter, effective);
  // UI instances get the unfaded volume, as StartVolume gives them.
  SetOnAll(mUIInstances, kVolumeParameter, mSoundMuted ? 0.0f : mSoundVolume);
}

void SoundManager::SetMuteSound(bool muted) {
  if (muted == mSoundMuted) return;
  mSoundMuted = muted;
  // Re-applying the stored volume pushes the mute to everything.
  SetSoundVolume(mSoundVolume);
}

void SoundManager::ApplyMusicVolume() {
  SetOnAll(mMusicInstances, kVolumeParameter, mMusicMuted ? 0.0f : mMusicVolume * mMusicFade);
}

void SoundManager::SetMusicVolume(float volume) {
  mMusicVolume = Clamp01(volume);
  ApplyMusicVolume();
}

void SoundManager::SetMuteMusic(bool muted) {
  if (muted == mMusicMuted) return;
  mMusicMuted = muted;
  mMusicVolume = Clamp01(mMusicVolume);
  ApplyMusicVolume();
}

void SoundManager::SetSoundPitch(float pitch) {
  mPitch = Clamp01(pitch);
  // The pitch is clamped to 0 to 1. Of the manager's own instances, only the sound map gets it; UI
  // instances keep the pitch they started with.
  ForEachInGroup<OC::SoundPlayer>([this](OC::SoundPlayer& player) { player.SetPitch(mPitch); });
  ForEachInGroup<OC::Type_SoundEmitter>([this](OC::Type_SoundEmitter& emitter) {
    if (emitter.IsPrepared()) emitter.SetParameter(kPitchParameter, mPitch);
  });
  SetOnAll(mSoundInstances, kPitchParameter, mPitch);
}

void SoundManager::FadeAll(float target, float seconds) {
  // Both fades share the target and time, and Update steps them. Target 0 over 2 seconds lowers
  // each fade by 0.5 per second.
  mSoundFadeTarget = mMusicFadeTarget = target;
  mSoundFadeTime = mMusicFadeTime = seconds;
}

bool SoundManager::FadeAllComplete() const {
  // Exact comparison suffices because StepFade clamps to the target exactly.
  return mSoundFade == mSoundFadeTarget && mMusicFade == mMusicFadeTarget;
}

void SoundManager::PauseSound(bool paused) {
  if (paused == mSoundPaused) return;
  mSoundPaused = paused;
  ForEachInGroup<OC::SoundPlayer>([paused](OC::SoundPlayer& player) { player.Pause(paused); });
  ForEachInGroup<OC::Type_SoundEmitter>([paused](OC::Type_SoundEmitter& emitter) {
    if (emitter.IsPrepared()) emitter.GetSoundEvent().SetPaused(paused);
  });
  // Only the sound map is paused here; UI instances keep playing.
  for (auto& [name, list] : mSoundInstances)
    for (snd::Event& event : list) event.SetPaused(paused);
}

void SoundManager::PauseMusic(bool paused) {
  if (paused == mMusicPaused) return;
  mMusicPaused = paused;
  // Pausing music pauses ambient instances too.
  for (InstanceMap* map : {&mMusicInstances, &mAmbientInstances})
    for (auto& [name, list] : *map)
      for (snd::Event& event : list) event.SetPaused(paused);
}

void SoundManager::ChainMode(bool chained) {
  SetOnAll(mMusicInstances, kChainParameter, chained ? 1.0f : 0.0f);
  SetOnAll(mAmbientInstances, kChainParameter, chained ? 1.0f : 0.0f);
}

}  // namespace tvk

namespace tvk {

// Every key is read on its own, so a damaged or partial file still gives
// the keys it holds; what cannot be read is logged and keeps its value.
void SoundManager::LoadSettings() {
  // This is cleared so that an earlier read failure is not carried into this load.
  mUnreadSettings.Clear();
  // With no file the values keep their defaults and nothing is logged.
  if (!mrl::FileSystem::Instance().FileExists(mSettingsPath)) return;
  vlm::xml::Document document;
  try {
    document.LoadFile(mSettingsPath);
  } catch (const std::exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Sound settings " << mSettingsPath << " not read: " << error.what();
    // Recording the failure makes SaveSettings keep the unread file aside before writing over it.
    mUnreadSettings.LoadFailed(mSettingsPath);
    return;
  }
  const vlm::xml::Element root = document.FirstChildElement("Sound");
  if (!root) {
    MRL_LOG(mrl::LOG_ERROR) << "Sound settings " << mSettingsPath << " hold no \"Sound\" element; defaults stay.";
    mUnreadSettings.LoadFailed(mSettingsPath);
    return;
  }
  // The volumes are read before the mutes; each mute setter then re-applies the stored volume.
  ReadSetting(root, "SFXVolume", false);
  ReadSetting(root, "SFXMute", true);
  ReadSetting(root, "MusicVolume", false);
  ReadSetting(root, "MusicMute", true);
}

// The element's text as a number; a text that is none is logged.
template <class T>
bool ParseSetting(const std::string& path, const vlm::xml::Element& element, T& value) {
  const std::string text = element.GetText();
  if (vlm::xml::ParseText(text, value)) return true;
  MRL_LOG(mrl::LOG_ERROR) << path << ":" << element.GetRow() << ": \"" << element.Value() << "\" is no number: \""
                          << text << "\"; it keeps its value.";
  return false;
}

void SoundManager::ReadSetting(const vlm::xml::Element& root, const char* key, bool isFlag) {
  const vlm::xml::Element element = root.FirstChildElement(key);
  if (!element) {
    MRL_LOG(mrl::LOG_WARNING) << mSettingsPath << ":" << root.GetRow() << ": no \"" << key << "\"; it keeps its value.";
    return;
  }
  // An element without text is passed over without a log.
  if (!element.HasText()) return;
  const std::string_view name(key);
  int flag = 0;
  float volume = 0.0f;
  // Flags parse as int and volumes as float; only the value that was parsed is used below.
  if (isFlag ? !ParseSetting(mSettingsPath, element, flag) : !ParseSetting(mSettingsPath, element, volume)) return;
  // Any key other than the first three is taken as MusicMute; LoadSettings passes only the four
  // keys.
  if (name == "SFXVolume")
    SetSoundVolume(volume);
  else if (name == "SFXMute")
    SetMuteSound(flag == 1);
  else if (name == "MusicVolume")
    SetMusicVolume(volume);
  else
    SetMuteMusic(flag == 1);
}

bool SoundManager::SaveSettings() {
  // If the unread file cannot be kept aside, nothing is written.
  if (!mUnreadSettings.KeepAsideBeforeSave(mSettingsPath)) return false;
  try {
    vlm::xml::Document document;
    vlm::xml::Element root = document.AppendElement("Sound");
    // Only the volumes and mutes are written; pitch and fades are not kept.
    root.AppendElement("SFXVolume").SetText(vlm::xml::FormatText(mSoundVolume));
    root.AppendElement("SFXMute").SetText(mSoundMuted ? "1" : "0");
    root.AppendElement("MusicVolume").SetText(vlm::xml::FormatText(mMusicVolume));
    root.AppendElement("MusicMute").SetText(mMusicMuted ? "1" : "0");
    document.SaveFile(mSettingsPath);
    // The result is true only when SaveFile did not throw.
    return true;
  } catch (const std::exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Sound settings not written to " << mSettingsPath << ": " << error.what();
    return false;
  }
}

}  // namespace tvk
