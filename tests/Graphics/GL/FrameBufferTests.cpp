/*
 * Tests FrameBuffer in a live GL context: attaching textures at a fixed number of colour points,
 * creating, replacing and sharing depth or depth-stencil renderbuffers, clearing, and keeping the
 * draw-buffer list. FrameBuffer::sCurrent is a static record of the bound frame buffer that
 * outlives every instance and is shared by all tests. Bind sets it, and Unbind acts only for the
 * recorded one. Clearing a frame buffer that is not current binds it briefly, then rebinds the
 * recorded one. The helpers query GL directly and put back any binding they change, so a check
 * never disturbs the state under test.
 */
#include <memory>
#include <vector>

#include "../GLTestSupport.h"
#include "Graphics/FrameBuffer.h"
#include "Graphics/Texture.h"

namespace tvk {
namespace {

using test::LogCapture;
using test::PrintTo;

// Every frame buffer and target is 8 x 8, the size FirstTexel reads back.
constexpr mrl::Uint32 kSize = 8;

// Each caller owns the texture and must keep it alive while a frame buffer has it attached.
std::unique_ptr<Texture> Target() {
  TextureDesc desc;
  desc.mWidth = desc.mHeight = kSize;
  desc.mFilter = GL_NEAREST;
  return std::make_unique<Texture>(desc);
}

// The bottom-left texel of a target, as bytes.
std::vector<uint8_t> FirstTexel(const Texture& texture) {
  // With four bytes a texel, the first four bytes of the read-back image are that texel's RGBA, so
  // a clear of one colour shows in them.
  const std::vector<uint8_t> pixels = test::TextureImage(texture.mName, kSize, kSize);
  return std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4);
}

// Binds the frame buffer only for the query and rebinds the one found before, so
// GL_FRAMEBUFFER_BINDING is unchanged for the test's own checks; an empty point gives 0.
GLint AttachedObject(GLuint frameBuffer, GLenum attachment) {
  GLint previous = test::Integer(GL_FRAMEBUFFER_BINDING);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
  GLint name = -1;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return name;
}

class FrameBufferTest : public test::GLTest {
 protected:
  // The static record survives every FrameBuffer, so it is zeroed with the GL binding; otherwise
  // the next test could start believing a deleted name is bound.
  void TearDown() override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::sCurrent = 0;
    GLTest::TearDown();
  }
};

// With two points, the third attach logs one error and leaves GL_COLOR_ATTACHMENT2 empty, while
// attaching leaves the window framebuffer bound.
TEST_F(FrameBufferTest, AttachesOnlyAtItsAttachmentPoints) {
  FrameBuffer frame(kSize, kSize, 2);
  const auto first = Target();
  const auto second = Target();
  const auto third = Target();
  LogCapture log;
  frame.AttachTexture(0, *first);
  frame.AttachTexture(1, *second);
  EXPECT_TRUE(log.Messages().empty());
  frame.AttachTexture(2, *third);
  const auto lines = log.Matching("Not enough attachment points in this frame buffer.");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, mrl::LOG_ERROR);
  EXPECT_EQ(AttachedObject(frame.mName, GL_COLOR_ATTACHMENT0), static_cast<GLint>(first->mName));
  EXPECT_EQ(AttachedObject(frame.mName, GL_COLOR_ATTACHMENT1), static_cast<GLint>(second->mName));
  EXPECT_EQ(AttachedObject(frame.mName, GL_COLOR_ATTACHMENT2), 0);
  EXPECT_EQ(test::Integer(GL_FRAMEBUFFER_BINDING), 0);  // bound for the moment only
}

