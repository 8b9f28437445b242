#pragma once
#include "ObjectComponents/GridSquareBodyTag.h"

namespace tvk::OC {

// Tags a trap: its body is shaped like a wall's, but it does not block cells.
class Type_Trap final : public GridSquareBodyTag<Type_Trap> {
 public:
  using GridSquareBodyTag::GridSquareBodyTag;
};

}  // namespace tvk::OC
