#pragma once
#include "mrl/Colour.h"
#include "mrl/Vector3.h"

namespace tvk {

struct LevelProperties;

// The lighting of the scene as the renderer reads it: the level manager
// sets it from each level's properties, moves it during light transitions
// and writes it back into saved levels.
struct GlobalLighting {
  mrl::Colour AmbientLight = mrl::Colour::WHITE;
  float AmbientIntensity = 1.0f;
  mrl::Colour DirLightDiffuse = mrl::Colour::WHITE;
  // Until the first level sets it; unlike a level's default, along x.
  mrl::Vector3<float> DirLightDir{1.0f, 0.0f, 0.0f};
  float DirLightIntensity = 1.0f;

  // The one lighting state of the process.
  static GlobalLighting& Current();

  void SetFrom(const LevelProperties& properties);
  void CopyTo(LevelProperties& properties) const;
};

}  // namespace tvk
