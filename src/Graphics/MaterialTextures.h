#pragma once
#include <GL/glew.h>

#include <string>

#include "mrl/Types.h"

namespace tvk {

class GraphicsManager;
struct Material;
class Texture;

// How the components that hold a material (models, projective textures)
// load its textures and give them back, so both treat the shared caches
// alike.
class MaterialTextures {
 public:
  // The GL wrap mode of a "TexWrap" member: 0 repeat, 1 clamp to edge,
  // 2 clamp; any other value repeats.
  static GLenum WrapModeOf(mrl::Uint32 texWrap);
  // The image at the path as a mipmapped, linearly filtered texture with the
  // wrap of "TexWrap", one use taken; null when the path does not resolve.
  // A kept texture survives the release of unused assets.
  static Texture* Load(GraphicsManager& graphics, const std::string& path, mrl::Uint32 texWrap, bool keep);
  // Gives back one use of the material and of each texture it holds, and
  // forgets the material, so a second call gives nothing back.
  static void GiveBack(Material*& material);
  // One use fewer, never below none.
  static void GiveBackUse(mrl::Uint32& useCount) {
    if (useCount > 0) --useCount;
  }
};

}  // namespace tvk
