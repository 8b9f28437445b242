#pragma once
#include <memory>

#include "AI/PatrolEvent.h"

namespace tvk {

// The common frame of the concrete patrol steps: the kind name Kind::kKind,
// Clone as a copy of the kind, and the kind's own XML members written and
// read from its one list, Kind::ForEachMember(self, visit).
template <class Kind>
class PatrolEventKind : public PatrolEvent {
 public:
  using PatrolEvent::PatrolEvent;

  std::unique_ptr<PatrolEvent> Clone() const override {
    return std::unique_ptr<PatrolEvent>(new Kind(static_cast<const Kind&>(*this)));
  }
  const char* GetKindName() const override { return Kind::kKind; }

 protected:
  void WriteMembers(vlm::xml::Element& element) const override {
    Kind::ForEachMember(static_cast<const Kind&>(*this), MemberSaver{{this, element}});
  }
  void ReadMembers(const vlm::xml::Element& element) override {
    Kind::ForEachMember(static_cast<Kind&>(*this), MemberLoader{{this, element}});
  }
};

}  // namespace tvk
