// Meshes uploaded into a real context: their buffers and vertex arrays, and
// the pixels a drawn triangle covers.
#include <memory>
#include <string>
#include <vector>

#include "../GLTestSupport.h"
#include "ColourProgram.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Mesh.h"
#include "Graphics/Texture.h"
#include "Graphics/VertexBuffer.h"
#include "MeshFileWriter.h"

namespace tvk {
namespace {

using tools::MeshFileWriter;

// Side in pixels of the square render target; ExpectTriangleCovered maps each pixel centre through
// it into the range -1..1.
constexpr GLsizei kSize = 64;

// Writes the writer's bytes to a scratch file of the given name and builds the Mesh from that
// path, so every test loads its mesh the way a file on disk would be loaded.
std::unique_ptr<Mesh> LoadMesh(const std::string& name, const MeshFileWriter& writer) {
  return std::make_unique<Mesh>(test::WriteTestFile(name, writer.Bytes()));
}

// Reads from whichever vertex array is bound when called, so callers bind the array first; returns
// 0 if the query writes nothing.
GLint AttribInteger(GLuint location, GLenum name) {
  GLint value = 0;
  glGetVertexAttribiv(location, name, &value);
  return value;
}

// For a buffer-backed attribute the pointer holds its byte offset into the buffer, so the cast
// yields that offset, e.g. 24 for location 2 of the static triangle.
size_t AttribOffset(GLuint location) {
  void* pointer = nullptr;
  glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
  return reinterpret_cast<size_t>(pointer);
}

// Binding 0 afterwards keeps the later binding checks meaningful; callers use this while no vertex
// array is bound, because binding an element buffer would otherwise change that array's recorded
// state.
GLint BufferSize(GLenum target, GLuint buffer) {
  GLint bytes = 0;
  glBindBuffer(target, buffer);
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
  glBindBuffer(target, 0);
  return bytes;
}

class MeshGLTest : public test::GLTest {};

TEST_F(MeshGLTest, StaticMeshUploadsItsBuffersAndPlainVertexArray) {
  auto mesh = LoadMesh("gl_triangle.mdl", MeshFileWriter::Triangle());
  ASSERT_NE(mesh->mVertexArray, 0u);
  EXPECT_EQ(mesh->mTangentVertexArray, 0u);
  // Each static vertex is 56 bytes, so three vertices make 168; the index buffer, mBuffers[0],
  // holds three 2-byte indices, 6 bytes.
  EXPECT_EQ(mesh->mVertexBufferSize, 3u * 56u);
  EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, mesh->mBuffers[1]), 3 * 56);
  EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh->mBuffers[0]), 3 * 2);

  glBindVertexArray(mesh->mVertexArray);
  // A vertex array records its element buffer, so binding the array alone must expose mBuffers[0].
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh->mBuffers[0]));
  // The plain array enables only locations 0 to 2; locations 3 to 6 stay off for a static mesh.
  for (GLuint location : {0u, 1u, 2u}) EXPECT_EQ(AttribInteger(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  for (GLuint location : {3u, 4u, 5u, 6u}) EXPECT_EQ(AttribInteger(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  // The stride equals the 56-byte vertex, and location 2 starts 24 bytes into it.
  EXPECT_EQ(AttribInteger(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 56);
  EXPECT_EQ(AttribOffset(2), 24u);
  glBindVertexArray(0);
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

  // The tangent array is a second array over the same vertex buffer, adding locations 5 and 6 at
  // bytes 32 and 44 of the same 56-byte vertex.
  mesh->CreateTangentVertexArray();
  ASSERT_NE(mesh->mTangentVertexArray, 0u);
  glBindVertexArray(mesh->mTangentVertexArray);
  EXPECT_EQ(AttribOffset(5), 32u);
  EXPECT_EQ(AttribOffset(6), 44u);
  EXPECT_EQ(AttribInteger(6, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  glBindVertexArray(0);

  // The names are copied before the reset because the mesh is gone afterwards; destroying it must
  // delete both buffers and both vertex arrays.
  const GLuint buffers[2] = {mesh->mBuffers[0], mesh->mBuffers[1]};
  const GLuint arrays[2] = {mesh->mVertexArray, mesh->mTangentVertexArray};
  mesh.reset();
  for (GLuint buffer : buffers) EXPECT_FALSE(glIsBuffer(buffer));
  for (GLuint array : arrays) EXPECT_FALSE(glIsVertexArray(array));
}

TEST_F(MeshGLTest, SkinnedMeshGivesWeightsAndIntegerBoneIndices) {
  auto mesh = LoadMesh("gl_skinned.mdl", MeshFileWriter::SkinnedColumn());
  ASSERT_NE(mesh->mVertexArray, 0u);
  // A skinned vertex is 80 bytes, and the column has 48 of them: 3840 bytes.
  EXPECT_EQ(mesh->mVertexBufferSize, 48u * 80u);
  glBindVertexArray(mesh->mVertexArray);
  EXPECT_EQ(AttribInteger(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 80);
  EXPECT_EQ(AttribInteger(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  // Location 3 takes four unnormalised components at byte 56.
  EXPECT_EQ(AttribOffset(3), 56u);
  EXPECT_EQ(AttribInteger(3, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
  EXPECT_EQ(AttribInteger(3, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), 0);
  EXPECT_EQ(AttribInteger(4, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  // The bone indices reach the shader as integers, four shorts at byte 72: 72 + 4 × 2 = 80, the
  // end of the vertex.
  EXPECT_EQ(AttribInteger(4, GL_VERTEX_ATTRIB_ARRAY_INTEGER), 1);
  EXPECT_EQ(AttribInteger(4, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_SHORT);
  EXPECT_EQ(AttribInteger(4, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
  EXPECT_EQ(AttribOffset(4), 72u);
  glBindVertexArray(0);
}

// Index 7 lies past the triangle's three vertices, so loading yields an empty mesh with no vertex
// array and no buffers; Draw and DrawPositions are then called on it to show they tolerate that.
TEST_F(MeshGLTest, EmptyMeshMakesNoGLObjectsAndDrawsNothing) {
  MeshFileWriter broken = MeshFileWriter::Triangle();
  broken.mIndices = {0, 1, 7};
  auto mesh = LoadMesh("gl_broken.mdl", broken);
  EXPECT_EQ(mesh->mVertexArray, 0u);
  EXPECT_EQ(mesh->mBuffers[0], 0u);
  mesh->Draw(false);
  mesh->DrawPositions(false);
}

// Draws the triangle (0,0,0), (1,0,0), (0,1,0) through identity matrices
// into a 64 × 64 frame buffer: it covers the pixels of the upper right
// quarter below its diagonal.
class MeshPixelTest : public test::GLTest {
 protected:
  // Binding the frame buffer before setting the viewport and loading identity matrices makes the
  // triangle's positions land directly in clip space across all 64 × 64 pixels; the ASSERT ends
  // the test if the colour program fails to link.
  void SetUp() override {
    GLTest::SetUp();
    TextureDesc desc;
    desc.mWidth = desc.mHeight = kSize;
    desc.mFilter = GL_NEAREST;
    mTarget = std::make_unique<Texture>(desc);
    mFrame = std::make_unique<FrameBuffer>(kSize, kSize, 1);
    mFrame->AttachTexture(0, *mTarget);
    mFrame->Bind();
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    mProgram = std::make_unique<test::ColourProgram>();
    ASSERT_TRUE(mProgram->IsLinked());
    mMesh = LoadMesh("gl_pixels.mdl", MeshFileWriter::Triangle());
  }
  // Unuses the program before it is destroyed, and unbinds the frame buffer before deleting it, so
  // later tests start on the default frame buffer.
  void TearDown() override {
    glUseProgram(0);
    mMesh.reset();
    mProgram.reset();
    mFrame->Unbind();
    mFrame.reset();
    mTarget.reset();
    GLTest::TearDown();
  }

  // Every pixel whose centre lies clearly inside is red, clearly outside
  // black; pixels on an edge may be either.
  void ExpectTriangleCovered() {
    const std::vector<uint8_t> pixels = test::ReadPixels(0, 0, kSize, kSize);
    int inside = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Maps the pixel centre to normalised coordinates: x = 32 gives 32.5 / 32 − 1 = 0.015625.
        const float nx = (x + 0.5f) / (kSize / 2) - 1.0f;
        const float ny = (y + 0.5f) / (kSize / 2) - 1.0f;
        // 1.5 / 64 ≈ 0.023 is three quarters of a pixel, whose width is 2 / 64 in these
        // coordinates.
        const float margin = 1.5f / kSize;
        const bool clearlyInside = nx > margin && ny > margin && nx + ny < 1.0f - margin;
        const bool clearlyOutside = nx < -margin || ny < -margin || nx + ny > 1.0f + margin;
        // Reads the red byte of an RGBA pixel, 4 bytes per pixel in rows of kSize.
        const uint8_t red = pixels[4 * (y * kSize + x)];
        if (clearlyInside) {
          ++inside;
          ASSERT_EQ(red, 255) << x << ", " << y;
        } else if (clearlyOutside) {
          ASSERT_EQ(red, 0) << x << ", " << y;
        }
      }
    }
    // The triangle covers an eighth of the 4096 pixels, about 512; 400 leaves room for the edge
    // pixels and rules out an empty draw.
    EXPECT_GT(inside, 400);
  }

  std::unique_ptr<Texture> mTarget;
  std::unique_ptr<FrameBuffer> mFrame;
  std::unique_ptr<test::ColourProgram> mProgram;
  std::unique_ptr<Mesh> mMesh;
};

// Draw must leave no vertex array or element buffer bound, and VertexBuffer's cached element
// binding must agree with GL at 0.
TEST_F(MeshPixelTest, DrawCoversTheTriangleAndLeavesNothingBound) {
  mFrame->Clear(0, 0, 0, 1);
  mProgram->Use({1, 0, 0, 1});
  mMesh->Draw(false);
  ExpectTriangleCovered();
  EXPECT_EQ(test::Integer(GL_VERTEX_ARRAY_BINDING), 0);
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(VertexBuffer::sBoundElementBuffer, 0u);
}

// Without its tangent array the mesh draws nothing rather than reading
// indices from client memory.
TEST_F(MeshPixelTest, TangentDrawBeforeTheArrayExistsDrawsNothing) {
  mFrame->Clear(0, 0, 0, 1);
  mProgram->Use({1, 0, 0, 1});
  mMesh->Draw(true);
  const std::vector<uint8_t> pixels = test::ReadPixels(0, 0, kSize, kSize);
  // Checks the red byte of every pixel; i / 4 is the pixel index reported on failure.
  for (size_t i = 0; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 0) << i / 4;
}

// Once the tangent array exists, Draw(true) covers the same pixels; DrawPositions must then leave
// both buffer bindings at 0 and attribute 0 disabled.
TEST_F(MeshPixelTest, TangentArraysAndPositionsOnlyDrawTheSamePixels) {
  mMesh->CreateTangentVertexArray();
  mFrame->Clear(0, 0, 0, 1);
  mProgram->Use({1, 0, 0, 1});
  mMesh->Draw(true);
  ExpectTriangleCovered();

  mFrame->Clear(0, 0, 0, 1);
  mMesh->DrawPositions(false);
  ExpectTriangleCovered();
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(AttribInteger(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
}

}  // namespace
}  // namespace tvk
