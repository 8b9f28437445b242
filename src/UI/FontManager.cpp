/*
 * Keeps loaded fonts in a two-level table, by resource name and then size, and owns each Font
 * through a unique_ptr. AddFont turns the resource into a file path through the file system and
 * builds the Font before storing it, so the table holds only fonts whose Init succeeded.
 * FindOrAddFont adds a set of failed pairs on top, so a bad pair is tried only once.
 */
#include "UI/FontManager.h"

#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"

namespace tvk {

FontManager::FontManager(mrl::Game& game) : mrl::GameComponent(game) { mEnabled = false; }

FontManager::~FontManager() = default;

Font* FontManager::GetFont(const std::string& resource, uint32_t size) const {
  const auto sizes = mFonts.find(resource);
  if (sizes == mFonts.end()) return nullptr;
  const auto font = sizes->second.find(size);
  return font == sizes->second.end() ? nullptr : font->second.get();
}

void FontManager::AddFont(const std::string& resource, uint32_t size) {
  if (GetFont(resource, size) != nullptr) {
    MRL_LOG(mrl::LOG_ERROR) << "Font resource and size already added. " << resource << ":" << size;
    return;
  }
  const mrl::Hash name(resource);
  const mrl::FileInfo* file = mrl::FileSystem::Instance().GetResource(name);
  if (file == nullptr) {
    MRL_LOG(mrl::LOG_ERROR) << "Font resource not found. " << resource;
    return;
  }
  auto font = std::make_unique<Font>();
  font->SetName(name);
  // Init has already logged why it failed, and the unique_ptr deletes the half-built font here, so
  // nothing is registered.
  if (!font->Init(file->GetPath(), size, mScale)) return;
  mFonts[resource][size] = std::move(font);
  MRL_LOG(mrl::LOG_NONE) << resource << ":" << size << " font loaded.";
}

Font* FontManager::FindOrAddFont(const std::string& resource, uint32_t size) {
  if (Font* font = GetFont(resource, size)) return font;
  if (mFailed.count({resource, size}) != 0) return nullptr;
  AddFont(resource, size);
  Font* font = GetFont(resource, size);
  if (font == nullptr) mFailed.emplace(resource, size);
  return font;
}

void FontManager::Shutdown() {
  mFonts.clear();
  // Clearing mFailed lets a later FindOrAddFont try again the pairs that failed before shutdown.
  mFailed.clear();
}

}  // namespace tvk
