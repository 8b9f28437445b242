/*
 * Gives models and projective textures one way to load a material texture through the graphics
 * manager's cache, and to hand back the uses a material took.
 */
#include "Graphics/MaterialTextures.h"

#include "Graphics/GraphicsManager.h"
#include "Graphics/Material.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"

namespace tvk {

GLenum MaterialTextures::WrapModeOf(mrl::Uint32 texWrap) {
  switch (texWrap) {
    case 1:
      return GL_CLAMP_TO_EDGE;
    case 2:
      return GL_CLAMP;
    default:
      return GL_REPEAT;
  }
}

Texture* MaterialTextures::Load(GraphicsManager& graphics, const std::string& path, mrl::Uint32 texWrap, bool keep) {
  TextureDesc desc;
  // Every material texture gets the same linear filtering and mipmaps; only the wrap mode and keep
  // flag vary per call.
  desc.mFilter = GL_LINEAR;
  desc.mWrap = WrapModeOf(texWrap);
  desc.mGenerateMipmaps = true;
  desc.mLinearColour = true;
  desc.mKeep = keep;
  return graphics.GetTexture(path.c_str(), desc);
}

void MaterialTextures::GiveBack(Material*& material) {
  if (!material) return;
  GiveBackUse(material->mUseCount);
  for (Texture* texture : material->mTextures)
    if (texture) GiveBackUse(texture->mUseCount);
  material = nullptr;
}

}  // namespace tvk
