#pragma once
#include <vector>

#include "mrl/Hash.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk {

namespace OC {
class Transform;
}

// One place in a formation, relative to the formation's centre.
struct FormationSlot {
  mrl::Vector3<float> position;
};

// A unit of a formation: its object's Transform and its slot. The unit is
// held by its object's name; the Transform pointer only tells whether the
// object found under that name still has the Transform that joined, and is
// never read unless it does.
struct FormationUnit {
  const OC::Transform* unit = nullptr;
  mrl::Hash object;
  mrl::Uint32 slot = 0;
};

// The shape a formation's units take around its centre.
class Formation {
 public:
  using UnitList = std::vector<FormationUnit>;

  Formation() = default;
  virtual ~Formation() = default;
  Formation(const Formation&) = delete;
  Formation& operator=(const Formation&) = delete;

  // The mean of the slot positions of the units.
  virtual FormationSlot AverageSlot(const UnitList& units) = 0;
  // The position of one slot relative to the centre.
  virtual FormationSlot GetSlot(mrl::Uint32 slot) = 0;
  virtual bool CanHold(mrl::Uint32 unitCount) const = 0;
  virtual mrl::Vector3<float>& Centre() = 0;
};

}  // namespace tvk
