#pragma once
#include "vlm/util/XMLObjectComponent.h"

namespace tvk::OC {

// The base of the components that keep members in XML and use the standard
// component file: a "Component" element holding what the component writes
// into its node. XML errors in the file are logged at level 8 and the
// component keeps every value that was not read. The node operations,
// Initialise and Shutdown stay with the component.
class MemberComponent : public vlm::XMLObjectComponent {
 public:
  explicit MemberComponent(mrl::Object& owner);
  ~MemberComponent() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  void Serialise(const mrl::FileInfo& file) const override;
  void Deserialise(const mrl::FileInfo& file) override;
};

}  // namespace tvk::OC
