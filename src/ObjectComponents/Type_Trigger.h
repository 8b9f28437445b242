#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Tags an object that sets something off when reached; such objects are listed in the group
// "Type_Trigger".
class Type_Trigger final : public TypeTag<Type_Trigger> {
 public:
  using TypeTag::TypeTag;
};

}  // namespace tvk::OC
