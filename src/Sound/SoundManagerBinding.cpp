// The sound manager's script class "SoundManager" (instance: the global
// "_sounds") and the opaque "SoundEvent" that a sound player's "play" returns.
#include <Bind/Bind.h>

#include "Sound/SoundEvent.h"
#include "Sound/SoundManager.h"
#include "Tools/ScriptEngine.h"

namespace tvk {
namespace {

void BindSoundManager() {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return;
  bind::Class<SoundEvent>(engine.GetNamespace("tvk"), "SoundEvent");
  bind::Class<SoundManager>(engine.GetNamespace("tvk"), "SoundManager")
      .Func("playsnd", &SoundManager::PlaySound)
      .Func("playsnd", &SoundManager::PlaySoundAt)
      .Func("stopsnd", &SoundManager::StopSound)
      .Func("playmusic", &SoundManager::PlayMusic)
      .Func("stopmusic", &SoundManager::StopMusic)
      .Func("pausemusic", &SoundManager::PauseMusic)
      .Func("pausesnd", &SoundManager::PauseSound)
      .Func("PlayUI", &SoundManager::PlayUI)
      .Func("playambient", &SoundManager::PlayAmbient)
      .Func("stopambient", &SoundManager::StopAmbient)
      .Func("SNDPaused", &SoundManager::IsSoundPaused)
      .Func("MUSICPaused", &SoundManager::IsMusicPaused)
      .Func("getsndvolume", &SoundManager::GetSoundVolume)
      .Func("getmusicvolume", &SoundManager::GetMusicVolume)
      .Func("setsndvolume", &SoundManager::SetSoundVolume)
      .Func("setsndpitch", &SoundManager::SetSoundPitch)
      .Func("keyoffsnd", &SoundManager::KeyOffSound)
      .Func("FadeAll", &SoundManager::FadeAll)
      .Func("FadeAllComplete", &SoundManager::FadeAllComplete)
      .Func("setmutesnd", &SoundManager::SetMuteSound)
      .Func("setmutemusic", &SoundManager::SetMuteMusic)
      .Func("getmutesnd", &SoundManager::IsSoundMuted)
      .Func("getmutemusic", &SoundManager::IsMusicMuted)
      .Func("SetCamAsListener", &SoundManager::SetCameraAsListener)
      .Func("ChainMode", &SoundManager::ChainMode)
      .Func("setmusicvolume", &SoundManager::SetMusicVolume);
}

[[maybe_unused]] const bool sSoundManagerBound = [] {
  BindSoundManager();
  return true;
}();

}  // namespace
}  // namespace tvk
