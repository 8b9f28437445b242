#include "UI/FontManager.h"

namespace tvk {

FontManager::FontManager(mrl::Game& game) : mrl::GameComponent(game) { mEnabled = false; }

FontManager::~FontManager() = default;

Font* FontManager::GetFont(const std::string&, uint32_t) const { return nullptr; }

void FontManager::AddFont(const std::string&, uint32_t) {}

Font* FontManager::FindOrAddFont(const std::string& resource, uint32_t size) { return GetFont(resource, size); }

void FontManager::Shutdown() { mFonts.clear(); }

}  // namespace tvk
