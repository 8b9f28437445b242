#pragma once
#include "Graphics/HeatHazeVolume.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

// A box of its object in which the drawn scene shimmers as if seen through
// hot air. It holds the box and an on switch ("on" in scripts) and lists
// itself with the scene manager while initialised: the scene's cull sets its
// in-view flag each frame and the heat-haze pass draws it while it is on and
// in view. No per-frame work of its own.
//
// The drawn box is the Transform's box ("UseTransform") or "HalfDims" on
// each side of "Offset" in the object's frame; the cull always tests the
// Transform's box.
//
// It needs its object's Transform: without one it logs that at level 8 when
// it initialises and stays listed, out of view and undrawn; a Transform
// removed later is let go of the same way.
class HeatHaze final : public MemberComponent, public HeatHazeVolume {
 public:
  explicit HeatHaze(mrl::Object& owner);
  // Leaves the scene's heat-haze list, every entry of it.
  ~HeatHaze() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Joins the scene's heat-haze list (again on each call) and finds the
  // Transform.
  void Initialise() override;
  // Leaves the scene's heat-haze list (one entry).
  void Shutdown() override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  // "Boolean" "On", "Boolean" "UseTransform", "Vector3" "Offset" and
  // "Vector3" "HalfDims".
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;
};

}  // namespace tvk::OC
