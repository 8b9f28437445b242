#pragma once
#include "mrl/Vector3.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

// A waypoint: a position snapped to the centre of its level-grid cell, by
// which the object's Type_GridObject files the object, and a claim flag
// with which the path finder hands each waypoint out once.
//
// In the group "Type_Waypoint" from Initialise to Shutdown. When the
// waypoint goes while its grid object stays, the grid object goes back to
// the Transform's position.
class Type_Waypoint final : public MemberComponent {
 public:
  explicit Type_Waypoint(mrl::Object& owner);
  ~Type_Waypoint() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  void Initialise() override;
  void Shutdown() override;
  // "Position" (Vector3); written as it stands, so snapped once initialised.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  mrl::Vector3<float> mPosition{0.0f, 0.0f, 0.0f};
  // Set by the path finder when it takes the waypoint; never cleared here.
  bool mClaimed = false;
};

}  // namespace tvk::OC
