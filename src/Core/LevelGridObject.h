#pragma once
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

// What the level grid needs of an object that stands in it: the object, its
// current position, whether it moves (the grid then re-files it every
// frame) and the position at which the grid last filed it, which the grid
// writes. The grid-object component is built on this; the grid keeps
// pointers to it between its add and its remove.
class LevelGridObject {
 public:
  LevelGridObject() = default;
  LevelGridObject(const LevelGridObject&) = delete;
  LevelGridObject& operator=(const LevelGridObject&) = delete;

  mrl::Object* mOwner = nullptr;
  // The object's live position (its transform's), or null before it has one.
  const mrl::Vector3<float>* mPosition = nullptr;
  bool mGridUpdate = false;
  mrl::Vector3<float> mLastEnteredPosition;

  mrl::Vector3<float> GetCurrentPosition() const { return mPosition ? *mPosition : mrl::Vector3<float>(); }

 protected:
  ~LevelGridObject() = default;
};

}  // namespace tvk
