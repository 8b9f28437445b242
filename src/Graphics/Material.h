#pragma once
// The surface a model is drawn with: four textures (diffuse, normal, glow,
// specular; any may be null, none owned) and whether back faces are culled.
// Shared through the graphics manager's material cache, which counts users
// the way it counts them for meshes and textures.
#include <array>

#include "mrl/Types.h"

namespace tvk {

class Texture;

struct Material {
  enum Slot { kDiffuse = 0, kNormal = 1, kGlow = 2, kSpecular = 3 };

  mrl::Uint32 mUseCount = 0;
  // Kept materials survive UnloadUnusedResources.
  bool mKeep = false;
  std::array<Texture*, 4> mTextures{nullptr, nullptr, nullptr, nullptr};
  bool mCull = true;
};

}  // namespace tvk
