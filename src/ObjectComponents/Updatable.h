#pragma once
#include "mrl/IUpdatable.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk::OC {

// A component that is updated once a frame by the component update set (the
// OCUpdateDrawHandler service), which the pause system can switch off as a
// whole. Components that tick through the game's own updatables, or join
// the set only on demand, pass false and call JoinUpdateSet themselves.
class Updatable : public vlm::XMLObjectComponent, public mrl::IUpdatable {
 public:
  Updatable(mrl::Object& owner, bool joinUpdateSet);
  // Leaves the update set (nothing happens when it is not there).
  ~Updatable() override;

  void JoinUpdateSet();
  void LeaveUpdateSet();
};

}  // namespace tvk::OC
