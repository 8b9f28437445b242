#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags an object of the doodile kind; such objects are listed in the group
// "Type_Doodile".
class Type_Doodile final : public TypeTag<Type_Doodile> {
 public:
  using TypeTag::TypeTag;
};

}  // namespace tvk::OC
