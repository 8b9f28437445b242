/*
 * Wraps a GL framebuffer and its optional depth renderbuffer, keeping sCurrent in step with what
 * is bound. Bind and BindWindow change the binding and the record. WithBound binds only for the
 * length of set-up work, then rebinds the recorded framebuffer. A renderbuffer made by
 * CreateRenderbuffer is owned and deleted here. One attached through ShareDepthBuffer is not
 * stored in the target and so is never deleted by it.
 */
#include "Graphics/FrameBuffer.h"

#include "Graphics/Texture.h"
#include "mrl/LogManager.h"
#include "vlm/Core/Platform/GLContext.h"

namespace tvk {

GLuint FrameBuffer::sCurrent = 0;

FrameBuffer::FrameBuffer(mrl::Uint32 width, mrl::Uint32 height, mrl::Uint32 attachmentCount)
    : mWidth(width), mHeight(height) {
  glGenFramebuffers(1, &mName);
  // A count of 3 gives GL_COLOR_ATTACHMENT0, 1 and 2.
  for (mrl::Uint32 i = 0; i < attachmentCount; ++i) mAttachments.push_back(GL_COLOR_ATTACHMENT0 + i);
}

FrameBuffer::~FrameBuffer() {
  // GL falls back to the window's framebuffer when the bound one is deleted;
  // the record follows, so no later restore binds a deleted name.
  if (sCurrent == mName) sCurrent = 0;
  // Without a current GL context the names cannot be deleted, so they are left alone.
  if (!vlm::platform::GLContext::HasCurrent()) return;
  if (mDepthBuffer != 0) glDeleteRenderbuffers(1, &mDepthBuffer);
  glDeleteFramebuffers(1, &mName);
}

GLuint FrameBuffer::CreateRenderbuffer(GLenum storage, GLenum attachment) {
  // A second call replaces the frame buffer's own renderbuffer.
  if (mDepthBuffer != 0) {
    glDeleteRenderbuffers(1, &mDepthBuffer);
    mDepthBuffer = 0;
  }
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  WithBound([&] {
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Storage takes the size the frame buffer holds at this moment.
    glRenderbufferStorage(GL_RENDERBUFFER, storage, static_cast<GLsizei>(mWidth), static_cast<GLsizei>(mHeight));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  });
  return renderbuffer;
}

GLuint FrameBuffer::CreateDepthBuffer() {
  mDepthBuffer = CreateRenderbuffer(GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT);
  return mDepthBuffer;
}

GLuint FrameBuffer::CreateDepthStencilBuffer() {
  mDepthBuffer = CreateRenderbuffer(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT);
  mHasStencil = true;
  return mDepthBuffer;
}

void FrameBuffer::ShareDepthBuffer(FrameBuffer& target, const FrameBuffer& source) {
  // The attachment point follows the source's stencil flag, so a depth-stencil buffer also brings
  // its stencil.
  const GLenum attachment = source.mHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  target.WithBound([&] {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, source.mDepthBuffer);
  });
}

void FrameBuffer::AttachTexture(mrl::Uint32 index, const Texture& texture) {
  if (index >= mAttachments.size()) {
    MRL_LOG(mrl::LOG_ERROR) << "Not enough attachment points in this frame buffer.";
    return;
  }
  WithBound([&] {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, texture.mTarget, texture.mName, 0);
  });
}

void FrameBuffer::ResetDrawBuffers() {
  constexpr size_t kDrawBuffers = 3;
  if (mAttachments.size() == kDrawBuffers) return;
  mAttachments = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
  // When this frame buffer is not current, the new list is applied by the next Bind.
  if (sCurrent == mName) glDrawBuffers(static_cast<GLsizei>(kDrawBuffers), mAttachments.data());
}

void FrameBuffer::Clear(float red, float green, float blue, float alpha) {
  WithBound([&] {
    glClearColor(red, green, blue, alpha);
    GLbitfield mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    // The stencil is cleared only after CreateDepthStencilBuffer has set the flag.
    if (mHasStencil) mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
  });
}

void FrameBuffer::SetColourDrawn(bool drawn) {
  WithBound([&] {
    if (drawn)
      glDrawBuffers(static_cast<GLsizei>(mAttachments.size()), mAttachments.data());
    else
      glDrawBuffer(GL_NONE);
  });
}

void FrameBuffer::Bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, mName);
  glDrawBuffers(static_cast<GLsizei>(mAttachments.size()), mAttachments.data());
  // The record is updated after the GL calls, so WithBound calls that follow see this framebuffer
  // as current and skip rebinding.
  sCurrent = mName;
}

void FrameBuffer::Unbind() {
  if (sCurrent == mName) BindWindow();
}

void FrameBuffer::BindWindow() {
  // The GL call is skipped when the record already names the window's framebuffer.
  if (sCurrent == 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  sCurrent = 0;
}

}  // namespace tvk
