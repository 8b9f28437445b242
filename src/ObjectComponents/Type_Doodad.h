#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags a decorative object; such objects are listed in the group
// "Type_Doodad".
class Type_Doodad final : public TypeTag<Type_Doodad> {
 public:
  using TypeTag::TypeTag;
};

}  // namespace tvk::OC
