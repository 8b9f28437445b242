/*
 * Owns three UI trees: a world root scaled from the reference size to the window, a screen root
 * drawn in window pixels, and the debug overlay, which is drawn last. Mouse events are routed only
 * through the world root's Find traversals. Each handler updates the hit element's mouse state and
 * fires its events inside a DispatchScope, so removals made by those events are deleted only when
 * the outermost handler returns. When the glow programs and targets exist, each frame first draws
 * the over-state elements into a half-size offscreen texture and blurs it in two passes. The
 * blurred result is added during the main pass, right after the first hovered element draws.
 * Initialise creates the roots; until then every handler and Draw return early.
 */
#include "UI/UIManager.h"

#include <GL/glew.h>

#include <exception>

#include "Graphics/FrameBuffer.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/Shapes.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "UI/UIContainer.h"
#include "UI/UIDebugText.h"
#include "mrl/FileInfo.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/InputFilter.h"
#include "vlm/Input/MouseManager.h"
#include "vlm/Xml/Document.h"

namespace tvk {
namespace {
// Where the frame-rate line is printed, in window pixels.
constexpr float kFPSLineX = 8.0f;
constexpr float kFPSLineY = 6.0f;
}  // namespace

// Open around every mouse handler: objects and elements removed by the
// scripts it runs stay valid memory until the outermost one returns.
class UIManager::DispatchScope {
 public:
  // The depth counts nested dispatches, for example a handler whose script raises another mouse
  // event.
  explicit DispatchScope(UIManager& manager) : mManager(manager) { ++mManager.mDispatchDepth; }
  ~DispatchScope() {
    // Only the outermost scope deletes, so elements whose events are still firing stay valid
    // memory.
    if (--mManager.mDispatchDepth == 0) mManager.DeletePending();
  }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  UIManager& mManager;
  const mrl::ObjectManager::EventWalkScope mWalk;
};

UIManager::UIManager(mrl::Game& game) : mrl::DrawableGameComponent(game) { mDrawOrder = 0x7ffffffc; }

UIManager::~UIManager() { Shutdown(); }

void UIManager::Initialise() {
  mWindow = mrl::Services::Get<vlm::GameWindow>();
  mMouse = mrl::Services::Get<vlm::MouseManager>();
  // Hooking does nothing without a mouse manager, so mouse events then never reach the UI.
  HookMouse(true);
  LoadShaders();
  if (mWindow) {
    const vlm::GameWindowSize& size = mWindow->GetWindowDimensions();
    // Without a window there are no glow targets, and GlowReady later turns the glow off.
    CreateGlowTargets(size.Width, size.Height);
  }
  // The roots are created last; the handlers test mRoot, so events arriving before this point are
  // ignored.
  mRoot = std::make_unique<UIContainer>();
  mScreenRoot = std::make_unique<UIContainer>();
  mDebug = std::make_unique<UIDebugText>();
}

void UIManager::Shutdown() {
  // Pending deletes go first, then the trees in reverse order of creation. A second call (from the
  // destructor) finds everything already reset and the mouse already unhooked, so it does nothing
  // more.
  DeletePending();
  mDebug.reset();
  mScreenRoot.reset();
  mRoot.reset();
  ReleaseGlowTargets();
  HookMouse(false);
}

void UIManager::HookMouse(bool hook) {
  // Tracking the hook state means a repeated hook or unhook does not add or remove the delegates
  // twice.
  if (!mMouse || hook == mMouseHooked) return;
  mMouseHooked = hook;
  if (hook) {
    mMouse->OnMouseMove.Add<UIManager, &UIManager::HandleMouseMove>(this);
    mMouse->OnMouseDrag.Add<UIManager, &UIManager::HandleMouseDrag>(this);
    mMouse->OnMouseClick.Add<UIManager, &UIManager::HandleMouseClick>(this);
    mMouse->OnMouseDblClick.Add<UIManager, &UIManager::HandleMouseDblClick>(this);
    mMouse->OnMouseUp.Add<UIManager, &UIManager::HandleMouseUp>(this);
  } else {
    // The delegates are removed in the reverse order of adding.
    mMouse->OnMouseUp.Remove<UIManager, &UIManager::HandleMouseUp>(this);
    mMouse->OnMouseDblClick.Remove<UIManager, &UIManager::HandleMouseDblClick>(this);
    mMouse->OnMouseClick.Remove<UIManager, &UIManager::HandleMouseClick>(this);
    mMouse->OnMouseDrag.Remove<UIManager, &UIManager::HandleMouseDrag>(this);
    mMouse->OnMouseMove.Remove<UIManager, &UIManager::HandleMouseMove>(this);
  }
}

void UIManager::LoadShaders() {
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  // With no ready device no programs are fetched, and the glow stays off.
  if (!graphics || !graphics->IsDeviceReady()) return;
  mHBlur = graphics->GetProgram("HBlur", "SHD_VERT_Blur", "SHD_FRAG_Hblur");
  mVBlur = graphics->GetProgram("VBlur", "SHD_VERT_Blur", "SHD_FRAG_Vblur");
  mTexturedQuad = graphics->GetProgram("TexturedQuad", "SHD_VERT_FullScreenQuad", "SHD_FRAG_FullScreenQuad");
  // A blur program that failed to load is skipped and later fails GlowReady.
  for (ShaderProgram* blur : {mHBlur, mVBlur}) {
    if (!blur) continue;
    for (const char* uniform : {"uTexSize", "uTexture", "uMultiplier"}) blur->AddParam(uniform);
  }
  if (mTexturedQuad) mTexturedQuad->AddParam("uDiffuse");
}

void UIManager::CreateGlowTargets(mrl::Uint32 width, mrl::Uint32 height) {
  ReleaseGlowTargets();
  const GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  // Example: a 1280 by 720 window gives 640 by 360 targets. A window one pixel high gives 0, and
  // no targets are made.
  const mrl::Uint32 glowWidth = width / 2;
  const mrl::Uint32 glowHeight = height / 2;
  if (!graphics || !graphics->IsDeviceReady() || glowWidth == 0 || glowHeight == 0) return;
  mGlowFrameBuffer = std::make_unique<FrameBuffer>(glowWidth, glowHeight, 1);
  TextureDesc description;
  description.mWidth = glowWidth;
  description.mHeight = glowHeight;
  description.mInternalFormat = GL_RGBA8;
  description.mFormat = GL_RGBA;
  description.mType = GL_UNSIGNED_BYTE;
  description.mFilter = GL_LINEAR;
  description.mWrap = GL_CLAMP_TO_EDGE;
  mGlowA = std::make_unique<Texture>(description);
  mGlowB = std::make_unique<Texture>(description);
  mGlowC = std::make_unique<Texture>(description);
}

void UIManager::ReleaseGlowTargets() {
  mGlowFrameBuffer.reset();
  mGlowA.reset();
  mGlowB.reset();
  mGlowC.reset();
}

void UIManager::Draw(const mrl::GameTime&) {
  // An element hidden since the last mouse move no longer holds the pointer.
  DropHoverIfGone();
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  const vlm::GameWindowSize* size = mWindow ? &mWindow->GetWindowDimensions() : nullptr;
  // The frame-rate line (Ctrl+R) goes through the debug overlay.
  if (graphics && graphics->mShowFPS && mDebug)
    mDebug->Print(graphics->GetFPSLine().c_str(), kFPSLineX, kFPSLineY);
  // A window of no size gives no scale to draw with.
  if (graphics && graphics->IsDeviceReady() && size)
    RenderTrees(graphics, static_cast<float>(size->Width), static_cast<float>(size->Height));
  // Debug text lives for one frame, drawn or not.
  if (mDebug) mDebug->Clear();
}

void UIManager::BeginWindowFrame(GraphicsManager& graphics, float width, float height) {
  graphics.SetDepthTest(false, GL_LEQUAL);
  graphics.SetCullFace(false, GL_BACK);
  graphics.SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  graphics.SetTexture2D(true);
  Texture::SetActiveUnit(0);
  graphics.SetMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Top is 0 and bottom is the height, so y grows downwards as in the window pixels the hit tests
  // use.
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  graphics.SetMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Both matrices are pushed here and popped in EndWindowFrame, which must follow every call.
  glLoadIdentity();
}

void UIManager::EndWindowFrame(GraphicsManager& graphics) {
  graphics.SetMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  graphics.SetMatrixMode(GL_PROJECTION);
  glPopMatrix();
  graphics.SetMatrixMode(GL_MODELVIEW);
}

void UIManager::RenderPixelTree(GraphicsManager* graphics, UIElement& tree) {
  float width = 1.0f;
  // Passing a size of 1 and a y scale of 1 leaves the tree in the plain window-pixel frame of the
  // current stack.
  float height = 1.0f;
  tree.Render(graphics, width, height, 1.0f, mStack, -1);
}

void UIManager::RenderTrees(GraphicsManager* graphics, float width, float height) {
  // It returns before BeginWindowFrame, so no matrix push is left unmatched.
  if (!mRoot || width <= 0.0f || height <= 0.0f) return;
  if (graphics) BeginWindowFrame(*graphics, width, height);
  // Example: a window twice the reference width and the same height gives sx 2, sy 1 and
  // mYScaleFactor 2.
  const float sx = width / UIReferenceWidth;
  const float sy = height / UIReferenceHeight;
  // The screen tree draws first, so the world UI lies over it; its own copy keeps its states out
  // of the world frame.
  if (mScreenRoot->GetChildCount() > 0) {
    mStack.PushCopy();
    RenderPixelTree(graphics, *mScreenRoot);
    mStack.Pop();
  }
  mYScaleFactor = sx / sy;
  mStack.PushCopy();
  mStack.Scale(sx, sy, 1.0f);
  mStack.Translate(UIReferenceWidth * 0.5f, UIReferenceHeight * 0.5f, 0.0f);
  float referenceWidth = UIReferenceWidth;
  float referenceHeight = UIReferenceHeight;
  // The glow is made first and added while the tree draws, right after the
  // hovered element: added over the finished tree it would cover the
  // element's own label with the element's colour.
  const bool glow = graphics && GlowReady();
  if (glow) {
    BeginHoverGlow(*graphics);
    // Only over-state elements and containers draw here, into glow texture A; containers draw so
    // that positions match the main pass.
    mRoot->Render(graphics, referenceWidth, referenceHeight, mYScaleFactor, mStack, kMouseOver);
    BlurHoverGlow(*graphics);
  }
  bool glowAdded = false;
  const UIElement::OverDrawnHook addGlow = [this, &glowAdded](GraphicsManager& drawing) {
    // The targets hold every hovered element's glow: added once a frame.
    if (glowAdded) return;
    glowAdded = true;
    AddHoverGlow(drawing);
  };
  // The hook is passed only when the glow textures were filled this frame.
  mRoot->Render(graphics, referenceWidth, referenceHeight, mYScaleFactor, mStack, -1, glow ? &addGlow : nullptr);
  mStack.Pop();
  // The debug overlay draws after the world frame is popped, so it uses window pixels and lies
  // over everything.
  RenderPixelTree(graphics, *mDebug);
  if (graphics) EndWindowFrame(*graphics);
}

bool UIManager::GlowReady() {
  return mGlowRequirements.Met({PassRequirements::Program(mHBlur, "HBlur"), PassRequirements::Program(mVBlur, "VBlur"),
                                PassRequirements::Program(mTexturedQuad, "TexturedQuad"),
                                PassRequirements::Target(mGlowFrameBuffer.get(), "glow frame buffer"),
                                PassRequirements::Target(mGlowA.get(), "glow texture A"),
                                PassRequirements::Target(mGlowB.get(), "glow texture B"),
                                PassRequirements::Target(mGlowC.get(), "glow texture C")});
}

void UIManager::ClearGlowTarget(Texture& target) {
  // The target is cleared to transparent, so only what is drawn this frame glows.
  mGlowFrameBuffer->AttachTexture(0, target);
  mGlowFrameBuffer->Clear(0.0f, 0.0f, 0.0f, 0.0f);
}

void UIManager::BeginHoverGlow(GraphicsManager& graphics) {
  const auto glowWidth = static_cast<mrl::Int32>(mGlowA->mWidth);
  const auto glowHeight = static_cast<mrl::Int32>(mGlowA->mHeight);
  glViewport(0, 0, glowWidth, glowHeight);
  // The graphics manager's record of the viewport is kept in step with GL.
  graphics.mViewport = {0, 0, glowWidth, glowHeight};
  mGlowFrameBuffer->Bind();
  ClearGlowTarget(*mGlowA);
}

void UIManager::BlurInto(Texture& target, ShaderProgram& program, const Texture& source, int size, float multiplier) {
  ClearGlowTarget(target);
  glUseProgram(program.mProgram);
  program.SetParam("uTexSize", size);
  program.SetParam("uMultiplier", multiplier);
  source.Bind(0);
  program.SetParam("uTexture", 0u);
  Shapes::DrawFullScreenQuad(true);
}

void UIManager::BlurHoverGlow(GraphicsManager& graphics) {
  // A is blurred horizontally into B, then B is blurred vertically into C. A keeps the sharp
  // hovered elements for AddHoverGlow.
  BlurInto(*mGlowB, *mHBlur, *mGlowA, static_cast<int>(mGlowA->mWidth), 2.0f);
  BlurInto(*mGlowC, *mVBlur, *mGlowB, static_cast<int>(mGlowA->mHeight), 1.0f);
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  mGlowFrameBuffer->Unbind();
  const auto fullWidth = static_cast<mrl::Int32>(graphics.GetWidth());
  const auto fullHeight = static_cast<mrl::Int32>(graphics.GetHeight());
  // The viewport returns to the full window before the main pass draws.
  glViewport(0, 0, fullWidth, fullHeight);
  graphics.mViewport = {0, 0, fullWidth, fullHeight};
}

void UIManager::AddHoverGlow(GraphicsManager& graphics) {
  // The hovered elements once more, sharp, and their blurred glow round them.
  const bool alphaTest = graphics.mAlphaTest;
  glUseProgram(mTexturedQuad->mProgram);
  graphics.SetAlphaTest(true);
  // Additive blending adds the light of the glow to what is already drawn.
  graphics.SetBlend(true, GL_ONE, GL_ONE);
  mTexturedQuad->SetParam("uDiffuse", 0u);
  mGlowA->Bind(0);
  // Texture A (sharp) is drawn first, then texture C (blurred), both over the full screen.
  Shapes::DrawFullScreenQuad(true);
  mGlowC->Bind(0);
  Shapes::DrawFullScreenQuad(true);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  // The rest of the tree draws on in the UI's own states.
  graphics.SetAlphaTest(alphaTest);
  // The blend is set to the one BeginWindowFrame sets, not to whatever was active before.
  graphics.SetBlend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

bool UIManager::IsLive(const UIElement* element) { return element && element->IsInTree(); }

void UIManager::HandleMouseMove(mrl::Int32 x, mrl::Int32 y, mrl::Int32 dx, mrl::Int32 dy) {
  if (!mRoot) return;
  const DispatchScope dispatch(*this);
  UIElement* hit = mRoot->FindOver(x, y, dx, dy);
  if (hit != mHovered) {
    UIElement* left = mHovered;
    // mHovered changes before OnOut fires, so a handler that reads it sees the new element.
    mHovered = hit;
    if (left) {
      left->mState = kMouseNormal;
      left->OnOut.Fire();
    }
    // The OnOut handler may have removed the element now under the pointer.
    if (IsLive(hit) && hit == mHovered && hit->mState != kMousePressed) {
      hit->mState = kMouseOver;
      hit->OnOver.Fire();
    }
  }
  // The UI filter layer is on exactly while a live element is under the pointer.
  SetUILayer(IsLive(mHovered));
}

void UIManager::SetUILayer(bool on) {
  // The flag is set only when the filter has a slot at the UI index.
  if (mMouse && mMouse->GetFilter().Size() > vlm::FILTER_UI) mMouse->GetFilter().Set(vlm::FILTER_UI, on);
}

bool UIManager::IsHoverable(const UIElement* element) {
  if (!IsLive(element)) return false;
  // A hidden or unclickable ancestor also drops the hover, matching the Find traversal, which
  // stops at such elements.
  for (; element; element = element->GetParent())
    if (!element->mShow || !element->mClickable) return false;
  return true;
}

void UIManager::DropHoverIfGone() {
  if (!mHovered || IsHoverable(mHovered)) return;
  UIElement* left = mHovered;
  mHovered = nullptr;
  // Without this the UI layer would swallow the next click, which no
  // element can take any more.
  SetUILayer(false);
  // An element removed and waiting for deletion gets no OnOut.
  if (!IsLive(left)) return;
  const DispatchScope dispatch(*this);
  left->mState = kMouseNormal;
  left->OnOut.Fire();
}

void UIManager::HandleMouseDrag(mrl::Int32 x, mrl::Int32 y, mrl::Int32 dx, mrl::Int32 dy,
                                vlm::Mouse::Button button) {
  // Drags change no state and fire nothing; the traversal is kept for
  // elements whose drag test has effects of its own.
  if (mRoot && button == vlm::Mouse::Left) mRoot->FindDrag(x, y, dx, dy);
}

void UIManager::HandleMouseClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
  if (!mRoot) return;
  const DispatchScope dispatch(*this);
  UIElement* hit = mRoot->FindClick(x, y, button);
  if (!hit) return;
  // The pressed state lasts until a mouse up over the element, where HandleMouseUp fires
  // OnRelease.
  hit->mState = kMousePressed;
  hit->OnClick.Fire(button);
}

void UIManager::HandleMouseDblClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
  if (!mRoot) return;
  const DispatchScope dispatch(*this);
  UIElement* hit = mRoot->FindDblClick(x, y, button);
  if (!hit) return;
  hit->OnDblClick.Fire(button);
  if (!hit->mClickOnDblClick) return;
  // Each later event checks the element again, because the handler before it may have removed it.
  if (IsLive(hit)) hit->OnClick.Fire(button);
  if (IsLive(hit)) hit->OnRelease.Fire(button);
}

