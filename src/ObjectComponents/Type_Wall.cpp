/*
 * Registers the wall tag at startup. Building a wall tells Type_GridObject that its owner has
 * changed.
 */
#include "ObjectComponents/Type_Wall.h"

#include "ObjectComponents/Type_GridObject.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Wall> sStartup;
}

// NoteChangeOf runs at construction, not Initialise, so adding the tag affects the grid at once.
Type_Wall::Type_Wall(mrl::Object& owner) : GridSquareBodyTag(owner) { Type_GridObject::NoteChangeOf(owner); }

}  // namespace tvk::OC
