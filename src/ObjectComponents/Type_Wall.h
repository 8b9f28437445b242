#pragma once
#include "ObjectComponents/GridSquareBodyTag.h"

namespace tvk::OC {

// Tags a wall: a grid object whose object has one blocks its cell and paths.
class Type_Wall final : public GridSquareBodyTag<Type_Wall> {
 public:
  // Added to an object already in the grid, it blocks the object's cell now.
  explicit Type_Wall(mrl::Object& owner);
};

}  // namespace tvk::OC
