#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <string>
#include <unordered_map>
#include <vector>

#include "ObjectComponents/Updatable.h"
#include "Sound/SoundEvent.h"
#include "vlm/Xml/Element.h"

namespace tvk::OC {

class Transform;

// Gives its object named sound events that scripts play, stop and key off,
// and that follow the object in 3D; "PlaySignal" also posts a sound signal
// so that AI agents hear what it plays. Events are named by their name in the
// sound project (a path inside its group) or by an alias.
//
// The Transform is looked up on every use, so one that a script removes
// leaves nothing dangling; without one the player logs it when it
// initialises and plays nothing. When it shuts down its sounds go on for one
// more second, ended by the sound manager.
class SoundPlayer final : public WithComponentFile<Updatable> {
 public:
  static constexpr float kShutdownTailSeconds = 1.0f;

  explicit SoundPlayer(mrl::Object& owner);
  ~SoundPlayer() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Joins the group, reads every event's parameters, sets volume and pitch.
  void Initialise() override;
  // Leaves the group and hands every playing instance to the sound manager
  // for a one-second tail.
  void Shutdown() override;
  // One "Event" element per event, its text the event name, its first alias
  // in the attribute "name".
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // Follows the object: position, body velocity and forward vector.
  void Update(const mrl::GameTime& gameTime) override;

  // The playing sound event, or null (unknown name, paused, too far from the
  // listener, no Transform, event not found).
  SoundEvent* Play(const std::string& name);
  // Plays and, when the event carries signal strength and range, posts a
  // sound signal with them.
  void PlaySignal(const std::string& name, int extra);
  void Stop(const std::string& name);
  void StopAll();
  void KeyOff(const std::string& name);

  // Used by the sound manager.
  void SetVolume(float volume);
  void SetPitch(float pitch);
  void Pause(bool paused);

  // The sound event of an event name or alias; null for neither.
  SoundEvent* Find(const std::string& name);
  const std::unordered_map<std::string, SoundEvent>& GetEvents() const { return mEvents; }
  const std::unordered_map<std::string, std::string>& GetAliases() const { return mAliases; }

 private:
  void SetOnAll(const char* parameter, float value);
  SoundEvent::Attributes AttributesOf(const Transform& transform) const;
  void ReadEvent(const vlm::xml::Element& element);

  // Event names in the order they were read, so writes repeat.
  std::vector<std::string> mOrder;
  std::unordered_map<std::string, SoundEvent> mEvents;
  std::vector<std::string> mAliasOrder;
  std::unordered_map<std::string, std::string> mAliases;
};

}  // namespace tvk::OC
