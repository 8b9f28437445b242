#include "Sound/SoundManager.h"

namespace tvk {

SoundManager::SoundManager(mrl::Game& game) : mrl::GameComponent(game) {}

SoundManager::~SoundManager() = default;

}  // namespace tvk
