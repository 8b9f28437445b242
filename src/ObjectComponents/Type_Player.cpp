/*
 * Ties the player marker to checkpoint saves. Initialise hooks the checkpoint system's before-save
 * and after-save events. OnBeginSave records the player's height and visibility, then stands the
 * player on the level floor and shows it. OnSave restores both. mSavePending links the two steps,
 * so a restore happens only after a lift.
 */
#include "ObjectComponents/Type_Player.h"

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"
#include "mrl/Object.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Player> sStartup;
}

Type_Player::Type_Player(mrl::Object& owner) : TypeTag(owner) {}

Type_Player::~Type_Player() = default;

void Type_Player::Initialise() {
  TypeTag::Initialise();
  // Without a checkpoint system, nothing is hooked and saves leave the player alone.
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>()) {
    checkpoints->OnCheckpointBeginSave.Add<Type_Player, &Type_Player::OnBeginSave>(this);
    checkpoints->OnCheckpointSave.Add<Type_Player, &Type_Player::OnSave>(this);
  }
}

void Type_Player::Shutdown() {
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>()) {
    // Unhooks in the reverse order of Initialise, before leaving the group.
    checkpoints->OnCheckpointSave.Remove<Type_Player, &Type_Player::OnSave>(this);
    checkpoints->OnCheckpointBeginSave.Remove<Type_Player, &Type_Player::OnBeginSave>(this);
  }
  TypeTag::Shutdown();
}

void Type_Player::OnBeginSave(const char*, mrl::Uint32) {
  Transform* transform = mObject->GetComponents().Get<Transform>();
  Model* model = mObject->GetComponents().Get<Model>();
  // Without both components nothing is recorded, and mSavePending stays as it was.
  if (!transform || !model) return;
  mSavedHeight = transform->mPosition.y;
  mSavedVisible = model->mVisible;
  mSavePending = true;
  const BoundingBox box = model->GetWorldBoundingBox();
  // The model's world height is computed in double. For example, a box whose y runs from 1.5 to
  // 3.5 gives 2.0.
  const double height = static_cast<double>(box.mMax.y) - box.mMin.y;
  LevelManager* levels = mrl::Services::Get<LevelManager>();
  // Without a level manager, the floor is taken as 0.
  const double floor = levels ? levels->GetFloorPosition().y : 0.0;
  // Half the height puts the box's centre over the floor, and 0.01 keeps it just clear. With
  // height 2.0 and floor 3.0, y becomes 4.01.
  transform->mPosition.y = static_cast<float>(height * 0.5 + floor + 0.01);
  model->mVisible = true;
}

// Written or not, the player is put back as it was.
void Type_Player::OnSave(const char*, mrl::Uint32, bool) {
  Transform* transform = mObject->GetComponents().Get<Transform>();
  Model* model = mObject->GetComponents().Get<Model>();
  if (!transform || !model || !mSavePending) return;
  transform->mPosition.y = mSavedHeight;
  model->mVisible = mSavedVisible;
  mSavePending = false;
}

}  // namespace tvk::OC
