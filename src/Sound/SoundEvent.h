#pragma once
#include <Bind/Life.h>

#include <string>
#include <utility>
#include <vector>

#include "SoundEvents/Event.h"
#include "mrl/Vector3.h"

namespace tvk {

// One named sound source of an object: where it is, the values it wants on
// its event parameters, and the instances playing for it. The owner starts
// instances and hands them over; Update then keeps them placed and
// parameterised every frame and releases each one once it has ended.
//
// Scripts see it as the result of a sound player's "play"; the script
// instances become stale when the sound event is destroyed (bind::Tracked).
class SoundEvent : public bind::Tracked {
 public:
  // The 3D record handed to every instance: position, velocity and the
  // forward orientation.
  struct Attributes {
    mrl::Vector3<float> position{0.0f, 0.0f, 0.0f};
    mrl::Vector3<float> velocity{0.0f, 0.0f, 0.0f};
    mrl::Vector3<float> orientation{0.0f, 0.0f, 0.0f};
    bool operator==(const Attributes&) const = default;
  };

  // Places the instance, gives it every parameter value and keeps it. An
  // instance added while the sound event is paused starts paused, so a
  // paused source never sounds. The owner starts it afterwards.
  void AddInstance(snd::Event event);
  // Takes the attributes, then re-applies place and parameters to every
  // instance that still sounds; the others are stopped, released and dropped.
  // Only what changed since the last update is handed to the layer again:
  // nothing else writes an instance's place or parameters, so the instances
  // end up as if everything were re-applied.
  void Update(const Attributes& attributes);
  // Stops and releases every instance.
  void StopAll();
  // Keys off every instance through the named parameter; at the first
  // failure logs a warning and keys off no further instance.
  void KeyOff(const std::string& parameterName);
  // Pauses or resumes every instance when the state changes.
  void SetPaused(bool paused);
  bool IsPaused() const { return mPaused; }

  // A parameter and its value; a name already present keeps its value.
  void AddParameter(const std::string& name, float value);
  // Changes a parameter that is present (others are ignored); the value
  // reaches the instances at the next Update.
  void SetParameter(const std::string& name, float value);
  // False when the parameter is not present.
  bool GetParameter(const std::string& name, float& value) const;
  // Every parameter of the event except the key-off one, at the bottom of its
  // range, as the information instance lists them.
  void AddParametersOf(const snd::Event& info);

  const std::vector<snd::Event>& GetInstances() const { return mInstances; }
  // Hands every instance over (for a tail that someone else ends); the
  // sound event keeps none afterwards.
  std::vector<snd::Event> TakeInstances();
  const Attributes& GetAttributes() const { return mAttributes; }

 private:
  void ApplyAttributes(snd::Event& event) const;
  void ApplyParameters(snd::Event& event) const;

  bool mPaused = false;
  Attributes mAttributes;
  // In the order they were added: a few names, looked up by comparison.
  std::vector<std::pair<std::string, float>> mParameters;
  // A parameter changed since the instances last got the values.
  bool mParametersChanged = false;
  std::vector<snd::Event> mInstances;
};

// The instance has a voice (it sounds or is paused).
bool HasActiveChannels(const snd::Event& event);
// Stops an instance (through its fade-out unless immediate) and releases it.
void StopAndRelease(snd::Event& event, bool immediate = false);
// Sets the instance's parameter when it has it; a missing parameter or a
// stale instance is passed over silently.
void SetEventParameter(snd::Event& event, const std::string& name, float value);
// The layer's vector for one of ours.
snd::Vector ToSoundVector(const mrl::Vector3<float>& vector);

}  // namespace tvk
