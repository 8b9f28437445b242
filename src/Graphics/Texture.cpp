/*
 * Wraps one GL texture made from a TextureDesc. The constructor generates the name, sets
 * filtering, wrapping and border, uploads level 0, builds mipmaps when the description asks for
 * them, and then unbinds. Bind makes a unit active through SetActiveUnit, which skips
 * glActiveTexture when the process-wide record already names that unit. The record stays true only
 * while every unit change goes through it.
 */
#include "Graphics/Texture.h"

#include "Graphics/GraphicsManager.h"
#include "mrl/Services.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {

// Unit 0 matches GL's initial active unit, GL_TEXTURE0.
unsigned Texture::sActiveUnit = 0;

namespace {

// Mipmaps need 2D texturing on; the graphics manager's state cache keeps
// that state when the manager exists.
void EnableTexture2D() {
  if (GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>()) {
    graphics->SetTexture2D(true);
  } else {
    glEnable(GL_TEXTURE_2D);
  }
}

}  // namespace

bool Texture::IsMipmapped(const TextureDesc& desc) {
  // Rectangle textures have no mipmap levels, so the flag is ignored for them.
  return desc.mGenerateMipmaps && desc.mTarget != GL_TEXTURE_RECTANGLE;
}

GLenum Texture::MinFilter(const TextureDesc& desc) {
  if (!IsMipmapped(desc)) return desc.mFilter;
  // With mipmaps, GL_NEAREST becomes GL_LINEAR_MIPMAP_NEAREST (no blending between levels), and
  // any other filter becomes GL_LINEAR_MIPMAP_LINEAR.
  return desc.mFilter == GL_NEAREST ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

Texture::Texture(const TextureDesc& desc)
    : mKeep(desc.mKeep),
      mWidth(desc.mWidth),
      mHeight(desc.mHeight),
      mTarget(desc.mTarget),
      mTranslucent(desc.mTranslucent) {
  glGenTextures(1, &mName);
  glBindTexture(mTarget, mName);
  // GL_MODULATE multiplies the texel by the incoming fragment colour in fixed-function texturing.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(mTarget, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(desc.mFilter));
  glTexParameteri(mTarget, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinFilter(desc)));
  glTexParameteri(mTarget, GL_TEXTURE_WRAP_S, static_cast<GLint>(desc.mWrap));
  glTexParameteri(mTarget, GL_TEXTURE_WRAP_T, static_cast<GLint>(desc.mWrap));
  const GLfloat border[4] = {desc.mBorderColour.r, desc.mBorderColour.g, desc.mBorderColour.b,
                             desc.mBorderColour.a};
  glTexParameterfv(mTarget, GL_TEXTURE_BORDER_COLOR, border);
  glTexImage2D(mTarget, 0, static_cast<GLint>(desc.mInternalFormat), static_cast<GLsizei>(mWidth),
               static_cast<GLsizei>(mHeight), 0, desc.mFormat, desc.mType, desc.mPixelData);
  if (IsMipmapped(desc)) {
    EnableTexture2D();
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  // Leaves 0 bound to the target on whatever unit was active.
  glBindTexture(mTarget, 0);
}

Texture::~Texture() {
  // Name 0 means nothing was generated. Without a current context, as at exit, the name is only
  // dropped.
  if (mName != 0 && vlm::platform::GLContext::HasCurrent()) glDeleteTextures(1, &mName);
}

void Texture::SetActiveUnit(unsigned unit) {
  // Example: binding two textures to unit 2 in a row calls glActiveTexture once.
  if (unit == sActiveUnit) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  sActiveUnit = unit;
}

void Texture::Bind(unsigned unit) const {
  SetActiveUnit(unit);
  glBindTexture(mTarget, mName);
}

}  // namespace tvk
