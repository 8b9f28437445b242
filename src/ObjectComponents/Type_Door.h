#pragma once
#include "mrl/Delegate.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk::OC {

// A door, open or closed (the default). Its object's physics body collides
// only while it is closed, a closed door blocks grid cells and paths, and
// every change is announced through OnDoorChange, which object scripts hear
// as "OnDoorChange" ("regdoorchange"). In the group "Type_Door" from
// Initialise to Shutdown.
class Type_Door final : public vlm::XMLObjectComponent {
 public:
  explicit Type_Door(mrl::Object& owner);
  ~Type_Door() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Joins the group and makes the body collide exactly while closed.
  void Initialise() override;
  void Shutdown() override;
  void Serialise(const mrl::FileInfo& file) const override;
  void Deserialise(const mrl::FileInfo& file) override;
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
