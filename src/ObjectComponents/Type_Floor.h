#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags a floor piece; such objects are listed in the group
// "Type_Floor".
class Type_Floor final : public TypeTag<Type_Floor> {
 public:
  using TypeTag::TypeTag;
};

}  // namespace tvk::OC
