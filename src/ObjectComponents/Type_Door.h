#pragma once
#include "mrl/Delegate.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

// A door, open or closed (the default). Its object's physics body collides
// only while it is closed, a closed door blocks grid cells and paths, and
// every change is announced through OnDoorChange, which object scripts hear
// as "OnDoorChange" ("regdoorchange"). In the group "Type_Door" from
// Initialise to Shutdown.
class Type_Door final : public MemberComponent {
 public:
  explicit Type_Door(mrl::Object& owner);
  ~Type_Door() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  // Joins the group and makes the body collide exactly while closed.
  void Initialise() override;
  void Shutdown() override;
  // "Open" (Boolean). Reading sets the state without an event and without
  // touching the body; Initialise aligns the body.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  const bool& IsOpen() const { return mOpen; }
  // A new state fires OnDoorChange with it first (subscribers still read the
  // old state), then takes effect and updates the body; the same state does
  // nothing.
  void SetOpen(const bool& open);

  // Fired with the new state.
  DelegateList<bool> OnDoorChange;
  bool mOpen = false;

 private:
  void UpdateBodyCollision();
};

}  // namespace tvk::OC
