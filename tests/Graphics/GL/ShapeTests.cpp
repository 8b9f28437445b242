// GLEW first: it refuses to follow gl.h, which glu.h includes.
#include "../GLTestSupport.h"
// clang-format off
#include <GL/glu.h>
// clang-format on

#include <cmath>
#include <functional>
#include <vector>

#include "../GLTestSupport.h"
#include "ColourProgram.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"

namespace tvk {
namespace {

using test::Near;
using test::PrintTo;

// Four vertices of five floats each; the first two of each are the corners (±1, ±1), which is why
// the quad covers every pixel.
constexpr float kQuad[20] = {-1, 1, -1, 0, 1, -1, -1, -1, 0, 0, 1, 1, -1, 1, 1, 1, -1, -1, 1, 0};
constexpr GLsizei kSize = 64;

// Reads vertex index out of a flat list of x, y, z triples.
mrl::Vector3f Vertex(const std::vector<float>& vertices, size_t index) {
  return {vertices[3 * index], vertices[3 * index + 1], vertices[3 * index + 2]};
}

class ShapeTest : public test::GLTest {
 protected:
  // Shapes are created once per suite; without a context no GL call is made here.
  static void SetUpTestSuite() {
    if (!test::GLTestContext::Get()) return;
    Shapes::CreateQuad(kQuad);
    Shapes::CreateCone();
    Shapes::CreateSphere();
    Shapes::CreateCube();
    Shapes::CreatePyramid();
  }
  static void TearDownTestSuite() {
    if (test::GLTestContext::Get()) Shapes::Shutdown();
  }
};

// One shape's geometry source, its uploaded buffer and the float and index counts both must hold.
struct CountCase {
  const char* name;
  std::function<Shapes::Geometry()> geometry;
  IndexedBuffer* buffer;
  size_t floats;
  size_t indices;
};

class ShapeCountTest : public ShapeTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ShapeCountTest, HoldsItsFloatsAndIndicesInItsBuffers) {
  const CountCase& c = GetParam();
  const Shapes::Geometry geometry = c.geometry();
  EXPECT_EQ(geometry.vertices.size(), c.floats);
  EXPECT_EQ(geometry.indices.size(), c.indices);
  // Every index must name a vertex: index × 3 must stay below the float count.
  for (mrl::Uint16 index : geometry.indices) ASSERT_LT(index * 3u, geometry.vertices.size());
  EXPECT_EQ(c.buffer->mCount, c.floats);
  EXPECT_EQ(c.buffer->mIndexCount, c.indices);
  EXPECT_EQ(c.buffer->mIndexType, static_cast<GLenum>(GL_UNSIGNED_SHORT));
  GLint bytes = 0;
  glBindBuffer(GL_ARRAY_BUFFER, c.buffer->mBuffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
  EXPECT_EQ(bytes, static_cast<GLint>(c.floats * sizeof(float)));
  // The index buffer is queried through the array target, which any buffer name may be bound to.
  glBindBuffer(GL_ARRAY_BUFFER, c.buffer->mIndexBuffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
  EXPECT_EQ(bytes, static_cast<GLint>(c.indices * sizeof(mrl::Uint16)));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Cube: 24 floats are 8 vertices and 36 indices 12 triangles; pyramid 5 vertices and 6 triangles;
// sphere 101 vertices and 180 triangles; cone 98 vertices and 192 triangles.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeCountTest,
                         ::testing::Values(CountCase{"Cone", Shapes::ConeGeometry, &Shapes::sCone, 294, 576},
                                           CountCase{"Sphere", Shapes::SphereGeometry, &Shapes::sSphere, 303, 540},
                                           CountCase{"Cube", Shapes::CubeGeometry, &Shapes::sCube, 24, 36},
                                           CountCase{"Pyramid", Shapes::PyramidGeometry, &Shapes::sPyramid, 15, 18}),
                         test::CaseName());

TEST(ShapeGeometry, SphereStartsAtSeventyTwoDegreesSouthAndClosesEachRing) {
  const Shapes::Geometry sphere = Shapes::SphereGeometry();
  const float angle = 72.0f * 3.14159265f / 180.0f;
  EXPECT_TRUE(Near(Vertex(sphere.vertices, 0), {std::cos(angle), -std::sin(angle), 0}));
  // Vertex 10 repeats vertex 0, closing the first ring of ten.
  EXPECT_TRUE(Near(Vertex(sphere.vertices, 10), Vertex(sphere.vertices, 0)));
  // Vertices 99 and 100 are the south and north poles, and all 101 lie on the unit sphere.
  EXPECT_TRUE(Near(Vertex(sphere.vertices, 99), {0, -1, 0}));
  EXPECT_TRUE(Near(Vertex(sphere.vertices, 100), {0, 1, 0}));
  for (size_t i = 0; i < 101; ++i) EXPECT_NEAR(Vertex(sphere.vertices, i).Length(), 1.0f, 1e-5f) << i;
}

TEST(ShapeGeometry, ConeHasItsUnitBaseOnZZeroAndItsApexAtZOne) {
  const Shapes::Geometry cone = Shapes::ConeGeometry();
  for (size_t k = 0; k < 12; ++k) {
    const mrl::Vector3f base = Vertex(cone.vertices, k);
    EXPECT_NEAR(base.z, 0.0f, 1e-6f) << k;
    EXPECT_NEAR(std::hypot(base.x, base.y), 1.0f, 1e-6f) << k;
  }
  // Vertex 96 is the apex and 97 the centre of the base.
  EXPECT_TRUE(Near(Vertex(cone.vertices, 96), {0, 0, 1}));
  EXPECT_TRUE(Near(Vertex(cone.vertices, 97), {0, 0, 0}));
  // Ring 7, the narrowest, has radius 0.125 at z = 0.875.
  EXPECT_NEAR(Vertex(cone.vertices, 84).z, 0.875f, 1e-6f);
  EXPECT_NEAR(std::hypot(Vertex(cone.vertices, 84).x, Vertex(cone.vertices, 84).y), 0.125f, 1e-6f);
}

// Renders into a frame buffer of its own, reading colour and depth back.
class ShapeDrawTest : public ShapeTest {
 protected:
  // The depth buffer is made before the colour texture is attached, and the ASSERT ends the test
  // if the colour program fails to link.
  void SetUp() override {
    ShapeTest::SetUp();
    TextureDesc desc;
    desc.mWidth = desc.mHeight = kSize;
    desc.mFilter = GL_NEAREST;
    mTarget = std::make_unique<Texture>(desc);
    mFrame = std::make_unique<FrameBuffer>(kSize, kSize, 1);
    mFrame->CreateDepthBuffer();
    mFrame->AttachTexture(0, *mTarget);
    mFrame->Bind();
    glViewport(0, 0, kSize, kSize);
    mProgram = std::make_unique<test::ColourProgram>();
    ASSERT_TRUE(mProgram->IsLinked());
  }
  // Turns culling and depth testing off and resets both fixed-function matrices, so the next test
  // starts from identity.
  void TearDown() override {
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    mProgram.reset();
    mFrame->Unbind();
    mFrame.reset();
    mTarget.reset();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ShapeTest::TearDown();
  }

  // Where the camera stands, outside every volume, looking at (0, 0, 0.5).
  struct View {
    const char* name;
    double eye[3];
    double up[3];
  };
  // The default view, which looks at the volumes from outside, diagonally.
  static constexpr View kCorner{"corner", {3, 2, 4}, {0, 1, 0}};

  // Looking from outside, where every face of every volume is wound
  // counter-clockwise; depth of the drawn surface per pixel.
  std::vector<float> DrawDepth(void (*draw)(), bool cullBackFaces, const View& view = kCorner) {
    mFrame->Clear(0, 0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 4 × 4 orthographic box from 0.1 to 20 holds a unit-sized volume seen from a distance of 6
    // or 7.
    glOrtho(-2, 2, -2, 2, 0.1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(view.eye[0], view.eye[1], view.eye[2], 0, 0, 0.5, view.up[0], view.up[1], view.up[2]);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (cullBackFaces) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      glFrontFace(GL_CCW);
    } else {
      glDisable(GL_CULL_FACE);
    }
    mProgram->Use({1, 1, 1, 1});
    draw();
    // Pixels the draw leaves untouched keep the cleared depth, which the volume test counts as
    // 1.0.
    return test::ReadDepth(0, 0, kSize, kSize);
  }

  std::unique_ptr<Texture> mTarget;
  std::unique_ptr<FrameBuffer> mFrame;
  std::unique_ptr<test::ColourProgram> mProgram;
};

struct VolumeCase {
  const char* name;
  void (*draw)();
};

class ShapeVolumeTest : public ShapeDrawTest, public ::testing::WithParamInterface<VolumeCase> {};

// With back faces culled the near surface is what remains: each covered
// pixel holds the depth that the unculled volume's nearest surface has.
// Each side is looked at nearly head-on, so every face is seen.
TEST_P(ShapeVolumeTest, SeenFromOutsideItsFrontFacesRemainUnderBackFaceCulling) {
  // Each view sits 6 or 7 units out along one axis and slightly off it, so no face is seen
  // edge-on; ±y views use +z as up, since up cannot be parallel to the line of sight.
  const View views[] = {kCorner,
                        {"+x", {6, 0.4, 0.9}, {0, 1, 0}},
                        {"-x", {-6, 0.4, 0.9}, {0, 1, 0}},
                        {"+y", {0.4, 6, 0.9}, {0, 0, 1}},
                        {"-y", {0.4, -6, 0.9}, {0, 0, 1}},
                        {"+z", {0.4, 0.3, 7}, {0, 1, 0}},
                        {"-z", {0.4, 0.3, -6}, {0, 1, 0}}};
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    const std::vector<float> culled = DrawDepth(GetParam().draw, true, view);
    const std::vector<float> nearest = DrawDepth(GetParam().draw, false, view);
    size_t covered = 0;
    size_t wrong = 0;
    for (size_t i = 0; i < culled.size(); ++i) {
      if (nearest[i] < 1.0f) ++covered;
      // A back face drawn in place of a front one, or a front face culled away, changes a pixel's
      // depth by more than 1e-3.
      if (std::fabs(culled[i] - nearest[i]) > 1e-3f) ++wrong;
    }
    // At least 50 covered pixels rule out an empty draw passing.
    EXPECT_GT(covered, 50u);
    EXPECT_EQ(wrong, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeVolumeTest,
                         ::testing::Values(VolumeCase{"Sphere", Shapes::DrawSphere},
                                           VolumeCase{"Cone", Shapes::DrawCone},
                                           VolumeCase{"Cube", Shapes::DrawCube},
                                           VolumeCase{"Pyramid", Shapes::DrawPyramid}),
                         test::CaseName());

// After a culled cube draw, no buffer stays bound and attribute 0 is disabled again.
TEST_F(ShapeDrawTest, VolumeDrawsLeaveNoBufferBoundAndAttributeZeroOff) {
  DrawDepth(Shapes::DrawCube, true);
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(test::Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
  GLint enabled = 1;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
}

struct QuadCase {
  const char* name;
  bool withTexCoords;
};

class QuadTest : public ShapeDrawTest, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(QuadTest, CoversTheScreenAndUnbindsItsBuffer) {
  mFrame->Clear(0, 0, 0, 0);
  mProgram->Use({0, 1, 0, 1});
  glVertexAttrib4f(2, 7, 7, 7, 7);  // to see whether attribute 2 was touched
  GLint enabledBefore2 = 1;
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabledBefore2);
  Shapes::DrawFullScreenQuad(GetParam().withTexCoords);
  EXPECT_EQ(test::Integer(GL_ARRAY_BUFFER_BINDING), 0);
  // VertexBuffer's cached array binding must agree with GL at 0.
  EXPECT_EQ(VertexBuffer::sBoundArrayBuffer, 0u);
  for (GLuint attribute : {0u, 2u}) {
    GLint enabled = 1;
    glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << attribute;
  }
  GLint pointer2Buffer = -1;
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &pointer2Buffer);
  // Attribute 2 gets a buffer-backed pointer only when texture coordinates are asked for.
  EXPECT_EQ(pointer2Buffer != 0, GetParam().withTexCoords);
  const std::vector<uint8_t> pixels = test::ReadPixels(0, 0, kSize, kSize);
  size_t green = 0;
  // Counts pure green pixels, green 255 and red 0; all 4096 must be green.
  for (size_t i = 0; i < pixels.size(); i += 4) green += pixels[i + 1] == 255 && pixels[i] == 0;
  EXPECT_EQ(green, static_cast<size_t>(kSize * kSize));
}

INSTANTIATE_TEST_SUITE_P(Shapes, QuadTest,
                         ::testing::Values(QuadCase{"PositionsOnly", false}, QuadCase{"WithTexCoords", true}),
                         test::CaseName());

// Shutdown must delete the GL buffers and zero every name; drawing afterwards must cope with the
// zeroed buffers, and the suite setup is run again to restore them.
TEST_F(ShapeTest, ShutdownDeletesEveryBufferAndDrawsAfterItMakeNoGLCall) {
  const GLuint sphere = Shapes::sSphere.mBuffer;
  Shapes::Shutdown();
  EXPECT_FALSE(glIsBuffer(sphere));
  for (IndexedBuffer* volume : {&Shapes::sCone, &Shapes::sSphere, &Shapes::sCube, &Shapes::sPyramid}) {
    EXPECT_EQ(volume->mBuffer, 0u);
    EXPECT_EQ(volume->mIndexBuffer, 0u);
  }
  EXPECT_EQ(Shapes::sQuad.mBuffer, 0u);
  Shapes::DrawSphere();
  Shapes::DrawFullScreenQuad(true);
  SetUpTestSuite();  // the shapes again, for the tests that follow
  EXPECT_NE(Shapes::sSphere.mBuffer, 0u);
}

}  // namespace
}  // namespace tvk
