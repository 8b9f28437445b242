#pragma once
#include <cmath>

#include "ObjectComponents/TypeTag.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

// The physics body of a wall or a trap: a box one level-grid square wide,
// as the body's own box setter derives it from a size.
struct GridSquareBox {
  static constexpr mrl::Uint32 sBoxShape = 2;

  mrl::Uint32 shape = sBoxShape;
  mrl::Vector3<float> size;
  mrl::Vector3<float> halfExtents;
  // Only x and z enter: bodies are tested against each other on the floor.
  float radius = 0.0f;

  static GridSquareBox ForSquareSize(float squareSize) {
    GridSquareBox box;
    box.size = {squareSize, squareSize, squareSize};
    box.halfExtents = box.size * 0.5f;
    box.radius = std::sqrt(box.halfExtents.x * box.halfExtents.x + box.halfExtents.z * box.halfExtents.z);
    return box;
  }
};

// A type tag whose object's body becomes a grid-square box when it
// initialises (walls and traps share it).
//
// The physics subsystem is not built yet: there is no physics component to
// reshape, so for now Initialise only joins the group. Once the physics
// component exists, Initialise gives its body GridSquareBox::ForSquareSize
// of the level grid's square size when the object has one, and changes
// nothing else of the body.
template <class T>
class GridSquareBodyTag : public TypeTag<T> {
 public:
  using TypeTag<T>::TypeTag;
};

}  // namespace tvk::OC
