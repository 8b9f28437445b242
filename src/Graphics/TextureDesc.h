#pragma once
// How to create a texture: every render target and every loaded image is
// made from one. A plain value: callers build it on the stack and change the
// fields they need; the defaults describe a 1 x 1 GL_RGBA8 texture with
// linear filtering, repeat wrapping, no mipmaps and a white border.
#include <GL/glew.h>

#include "mrl/Colour.h"
#include "mrl/Types.h"

namespace tvk {

struct TextureDesc {
  mrl::Uint32 mWidth = 1;
  mrl::Uint32 mHeight = 1;
  GLenum mTarget = GL_TEXTURE_2D;
  // The initial texels handed to glTexImage2D, not owned; null allocates
  // storage only.
  const void* mPixelData = nullptr;
  GLenum mInternalFormat = GL_RGBA8;
  GLenum mFormat = GL_RGBA;
  GLenum mType = GL_UNSIGNED_BYTE;
  // The magnification filter, and the minification filter without mipmaps.
  GLenum mFilter = GL_LINEAR;
  // Both S and T.
  GLenum mWrap = GL_REPEAT;
  // Ignored for GL_TEXTURE_RECTANGLE.
  bool mGenerateMipmaps = false;
  // For images loaded from files: clear stores them as sRGB.
  bool mLinearColour = true;
  bool mTranslucent = false;
  // A kept texture survives the release of textures nobody uses.
  bool mKeep = false;
  mrl::Colour mBorderColour = mrl::Colour::WHITE;
};

}  // namespace tvk
