/*
 * Tests VertexBuffer and IndexedBuffer on the shared test context: uploads, the static records
 * sBoundArrayBuffer and sBoundElementBuffer of what was last bound, drawing, validity, release,
 * and a buffer that outlives its context. Most tests compare those records with what GL reports
 * through test::Integer. Set-up and tear-down zero both the GL bindings and the records, so a
 * binding left by one test does not carry into the next.
 */
#include <memory>

#include "../GLTestSupport.h"
#include "Graphics/IndexedBuffer.h"
#include "Graphics/VertexBuffer.h"

namespace tvk {
namespace {

// Three xyz vertices, 9 floats; mCount counts floats, so it reads 9 after this upload.
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const mrl::Uint16 kIndices[3] = {0, 1, 2};

class BufferTest : public test::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    ResetBindings();
  }
  void TearDown() override {
    ResetBindings();
    GLTest::TearDown();
  }
  // Resets GL and the records together; resetting only one would leave them disagreeing.
  static void ResetBindings() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    VertexBuffer::sBoundArrayBuffer = 0;
    VertexBuffer::sBoundElementBuffer = 0;
  }
  static void Fill(IndexedBuffer& buffer) {
    buffer.UploadFloats(kTriangle, 9);
    buffer.UploadIndices(kIndices, 3);
  }
};

TEST_F(BufferTest, UploadsOnceAndLeavesTheRecordedBindings) {
  // A buffer bound beforehand, so the uploads below must leave both its GL binding and the record
  // in place.
  VertexBuffer bound;
  bound.UploadFloats(kTriangle, 9);
  bound.Bind(true);
  IndexedBuffer buffer;
  Fill(buffer);
  EXPECT_EQ(buffer.mCount, 9u);
  EXPECT_EQ(buffer.mUsage, static_cast<GLenum>(GL_STATIC_DRAW));
  EXPECT_EQ(buffer.mIndexCount, 3u);
  EXPECT_EQ(buffer.mIndexType, static_cast<GLenum>(GL_UNSIGNED_SHORT));
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(bound.mBuffer));
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

  const GLuint first = buffer.mBuffer;
  // A second upload of 3 floats keeps both the GL name and the count of 9.
  buffer.UploadFloats(kTriangle, 3);
  EXPECT_EQ(buffer.mBuffer, first);
  EXPECT_EQ(buffer.mCount, 9u);
  bound.Bind(false);
}

TEST_F(BufferTest, BindRecordsBothAndUnbindTouchesOnlyWhatItRecorded) {
  IndexedBuffer mine;
  IndexedBuffer other;
  Fill(mine);
  Fill(other);
  mine.Bind(true);
  EXPECT_EQ(VertexBuffer::sBoundArrayBuffer, mine.mBuffer);
  EXPECT_EQ(VertexBuffer::sBoundElementBuffer, mine.mIndexBuffer);
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mine.mIndexBuffer));

  other.Bind(false);  // not the recorded one: nothing changes
  EXPECT_EQ(VertexBuffer::sBoundArrayBuffer, mine.mBuffer);
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(mine.mBuffer));
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mine.mIndexBuffer));

  // Unbinding the buffer the records name sets both records and both GL bindings to 0.
  mine.Bind(false);
  EXPECT_EQ(VertexBuffer::sBoundArrayBuffer, 0u);
  EXPECT_EQ(VertexBuffer::sBoundElementBuffer, 0u);
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(BufferTest, DrawingAnotherBufferRestoresTheRecordedBindings) {
  IndexedBuffer mine;
  IndexedBuffer other;
  Fill(mine);
  Fill(other);
  mine.Bind(true);
  // Attribute 0 reads from mine's buffer; the draws of other must bind their own buffers and then
  // put mine's back.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(0);
  other.Draw();
  other.DrawStrip();
  glDisableVertexAttribArray(0);
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(mine.mBuffer));
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mine.mIndexBuffer));
  EXPECT_EQ(VertexBuffer::sBoundArrayBuffer, mine.mBuffer);
  mine.Bind(false);
}

// Without its GL buffers a draw would read indices from client address 0.
TEST_F(BufferTest, DrawingWithoutBuffersMakesNoGLCall) {
  IndexedBuffer empty;
  VertexBuffer plain;
  IndexedBuffer released;
  Fill(released);
  // Release zeroes the GL name and makes the buffer invalid.
  released.Release();
  EXPECT_FALSE(released.IsValid());
  EXPECT_EQ(released.mBuffer, 0u);
  // Never filled, a plain VertexBuffer with nothing uploaded, and released: each draw must leave
  // both bindings at 0.
  for (VertexBuffer* buffer : {static_cast<VertexBuffer*>(&empty), &plain, static_cast<VertexBuffer*>(&released)}) {
    buffer->Draw();
    buffer->DrawStrip();
  }
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

// Indices alone are not drawable: the vertices are needed as well.
TEST_F(BufferTest, ValidOnlyWithBothBuffers) {
  IndexedBuffer indicesOnly;
  indicesOnly.UploadIndices(kIndices, 3);
  EXPECT_FALSE(indicesOnly.IsValid());
  IndexedBuffer verticesOnly;
  verticesOnly.UploadFloats(kTriangle, 9);
  EXPECT_FALSE(verticesOnly.IsValid());
  IndexedBuffer both;
  Fill(both);
  EXPECT_TRUE(both.IsValid());
}

TEST_F(BufferTest, ReleaseDeletesBothGLBuffers) {
  IndexedBuffer buffer;
  Fill(buffer);
  const GLuint vertices = buffer.mBuffer;
  const GLuint indices = buffer.mIndexBuffer;
  // The name is a live buffer before Release, and neither name is after it.
  EXPECT_TRUE(glIsBuffer(vertices));
  buffer.Release();
  EXPECT_FALSE(glIsBuffer(vertices));
  EXPECT_FALSE(glIsBuffer(indices));
}

// A buffer that outlives its context (the shapes at exit) forgets its GL
// names instead of calling into a context that is gone.
TEST_F(BufferTest, ABufferOutlivingItsContextMakesNoGLCall) {
  // A second window and context made current, so the buffer is filled in a context other than the
  // test one.
  vlm::platform::NativeWindow::CreateParams params;
  params.title = "Second context";
  auto window = vlm::platform::NativeWindow::Create(params);
  ASSERT_NE(window, nullptr);
  auto context = vlm::platform::GLContext::Create(*window);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(context->MakeCurrent());
  auto buffer = std::make_unique<IndexedBuffer>();
  Fill(*buffer);
  EXPECT_NE(buffer->mIndexBuffer, 0u);
  // Destroying the context leaves none current; the buffer destroyed next must not call into GL.
  context.reset();
  EXPECT_FALSE(vlm::platform::GLContext::HasCurrent());
  buffer.reset();
  // The shared test context survives all this.
  ASSERT_NE(test::GLTestContext::Get(), nullptr);
}

}  // namespace
}  // namespace tvk
