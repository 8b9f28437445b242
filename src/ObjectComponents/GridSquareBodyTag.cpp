/*
 * Resizes an object's physics body to a cube one level-grid square wide, using the square size
 * from the level manager.
 */
#include "ObjectComponents/GridSquareBodyTag.h"

#include "Core/LevelManager.h"
#include "ObjectComponents/Physics.h"
#include "Physics/Body.h"
#include "mrl/Object.h"
#include "mrl/Services.h"

namespace tvk::OC {

void ShapeBodyAsGridSquare(const mrl::ObjectComponent& tag) {
  const Physics* physics = tag.mObject->GetComponents().Get<Physics>();
  const LevelManager* levels = mrl::Services::Get<LevelManager>();
  if (!physics || !physics->mBody || !levels) return;
  // A square size of 2 gives a size of (2, 2, 2) to the body's box setter.
  physics->mBody->SetBox(GridSquareBox::ForSquareSize(levels->mSystem.GetSquareSize()).size);
}

}  // namespace tvk::OC