void UIManager::HandleMouseUp(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
  if (!mRoot) return;
  const DispatchScope dispatch(*this);
  UIElement* hit = mRoot->FindRelease(x, y, button);
  if (!hit) return;
  // OnRelease fires only when the press also landed here; the state becomes over in either case.
  if (hit->mState == kMousePressed) hit->OnRelease.Fire(button);
  hit->mState = kMouseOver;
}

void UIManager::ForgetElement(const UIElement* element) {
  // This is called from the UIElement destructor, so a deleted element is never left as mHovered.
  if (mHovered != element) return;
  mHovered = nullptr;
  SetUILayer(false);
}

void UIManager::DeleteLater(UIElement* element) { mPendingDeletes.push_back(element); }

void UIManager::DeletePending() {
  // Deleting may run handlers' destructors only; nothing queues more, but
  // the list is taken first all the same.
  std::vector<UIElement*> pending;
  // Swapping first means an element queued during these deletes waits for the next call instead of
  // changing the list being walked.
  pending.swap(mPendingDeletes);
  for (UIElement* element : pending) delete element;
}

UIElement* UIManager::LoadFile(const char* name, const char* file) {
  if (!mRoot) return nullptr;
  const std::string elementName = name ? name : "";
  if (elementName.empty()) {
    MRL_LOG(mrl::LOG_ERROR) << "A UI file is loaded under a name: none was given for \"" << (file ? file : "")
                            << "\".";
    return nullptr;
  }
  if (mRoot->FindElement(elementName.c_str())) {
    MRL_LOG(mrl::LOG_ERROR) << elementName << " already exists.";
    return nullptr;
  }
  mrl::FileInfo info("gui/", file ? file : "");
  // A name without the xml extension gets it appended.
  if (info.GetExtension() != "xml") info.Set(info.GetPath() + ".xml");
  if (!info.Exists()) {
    MRL_LOG(mrl::LOG_ERROR) << info.GetPath() << " does not exist.";
    return nullptr;
  }
  UIElement* element = nullptr;
  try {
    vlm::xml::Document document;
    document.LoadFile(info.GetPath());
    // The first top-level element of the file is the element's type; the element's name is the
    // name passed in.
    const vlm::xml::Element top = document.FirstChildElement();
    if (!top) {
      MRL_LOG(mrl::LOG_ERROR) << info.GetPath() << " holds no UI element.";
      return nullptr;
    }
    element = mRoot->AddElement(mrl::Hash(top.Value()), elementName.c_str());
    if (!element) {
      MRL_LOG(mrl::LOG_ERROR) << info.GetPath() << ": its element " << top.Value() << " is no UI element type.";
      return nullptr;
    }
    // AddElement has already run Initialise on the new element, so Initialise runs before its
    // members and children are read.
    element->Load(top);
    return element;
  } catch (const std::exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << info.GetPath() << ": " << error.what();
  }
  // Whatever was built before the failure goes, so root is as it was.
  if (element) mRoot->RemoveElement(element);
  return nullptr;
}

}  // namespace tvk
