#pragma once
#include "ObjectComponents/MemberComponent.h"
#include "ObjectComponents/Updatable.h"

namespace tvk::OC {

// A component without XML members that ticks in the game's own updatables
// rather than in the component update set, so pausing object updates does
// not stop it (the cut-scene camera's control and shake). It joins the game
// when constructed and leaves it when destroyed.
class GameTickedComponent : public WithComponentFile<Updatable> {
 public:
  explicit GameTickedComponent(mrl::Object& owner);
  ~GameTickedComponent() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Nothing to write or read.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;
};

}  // namespace tvk::OC
