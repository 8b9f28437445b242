/*
 * Adds itself to the game's updatables when constructed and removes itself when destroyed, so it
 * ticks for as long as it exists; it writes and reads nothing.
 */
#include "ObjectComponents/GameTickedComponent.h"

#include "mrl/Game.h"
#include "mrl/Services.h"

namespace tvk::OC {

// If the Game service is absent here, the component is never added and never ticks.
GameTickedComponent::GameTickedComponent(mrl::Object& owner) : WithComponentFile<Updatable>(owner, false) {
  if (mrl::Game* game = mrl::Services::Get<mrl::Game>()) game->AddUpdatable(this);
}

GameTickedComponent::~GameTickedComponent() {
  if (mrl::Game* game = mrl::Services::Get<mrl::Game>()) game->RemoveUpdatable(this);
}

void GameTickedComponent::Serialise(vlm::xml::Node*) const {}

void GameTickedComponent::Deserialise(const vlm::xml::Node*) {}

}  // namespace tvk::OC
