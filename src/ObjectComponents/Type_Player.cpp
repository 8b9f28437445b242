#include "ObjectComponents/Type_Player.h"

#include "Core/CheckpointSystem.h"
#include "Core/LevelManager.h"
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
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>()) {
    checkpoints->OnCheckpointBeginSave.Add<Type_Player, &Type_Player::OnBeginSave>(this);
    checkpoints->OnCheckpointSave.Add<Type_Player, &Type_Player::OnSave>(this);
  }
}

void Type_Player::Shutdown() {
  if (CheckpointSystem* checkpoints = mrl::Services::Get<CheckpointSystem>()) {
    checkpoints->OnCheckpointSave.Remove<Type_Player, &Type_Player::OnSave>(this);
    checkpoints->OnCheckpointBeginSave.Remove<Type_Player, &Type_Player::OnBeginSave>(this);
  }
  TypeTag::Shutdown();
}

void Type_Player::OnBeginSave(const char*, mrl::Uint32) {}

void Type_Player::OnSave(const char*, mrl::Uint32) {}

}  // namespace tvk::OC
