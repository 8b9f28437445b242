#pragma once
#include "vlm/util/XMLObjectComponent.h"

namespace tvk::OC {

// The base of the components that keep no members in XML (the type tags,
// kill-on-reload): their "Component" element has no children, and their
// component file is the shared empty form. Initialise and Shutdown stay
// with the component.
class MemberlessComponent : public vlm::XMLObjectComponent {
 public:
  explicit MemberlessComponent(mrl::Object& owner);
  ~MemberlessComponent() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  void Serialise(const mrl::FileInfo& file) const override;
  void Deserialise(const mrl::FileInfo& file) override;
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;
};

}  // namespace tvk::OC
