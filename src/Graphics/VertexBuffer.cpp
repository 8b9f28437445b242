/*
 * Manages one GL array buffer and the process-wide records of the bound array and element buffers.
 * Bind changes the record. Drawing and uploading use a TemporaryBinding, which binds the buffer
 * only when the record names another and rebinds the recorded one when it goes out of scope.
 */
#include "Graphics/VertexBuffer.h"

#include "vlm/Core/Platform/GLContext.h"

namespace tvk {

GLuint VertexBuffer::sBoundArrayBuffer = 0;
GLuint VertexBuffer::sBoundElementBuffer = 0;

VertexBuffer::~VertexBuffer() { DeleteBuffer(mBuffer); }

void VertexBuffer::DeleteBuffer(GLuint& buffer) {
  if (buffer == 0) return;
  // Without a current context, as at exit, the name is forgotten without a GL call.
  if (vlm::platform::GLContext::HasCurrent()) glDeleteBuffers(1, &buffer);
  buffer = 0;
}

void VertexBuffer::Release() { DeleteBuffer(mBuffer); }

void VertexBuffer::BindRecorded(GLenum target, GLuint& record, GLuint buffer, bool on) {
  if (on) {
    glBindBuffer(target, buffer);
    record = buffer;
  } else if (record == buffer) {
    glBindBuffer(target, 0);
    record = 0;
  }
}

void VertexBuffer::Bind(bool on) { BindRecorded(GL_ARRAY_BUFFER, sBoundArrayBuffer, mBuffer, on); }

void VertexBuffer::Draw() { DrawArrays(GL_TRIANGLES); }

void VertexBuffer::DrawStrip() { DrawArrays(GL_TRIANGLE_STRIP); }

void VertexBuffer::DrawArrays(GLenum mode) {
  if (mBuffer == 0) return;
  TemporaryBinding binding(GL_ARRAY_BUFFER, sBoundArrayBuffer, mBuffer);
  glDrawArrays(mode, 0, static_cast<GLsizei>(mCount));
}

void VertexBuffer::UploadFloats(const float* data, mrl::Uint32 floatCount) {
  // A second upload is ignored; Release clears the name and allows a new one.
  if (mBuffer != 0) return;
  glGenBuffers(1, &mBuffer);
  TemporaryBinding binding(GL_ARRAY_BUFFER, sBoundArrayBuffer, mBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floatCount * sizeof(float)), data, GL_STATIC_DRAW);
  mCount = floatCount;
  mUsage = GL_STATIC_DRAW;
}

VertexBuffer::TemporaryBinding::TemporaryBinding(GLenum target, GLuint& record, GLuint buffer)
    : mTarget(target), mRecorded(record), mRebind(record != buffer) {
  if (mRebind) glBindBuffer(mTarget, buffer);
}

VertexBuffer::TemporaryBinding::~TemporaryBinding() {
  if (mRebind) glBindBuffer(mTarget, mRecorded);
}

}  // namespace tvk
