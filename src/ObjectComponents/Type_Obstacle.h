#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags an object that stands in the way; such objects are listed in the group
// "Type_Obstacle".
class Type_Obstacle final : public TypeTag<Type_Obstacle> {
 public:
  using TypeTag::TypeTag;
};

}  // namespace tvk::OC
