/*
 * Implements the indexed buffer on top of VertexBuffer. UploadIndices creates the element buffer
 * once and records its count and type. Bind and Release deal with the element buffer before
 * passing on to the base class. Both draw modes go through DrawElements, which binds the vertex
 * and element buffers only for the draw.
 */
#include "Graphics/IndexedBuffer.h"

namespace tvk {

IndexedBuffer::~IndexedBuffer() { DeleteBuffer(mIndexBuffer); }

void IndexedBuffer::Release() {
  DeleteBuffer(mIndexBuffer);
  VertexBuffer::Release();
}

void IndexedBuffer::Bind(bool on) {
  BindRecorded(GL_ELEMENT_ARRAY_BUFFER, sBoundElementBuffer, mIndexBuffer, on);
  VertexBuffer::Bind(on);
}

void IndexedBuffer::Draw() { DrawElements(GL_TRIANGLES); }

void IndexedBuffer::DrawStrip() { DrawElements(GL_TRIANGLE_STRIP); }

void IndexedBuffer::DrawElements(GLenum mode) {
  // Offset 0 without an element buffer would be read as client memory.
  if (mBuffer == 0 || mIndexBuffer == 0) return;
  TemporaryBinding arrayBinding(GL_ARRAY_BUFFER, sBoundArrayBuffer, mBuffer);
  TemporaryBinding elementBinding(GL_ELEMENT_ARRAY_BUFFER, sBoundElementBuffer, mIndexBuffer);
  glDrawElements(mode, static_cast<GLsizei>(mIndexCount), mIndexType, nullptr);
}

void IndexedBuffer::UploadIndices(const mrl::Uint16* indices, mrl::Uint32 count) {
  // A second upload is ignored, even with a different count or data, while the element buffer
  // exists.
  if (mIndexBuffer != 0) return;
  glGenBuffers(1, &mIndexBuffer);
  TemporaryBinding binding(GL_ELEMENT_ARRAY_BUFFER, sBoundElementBuffer, mIndexBuffer);
  // The size is in bytes, two per index: 36 indices give 72 bytes.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(mrl::Uint16)), indices,
               GL_STATIC_DRAW);
  mIndexCount = count;
  // The type stays GL_UNSIGNED_BYTE until indices are uploaded; from then on it matches the 16-bit
  // data.
  mIndexType = GL_UNSIGNED_SHORT;
}

}  // namespace tvk
