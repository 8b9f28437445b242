#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags an object the player can pick up; such objects are listed in the group
// "Type_Collectible".
class Type_Collectible final : public TypeTag<Type_Collectible> {
 public:
  using TypeTag::TypeTag;
};

}  // namespace tvk::OC
