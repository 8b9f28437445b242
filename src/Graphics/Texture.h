#pragma once
// An OpenGL texture with its size, target and flags, created from a
// description. The process keeps one record of the active texture unit, so
// that glActiveTexture is called only when the unit changes.
#include <GL/glew.h>

#include "Graphics/TextureDesc.h"
#include "mrl/Types.h"

namespace tvk {

class Texture {
 public:
  // Generates and fills the GL texture, builds its mipmaps when asked, and
  // leaves the target unbound.
  explicit Texture(const TextureDesc& desc);
  // Deletes the GL texture.
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // The minification filter that a description asks for.
  static GLenum MinFilter(const TextureDesc& desc);
  static bool IsMipmapped(const TextureDesc& desc);

  // glActiveTexture(GL_TEXTURE0 + unit) unless the record names it already.
  static void SetActiveUnit(unsigned unit);
  // Makes the unit active (through the record) and binds this texture there.
  void Bind(unsigned unit) const;
  static unsigned sActiveUnit;

  mrl::Uint32 mUseCount = 0;
  bool mKeep = false;
  mrl::Uint32 mWidth = 0;
  mrl::Uint32 mHeight = 0;
  GLuint mName = 0;
  GLenum mTarget = GL_TEXTURE_2D;
  // For a loaded image: whether some pixel's alpha is below 255.
  bool mTranslucent = false;
};

}  // namespace tvk
