#pragma once
// One OpenGL array buffer drawn with glDrawArrays. The process keeps one
// record of the buffer bound to GL_ARRAY_BUFFER and one of the buffer bound
// to GL_ELEMENT_ARRAY_BUFFER, as far as the buffer classes bound them:
// binding sets the record; drawing and uploading bind for the moment only
// and restore what the record names, so GL ends bound as the record says.
#include <GL/glew.h>

#include "mrl/Types.h"

namespace tvk {

class VertexBuffer {
 public:
  VertexBuffer() = default;
  virtual ~VertexBuffer();
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // Deletes the GL buffer, when there is one.
  virtual void Release();
  // On: binds GL_ARRAY_BUFFER and records it. Off: unbinds it only while
  // the record names this buffer.
  virtual void Bind(bool on);
  // glDrawArrays of the whole buffer as triangles, or as one strip. A buffer
  // without its GL buffer draws nothing.
  virtual void Draw();
  virtual void DrawStrip();
  virtual bool IsValid() const { return mBuffer != 0; }

  // Uploads the floats once (GL_STATIC_DRAW); the count becomes the number
  // of floats. Nothing when the buffer already has a GL buffer.
  void UploadFloats(const float* data, mrl::Uint32 floatCount);

  GLuint mBuffer = 0;
  GLenum mUsage = 0;
  mrl::Uint32 mCount = 0;

  // The bound-buffer records.
  static GLuint sBoundArrayBuffer;
  static GLuint sBoundElementBuffer;

 protected:
  void DrawArrays(GLenum mode);
  // On: binds the buffer to the target and records it. Off: binds 0 and
  // records 0, only while the record names the buffer.
  static void BindRecorded(GLenum target, GLuint& record, GLuint buffer, bool on);
  // Deletes a GL buffer and zeroes its name; at exit, when no GL context is
  // current any more, only forgets the name.
  static void DeleteBuffer(GLuint& buffer);
  // Binds the buffer to the target unless the record already names it; the
  // returned object rebinds the recorded buffer when it goes.
  class TemporaryBinding {
   public:
    TemporaryBinding(GLenum target, GLuint& record, GLuint buffer);
    ~TemporaryBinding();
    TemporaryBinding(const TemporaryBinding&) = delete;
    TemporaryBinding& operator=(const TemporaryBinding&) = delete;

   private:
    GLenum mTarget;
    GLuint mRecorded;
    bool mRebind;
  };
};

}  // namespace tvk
