#include "ParticleEffects/ParticleEffectsManager.h"

namespace tvk {

ParticleEffectsManager::ParticleEffectsManager(mrl::Game& game) : mrl::GameComponent(game) {}

ParticleEffectsManager::~ParticleEffectsManager() = default;

}  // namespace tvk
