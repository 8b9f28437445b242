#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <optional>
#include <string>

#include "ObjectComponents/Updatable.h"
#include "Sound/SoundEvent.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

class Transform;

// A placed ambience source: one event of the sound group "EMITTER" that the
// sound manager starts whenever the listener comes strictly within Range and
// stops when it leaves. It is also a type tag (group "Type_SoundEmitter").
//
// Its position is its object's Transform's when the object has one at
// Initialise (looked up on every use, so a removed Transform leaves nothing
// dangling: the emitter then has no position), else its own "Position".
class Type_SoundEmitter final : public WithComponentFile<Updatable> {
 public:
  static constexpr mrl::Uint32 kNotPrepared = 1;
  static constexpr mrl::Uint32 kPlaying = 2;
  static constexpr mrl::Uint32 kWaiting = 4;

  explicit Type_SoundEmitter(mrl::Object& owner);
  ~Type_SoundEmitter() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Joins the group, decides where the position comes from and prepares the
  // event when it has a name.
  void Initialise() override;
  // Leaves the group and stops every instance.
  void Shutdown() override;
  // "Range", "EventName" and, only without a Transform, "Position".
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // Keeps the playing instances at the position (no velocity, facing up).
  void Update(const mrl::GameTime& gameTime) override;

  // Called by the sound manager when the listener comes within range.
  void Start();
  // Called by it when the listener leaves: back to waiting, silent.
  void StopPlaying();

  // The position the range is measured from; false when it has none.
  bool GetPosition(mrl::Vector3<float>& position) const;
  bool IsPrepared() const { return !(mFlags & kNotPrepared); }
  bool IsPlaying() const { return mFlags & kPlaying; }
  bool IsWaiting() const { return mFlags & kWaiting; }
  mrl::Uint32 GetFlags() const { return mFlags; }
  SoundEvent& GetSoundEvent() { return mSoundEvent; }
  const SoundEvent& GetSoundEvent() const { return mSoundEvent; }
  // Sets the parameter on the sound event, only once prepared.
  void SetParameter(const std::string& name, float value);

  float mRange = 0.0f;
  std::string mEventName;

 private:
  void Prepare();
  void FollowPosition();
  Transform* FindTransform() const;

  mrl::Uint32 mFlags = kNotPrepared | kWaiting;
  // Decided at Initialise: the position is the Transform's.
  bool mFollowsTransform = false;
  // The emitter's own position, for an object without Transform.
  std::optional<mrl::Vector3<float>> mOwnPosition;
  SoundEvent mSoundEvent;
};

}  // namespace tvk::OC
