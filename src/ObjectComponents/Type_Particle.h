#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags an object that shows a particle effect; such objects are listed in the group
// "Type_Particle".
class Type_Particle final : public TypeTag<Type_Particle> {
 public:
  using TypeTag::TypeTag;
};

}  // namespace tvk::OC