// The other frame buffer is cleared red while the current one is bound: its texel turns red, the
// current one keeps its blue, and both GL and sCurrent still name the current one.
TEST_F(FrameBufferTest, ClearingOneThatIsNotCurrentKeepsTheCurrentBound) {
  FrameBuffer current(kSize, kSize, 1);
  FrameBuffer other(kSize, kSize, 1);
  const auto currentTarget = Target();
  const auto otherTarget = Target();
  current.AttachTexture(0, *currentTarget);
  other.AttachTexture(0, *otherTarget);
  current.Bind();
  current.Clear(0, 0, 1, 1);
  other.Clear(1, 0, 0, 1);
  EXPECT_EQ(test::Integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(current.mName));
  EXPECT_EQ(FrameBuffer::sCurrent, current.mName);
  EXPECT_EQ(FirstTexel(*otherTarget), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(FirstTexel(*currentTarget), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(FrameBufferTest, ADepthStencilClearClearsTheStencil) {
  FrameBuffer frame(kSize, kSize, 1);
  const auto target = Target();
  frame.AttachTexture(0, *target);
  const GLuint renderbuffer = frame.CreateDepthStencilBuffer();
  EXPECT_EQ(renderbuffer, frame.mDepthBuffer);
  EXPECT_TRUE(frame.mHasStencil);
  EXPECT_EQ(AttachedObject(frame.mName, GL_STENCIL_ATTACHMENT), static_cast<GLint>(renderbuffer));
  frame.Bind();
  // The stencil is filled with 7 by hand and the clear value put back to 0, so the later drop to 0
  // can only come from Clear including the stencil bit.
  glClearStencil(7);
  glClear(GL_STENCIL_BUFFER_BIT);
  glClearStencil(0);
  ASSERT_EQ(test::ReadStencil(0, 0, 1, 1)[0], 7);
  frame.Clear(0, 0, 0, 0);
  EXPECT_EQ(test::ReadStencil(0, 0, 1, 1)[0], 0);
  frame.Unbind();
}

// Without colour drawn, a clear reaches the stencil alone; drawn again, every
// attachment point is a draw buffer once more, whether the frame buffer was
// current or not.
TEST_F(FrameBufferTest, WithoutColourDrawnOnlyDepthAndStencilChangeUntilColourIsBack) {
  FrameBuffer frame(kSize, kSize, 2);
  const auto first = Target();
  const auto second = Target();
  frame.AttachTexture(0, *first);
  frame.AttachTexture(1, *second);
  frame.CreateDepthStencilBuffer();
  frame.Clear(0, 0, 1, 1);
  // The same steps run bound and unbound, so SetColourDrawn is shown to work whether or not the
  // frame buffer is current.
  for (const bool current : {true, false}) {
    SCOPED_TRACE(current ? "current" : "not current");
    if (current) frame.Bind();
    frame.SetColourDrawn(false);
    frame.Clear(1, 0, 0, 1);
    EXPECT_EQ(FirstTexel(*first), (std::vector<uint8_t>{0, 0, 255, 255}));
    frame.SetColourDrawn(true);
    // Turning colour back on binds nothing: an unbound frame buffer leaves the window framebuffer
    // in place.
    EXPECT_EQ(test::Integer(GL_FRAMEBUFFER_BINDING), current ? static_cast<GLint>(frame.mName) : 0);
    frame.Bind();
    EXPECT_EQ(test::Integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(test::Integer(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1);
    // With colour off, a plain glClear still reaches the stencil, here 5.
    glClearStencil(5);
    frame.SetColourDrawn(false);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    EXPECT_EQ(test::ReadStencil(0, 0, 1, 1)[0], 5);
    frame.SetColourDrawn(true);
    frame.Clear(0, 1, 0, 1);
    EXPECT_EQ(FirstTexel(*first), (std::vector<uint8_t>{0, 255, 0, 255}));
    // Clearing back to blue lets the second pass start from the same texel as the first.
    frame.Clear(0, 0, 1, 1);
    frame.Unbind();
  }
}

TEST_F(FrameBufferTest, DepthBufferIs24BitsAtTheDepthAttachment) {
  FrameBuffer frame(kSize, kSize, 1);
  const GLuint renderbuffer = frame.CreateDepthBuffer();
  EXPECT_FALSE(frame.mHasStencil);
  EXPECT_EQ(AttachedObject(frame.mName, GL_DEPTH_ATTACHMENT), static_cast<GLint>(renderbuffer));
  GLint format = 0;
  // The renderbuffer binding is reset to 0 after the query, so later tests start without one
  // bound.
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  EXPECT_EQ(format, GL_DEPTH_COMPONENT24);
}

// The target gets the source's renderbuffer at both depth and stencil points but records neither
// mDepthBuffer nor mHasStencil, so destroying it at the end of the block leaves the renderbuffer
// alive for the source.
TEST_F(FrameBufferTest, ASharedDepthStencilBufferOutlivesTheFrameBufferSharingIt) {
  FrameBuffer source(kSize, kSize, 3);
  const GLuint renderbuffer = source.CreateDepthStencilBuffer();
  {
    FrameBuffer target(kSize, kSize, 1);
    FrameBuffer::ShareDepthBuffer(target, source);
    EXPECT_EQ(AttachedObject(target.mName, GL_DEPTH_ATTACHMENT), static_cast<GLint>(renderbuffer));
    EXPECT_EQ(AttachedObject(target.mName, GL_STENCIL_ATTACHMENT), static_cast<GLint>(renderbuffer));
    EXPECT_EQ(target.mDepthBuffer, 0u);
    EXPECT_FALSE(target.mHasStencil);
  }
  EXPECT_TRUE(glIsRenderbuffer(renderbuffer));
}

// A second call deletes the first renderbuffer instead of leaking it.
TEST_F(FrameBufferTest, ASecondDepthBufferReplacesTheFirst) {
  FrameBuffer frame(kSize, kSize, 1);
  const GLuint first = frame.CreateDepthBuffer();
  const GLuint second = frame.CreateDepthBuffer();
  EXPECT_FALSE(glIsRenderbuffer(first));
  EXPECT_TRUE(glIsRenderbuffer(second));
  EXPECT_EQ(frame.mDepthBuffer, second);
  EXPECT_EQ(AttachedObject(frame.mName, GL_DEPTH_ATTACHMENT), static_cast<GLint>(second));
}

// After the current one goes, a clear of another restores the window's
// framebuffer, never the deleted name.
TEST_F(FrameBufferTest, DestroyingTheCurrentOneResetsTheRecord) {
  FrameBuffer other(kSize, kSize, 1);
  const auto target = Target();
  other.AttachTexture(0, *target);
  {
    // Destroyed while bound when the block ends, which must reset sCurrent to 0.
    FrameBuffer current(kSize, kSize, 1);
    current.Bind();
  }
  EXPECT_EQ(FrameBuffer::sCurrent, 0u);
  other.Clear(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(test::Integer(GL_FRAMEBUFFER_BINDING), 0);
}

// attachments is the frame buffer's count of points; current says whether it stays bound across
// ResetDrawBuffers.
struct DrawBufferCase {
  const char* name;
  mrl::Uint32 attachments;
  bool current;
  GLint drawBuffer1After;  // of the bound framebuffer, when current
};

class ResetDrawBuffersTest : public FrameBufferTest, public ::testing::WithParamInterface<DrawBufferCase> {};

// The GL draw buffers are narrowed by hand first, so a call shows.
TEST_P(ResetDrawBuffersTest, MakesThreeDrawBuffersAndCallsGLOnlyWhenItChangedThem) {
  const DrawBufferCase& c = GetParam();
  FrameBuffer frame(kSize, kSize, c.attachments);
  std::vector<std::unique_ptr<Texture>> targets;
  for (mrl::Uint32 i = 0; i < 3; ++i) targets.push_back(Target());
  frame.Bind();
  for (mrl::Uint32 i = 0; i < 3; ++i) {
    // Three textures are attached and the draw buffers narrowed to one by raw GL, so
    // GL_DRAW_BUFFER1 reads GL_NONE unless ResetDrawBuffers calls glDrawBuffers.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, targets[i]->mName, 0);
  }
  const GLenum one = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &one);
  if (!c.current) frame.Unbind();
  frame.ResetDrawBuffers();
  EXPECT_EQ(frame.mAttachments,
            (std::vector<GLenum>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2}));
  // Rebinding by raw GL rather than Bind reads what GL holds without Bind applying the list first.
  glBindFramebuffer(GL_FRAMEBUFFER, frame.mName);
  EXPECT_EQ(test::Integer(GL_DRAW_BUFFER1), c.drawBuffer1After);
  frame.Bind();  // binding applies the list
  EXPECT_EQ(test::Integer(GL_DRAW_BUFFER2), GL_COLOR_ATTACHMENT2);
  frame.Unbind();
}

// One attachment while current: GL is called at once and buffer 1 becomes GL_COLOR_ATTACHMENT1.
// Not current: GL keeps GL_NONE until the next Bind. Three already: nothing changed, so no call
// and GL_NONE stays.
INSTANTIATE_TEST_SUITE_P(Cases, ResetDrawBuffersTest,
                         ::testing::Values(DrawBufferCase{"OneBecomesThreeAtOnce", 1, true, GL_COLOR_ATTACHMENT1},
                                           DrawBufferCase{"OneBecomesThreeAtTheNextBind", 1, false, GL_NONE},
                                           DrawBufferCase{"ThreeStayWithoutAGLCall", 3, true, GL_NONE}),
                         test::CaseName());

// Unbind from the second, which is not current, leaves the first bound; Unbind from the first
// clears both GL and the record.
TEST_F(FrameBufferTest, BindRecordsAndUnbindActsOnlyForTheCurrentOne) {
  FrameBuffer first(kSize, kSize, 1);
  FrameBuffer second(kSize, kSize, 1);
  const auto target = Target();
  first.AttachTexture(0, *target);
  first.Bind();
  EXPECT_EQ(FrameBuffer::sCurrent, first.mName);
  second.Unbind();
  EXPECT_EQ(test::Integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(first.mName));
  first.Unbind();
  EXPECT_EQ(FrameBuffer::sCurrent, 0u);
  EXPECT_EQ(test::Integer(GL_FRAMEBUFFER_BINDING), 0);
}

}  // namespace
}  // namespace tvk
