#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "UI/Font.h"
#include "mrl/GameComponent.h"

namespace tvk {

// The fonts of the UI, kept by resource name and size for the whole run. It
// has nothing to do per frame, so it is built with its enabled flag clear and
// the game loop never updates it. Fonts need the game window's GL context.
class FontManager : public mrl::GameComponent {
 public:
  explicit FontManager(mrl::Game& game);
  // Deletes the fonts still registered; without a current GL context they
  // only forget their GL names.
  ~FontManager() override;

  // The font of a resource at a size, or null when it was not added.
  Font* GetFont(const std::string& resource, uint32_t size) const;
  // Loads the resource's font file at the size (times mScale) and registers
  // it. A second add of the same pair, an unknown resource or a font that
  // fails to build is logged and registers nothing.
  void AddFont(const std::string& resource, uint32_t size);
  // GetFont, else AddFont and GetFont again. A pair that failed once is not
  // tried again, so a caller asking every frame logs the failure once.
  Font* FindOrAddFont(const std::string& resource, uint32_t size);

  // Deletes every font and empties the table.
  void Shutdown() override;

  // The scale applied to every font size.
  float mScale = 1.0f;

 private:
  using SizeTable = std::unordered_map<uint32_t, std::unique_ptr<Font>>;
  // Keyed by the resource's whole name, so two names of one hash stay apart.
  std::unordered_map<std::string, SizeTable> mFonts;
  std::set<std::pair<std::string, uint32_t>> mFailed;
};

}  // namespace tvk
