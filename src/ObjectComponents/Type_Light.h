#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags a light object. It initialises after the object's other components:
// Initialise sets its init order to 3, so the object is written with that
// order from then on and orders it so when initialised again.
class Type_Light final : public TypeTag<Type_Light> {
 public:
  using TypeTag::TypeTag;

  void Initialise() override;

  static constexpr int sInitOrder = 3;
};

}  // namespace tvk::OC
