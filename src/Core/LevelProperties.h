#pragma once
#include <string>

#include "mrl/Colour.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace vlm::xml {
class Element;
}

namespace tvk {

// The properties of a level as its file keeps them: the size of its grid
// and its lighting. Light-transition presets use the same record, of which
// only the lighting members take effect.
struct LevelProperties {
  static constexpr mrl::Uint32 sDefaultGridSize = 32;

  mrl::Uint32 GridWidth = sDefaultGridSize;
  mrl::Uint32 GridHeight = sDefaultGridSize;
  float SquareSize = 1.0f;
  // The floor height when the level was saved; informational only.
  float LevelHeight = 0.0f;
  mrl::Colour AmbientLight = mrl::Colour::WHITE;
  float AmbientIntensity = 1.0f;
  mrl::Colour DirLightDiffuse = mrl::Colour::WHITE;
  mrl::Vector3<float> DirLightDir{0.0f, -1.0f, 0.0f};
  float DirLightIntensity = 1.0f;

  // Reads the members from their typed elements under the element; a member
  // without an element (or without a value) keeps its value. No checks.
  void ReadMembers(const vlm::xml::Element& element);
  // Appends one typed element per member, in member order.
  void WriteMembers(vlm::xml::Element& element) const;
  // Replaces every value outside its range (NaN included) by the
  // fallback's, each with a warning naming the property and the source (the
  // file read): a zero grid size, a square size the level grid refuses
  // (LevelSystem::sMinSquareSize to sMaxSquareSize), a light colour or
  // intensity outside 0 to 100, a height or direction component beyond
  // 2^30. A grid with too many cells is left for the loader to refuse.
  void CorrectInvalidValues(const std::string& source, const LevelProperties& fallback);
  // The same with the defaults as the fallback.
  void CorrectInvalidValues(const std::string& source = {});
};

}  // namespace tvk
