#pragma once
#include <array>
#include <vector>

#include "AI/Constraint.h"
#include "AI/ContainmentProbe.h"
#include "mrl/Vector3.h"

namespace tvk {

// Keeps the object off walls, doors and enemies that its probes meet. A
// probe that hits makes the constraint violated, with a safe point
// AvoidMargin out from the hit along the surface's normal (a later hit in the
// list wins); it stays violated, steering the object to that point, until the
// object stands within its actuator's PosRadius of it.
//
// XML ("Constraint" name "Containment"): Float32 "AvoidMargin", then every
// "Probe" element (Vector3 "Vector", Float32 "Angle", Float32 "LookAhead")
// appends a probe. The probes are not written back.
class Containment final : public Constraint {
 public:
  static constexpr const char* kName = "Containment";
  static constexpr const char* kProbeElement = "Probe";
  // The categories the probes test against.
  static constexpr std::array<const char*, 3> kBlockingCategories{"Wall", "Door", "Enemy"};

  bool IsViolated(OC::Steering& steering) override;
  // The safe point becomes the destination; any flee ends.
  Goal& SuggestGoal(Goal& goal) override;
  void Serialise(vlm::xml::Node& parent) const override;
  void Deserialise(const vlm::xml::Element& element) override;
  const char* GetFactoryName() const override { return kName; }

  bool mViolated = false;
  float mAvoidMargin = 0.0f;
  mrl::Vector3f mSuggestion;
  mrl::Vector3f mHitPoint;
  mrl::Vector3f mHitNormal;
  std::vector<ContainmentProbe> mProbes;

 private:
  void ReadProbe(const vlm::xml::Element& element);
};

}  // namespace tvk
