#pragma once
#include "ObjectComponents/GridSquareBodyTag.h"

namespace tvk::OC {

// Tags a wall: a grid object whose object has one blocks its cell and paths.
class Type_Wall final : public GridSquareBodyTag<Type_Wall> {
 public:
  using GridSquareBodyTag::GridSquareBodyTag;
};

}  // namespace tvk::OC
