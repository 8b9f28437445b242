#pragma once
// An OpenGL framebuffer object: colour attachment points for textures, an
// optional depth or depth-stencil renderbuffer, and the draw-buffer list
// applied whenever it is bound. The process keeps one record of the current
// framebuffer (0 for the window's); set-up operations and clears bind their
// framebuffer only for the moment and restore the recorded one.
#include <GL/glew.h>

#include <vector>

#include "mrl/Types.h"

namespace tvk {

class Texture;

class FrameBuffer {
 public:
  // Generates the framebuffer with attachment points 0 to count − 1; binds
  // nothing and makes no storage.
  FrameBuffer(mrl::Uint32 width, mrl::Uint32 height, mrl::Uint32 attachmentCount);
  // Deletes its own depth renderbuffer (not a shared one) and the
  // framebuffer; the record of the current one falls back to the window's
  // when it named this one.
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // A GL_DEPTH_COMPONENT24 renderbuffer of the frame buffer's size at
  // GL_DEPTH_ATTACHMENT; returns its name. Either call deletes the
  // renderbuffer an earlier one made.
  GLuint CreateDepthBuffer();
  // A GL_DEPTH24_STENCIL8 renderbuffer at GL_DEPTH_STENCIL_ATTACHMENT; sets
  // the stencil flag.
  GLuint CreateDepthStencilBuffer();
  // Attaches the source's renderbuffer to the target, at the depth-stencil
  // point when the source has stencil; the target's own fields stay.
  static void ShareDepthBuffer(FrameBuffer& target, const FrameBuffer& source);
  // Level 0 of the texture at GL_COLOR_ATTACHMENT0 + index; an index past
  // the attachment points is logged at level 8 and attaches nothing.
  void AttachTexture(mrl::Uint32 index, const Texture& texture);
  // Makes the draw-buffer list attachments 0, 1 and 2 unless it holds three
  // already; applied at once when this frame buffer is current.
  void ResetDrawBuffers();
  // Clears colour and depth, and stencil when it has one.
  void Clear(float red, float green, float blue, float alpha);
  // With false, draws and clears leave every colour attachment alone (the
  // draw buffer is GL_NONE) until this is called with true or the frame
  // buffer is bound again. A draw with the colour mask off still reads and
  // writes its colour targets on a software rasteriser; with no draw buffer
  // it touches depth and stencil only.
  void SetColourDrawn(bool drawn);

  // Binds it with its draw buffers and records it as current.
  void Bind();
  // Binds the window's framebuffer when this one is current.
  void Unbind();
  // Binds the window's framebuffer unless it is current already.
  static void BindWindow();

  GLuint mName = 0;
  GLuint mDepthBuffer = 0;
  mrl::Uint32 mWidth = 0;
  mrl::Uint32 mHeight = 0;
  std::vector<GLenum> mAttachments;
  bool mHasStencil = false;

  // The current-framebuffer record.
  static GLuint sCurrent;

 private:
  GLuint CreateRenderbuffer(GLenum storage, GLenum attachment);
  // Runs the work with this framebuffer bound, restoring the current one.
  template <class Work>
  void WithBound(Work work) {
    const bool rebind = sCurrent != mName;
    if (rebind) glBindFramebuffer(GL_FRAMEBUFFER, mName);
    work();
    if (rebind) glBindFramebuffer(GL_FRAMEBUFFER, sCurrent);
  }
};

}  // namespace tvk
