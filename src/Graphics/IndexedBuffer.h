#pragma once
// A vertex buffer with an index buffer, drawn with glDrawElements; the
// shared light and effect volumes are indexed buffers. Vertex attribute
// pointers are the caller's: Bind(true), set the attributes, draw, Bind(false).
#include "Graphics/VertexBuffer.h"

namespace tvk {

class IndexedBuffer : public VertexBuffer {
 public:
  IndexedBuffer() = default;
  ~IndexedBuffer() override;

  // Deletes the index buffer, then the vertex buffer.
  void Release() override;
  // On: binds both buffers and records them, even when already recorded.
  // Off: unbinds each only while the record names it.
  void Bind(bool on) override;
  // glDrawElements of every index, binding both buffers for the moment.
  // Without both GL buffers nothing is drawn.
  void Draw() override;
  void DrawStrip() override;
  // Both GL buffers are there: a draw needs the vertices and the indices.
  bool IsValid() const override { return mBuffer != 0 && mIndexBuffer != 0; }

  // Uploads 16-bit indices once (GL_STATIC_DRAW); nothing when the index
  // buffer already exists.
  void UploadIndices(const mrl::Uint16* indices, mrl::Uint32 count);

  GLuint mIndexBuffer = 0;
  mrl::Uint32 mIndexCount = 0;
  GLenum mIndexType = GL_UNSIGNED_BYTE;

 private:
  void DrawElements(GLenum mode);
};

}  // namespace tvk
