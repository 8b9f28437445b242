#pragma once
#include "ObjectComponents/MemberlessComponent.h"

namespace tvk::OC {

// Keeps its object out of level and checkpoint files: only its presence
// counts. It has no object group.
class Type_Nosave final : public MemberlessComponent {
 public:
  using MemberlessComponent::MemberlessComponent;

  void Initialise() override {}
  void Shutdown() override {}
};

}  // namespace tvk::OC
