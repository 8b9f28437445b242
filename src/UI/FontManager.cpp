#include "UI/FontManager.h"

namespace tvk {

FontManager::FontManager(mrl::Game& game) : mrl::GameComponent(game) { mEnabled = false; }

FontManager::~FontManager() = default;

}  // namespace tvk
