#pragma once
#include <string>

#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

// Marks a unit character and carries its two unit type identifiers, which
// scripts read and scripted regions match. In the group "Type_Unit" from
// Initialise to Shutdown.
class Type_Unit final : public MemberComponent {
 public:
  explicit Type_Unit(mrl::Object& owner);
  ~Type_Unit() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  void Initialise() override;
  void Shutdown() override;
  // "UnitTypeID" and "UnitTypeID2" (String); an element without text reads
  // as the empty text.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  std::string mUnitTypeID;
  std::string mUnitTypeID2;
};

}  // namespace tvk::OC
