#pragma once
#include <string>
#include <vector>

namespace snd {

// A position, velocity or direction in the right-handed world of the game.
struct Vector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// How GetEvent hands out an instance: a playable one, or one that only
// answers questions about the event (its parameters) and never sounds.
constexpr unsigned EVENT_DEFAULT = 0;
constexpr unsigned EVENT_INFOONLY = 4;

// Bits of Event::GetState.
constexpr unsigned EVENT_STATE_READY = 0x1;
constexpr unsigned EVENT_STATE_PLAYING = 0x8;
// The instance sounds or is paused: it still holds a voice.
constexpr unsigned EVENT_STATE_CHANNELSACTIVE = 0x10;
constexpr unsigned EVENT_STATE_INFOONLY = 0x20;

// Where the mix goes.
enum class Output {
  Default,   // the system's default output device; silent when there is none
  Loopback,  // nothing is played: the caller renders the mix (tests, benchmarks)
  NoSound,   // the mix runs on the clock and is thrown away
};

enum class SpeakerMode { Stereo };

enum class LoopMode { None, Whole, Sustain };
enum class LimitBehaviour { StealOldest, Refuse };
enum class ParameterEffect { None, Volume, Pitch };

// One parameter of an event as the project declares it. The effect maps the
// value linearly from [min, max] onto [from, to], a factor on the event's
// gain or pitch.
struct ParameterDescription {
  std::string name;
  float min = 0.0f;
  float max = 1.0f;
  ParameterEffect effect = ParameterEffect::None;
  float from = 0.0f;
  float to = 1.0f;
};

// One event as the project declares it. Times are in seconds.
struct EventDescription {
  std::string name;
  std::string path;  // group path and name, "GROUP/sub/name"
  std::vector<std::string> files;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool is3D = false;
  float minDistance = 1.0f;
  float maxDistance = 10000.0f;
  float rolloff = 1.0f;
  LoopMode loop = LoopMode::None;
  float sustainStart = 0.0f;
  float sustainEnd = 0.0f;
  bool stream = false;
  int maxInstances = 0;  // 0: no limit
  LimitBehaviour onLimit = LimitBehaviour::StealOldest;
  float fadeOut = 0.0f;
  std::vector<ParameterDescription> parameters;
};

}  // namespace snd
