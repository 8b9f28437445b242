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

// Gives the physics body of the tag's object, when it has one, the box of
// one level-grid square (the body's own box setter derives the half extents
// and the radius); nothing else of the body changes. Without a Physics
// component, or without the level manager, nothing happens.
void ShapeBodyAsGridSquare(const mrl::ObjectComponent& tag);

// A type tag whose object's body becomes a grid-square box when it
// initialises (walls and traps share it). Shutdown only leaves the group:
// the body keeps its box.
template <class T>
class GridSquareBodyTag : public TypeTag<T> {
 public:
  using TypeTag<T>::TypeTag;

  void Initialise() override {
    TypeTag<T>::Initialise();
    ShapeBodyAsGridSquare(*this);
  }
};

}  // namespace tvk::OC
