#pragma once
#include <memory>
#include <vector>

#include "Graphics/PassRequirements.h"
#include "UI/RenderStateStack.h"
#include "mrl/DrawableGameComponent.h"
#include "mrl/Types.h"
#include "vlm/Input/MouseButtons.h"

namespace vlm {
class GameWindow;
class MouseManager;
}  // namespace vlm

namespace tvk {

class FrameBuffer;
class GraphicsManager;
class ShaderProgram;
class Texture;
class UIContainer;
class UIDebugText;
class UIElement;

// Owns the UI element trees and draws them last, over the finished image:
// the pixel-space root (drawn first, never hit), the root scaled from a
// 1920 x 1200 reference screen centred on the window (the only tree that
// takes the mouse), its hover glow, and the per-frame debug overlay.
//
// It routes the mouse manager's events to the root tree, keeps the elements'
// mouse states and switches the UI input layer on while the pointer is over
// an element. Elements removed while it dispatches an event are deleted when
// the outermost handler returns.
class UIManager : public mrl::DrawableGameComponent {
 public:
  static constexpr float UIReferenceWidth = 1920.0f;
  static constexpr float UIReferenceHeight = 1200.0f;

  explicit UIManager(mrl::Game& game);
  ~UIManager() override;

  void Initialise() override;
  void Shutdown() override;
  void Draw(const mrl::GameTime& gameTime) override;

  // Reads "gui/<file>" (".xml" added when missing) into a new child of root
  // called name. Null, logged, when the name is empty or taken, the file is missing,
  // damaged or holds no element of a known type; root is then as it was.
  UIElement* LoadFile(const char* name, const char* file);

  // Lays out and draws the three trees for a window of that size; with no
  // graphics manager only the layout runs (screen rectangles, frames). A
  // window of no size draws nothing.
  void RenderTrees(GraphicsManager* graphics, float width, float height);

  UIContainer* GetRoot() const { return mRoot.get(); }
  UIContainer* GetScreenRoot() const { return mScreenRoot.get(); }
  UIDebugText* GetDebugText() const { return mDebug.get(); }
  UIElement* GetHovered() const { return mHovered; }
  // Root's vertical scale as of the last draw: (width / 1920) / (height / 1200).
  float GetYScaleFactor() const { return mYScaleFactor; }

  // The mouse manager's events.
  void HandleMouseMove(mrl::Int32 x, mrl::Int32 y, mrl::Int32 dx, mrl::Int32 dy);
  void HandleMouseDrag(mrl::Int32 x, mrl::Int32 y, mrl::Int32 dx, mrl::Int32 dy, vlm::Mouse::Button button);
  void HandleMouseClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button);
  void HandleMouseDblClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button);
  void HandleMouseUp(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button);

  // For the elements: a dying element stops being the hovered one and the UI
  // input layer goes off; while a mouse event is dispatched, removed
  // elements wait for its end.
  void ForgetElement(const UIElement* element);
  bool IsDispatching() const { return mDispatchDepth > 0; }
  void DeleteLater(UIElement* element);

 private:
  class DispatchScope;

  void HookMouse(bool hook);
  void LoadShaders();
  void CreateGlowTargets(mrl::Uint32 width, mrl::Uint32 height);
  void ReleaseGlowTargets();
  bool GlowReady();
  void BeginHoverGlow(GraphicsManager& graphics);
  // Blurs the hovered elements drawn into A and goes back to the window.
  void BlurHoverGlow(GraphicsManager& graphics);
  // Adds the sharp and the blurred copy to the window, then restores the
  // UI's blending and alpha test for what draws after.
  void AddHoverGlow(GraphicsManager& graphics);
  void BlurInto(Texture& target, ShaderProgram& program, const Texture& source, int size, float multiplier);
  void ClearGlowTarget(Texture& target);
  // The UI's GL states and a window-pixel projection, and their end.
  void BeginWindowFrame(GraphicsManager& graphics, float width, float height);
  void EndWindowFrame(GraphicsManager& graphics);
  void RenderPixelTree(GraphicsManager* graphics, UIElement& tree);
  void DeletePending();
  // Fires only while the element is still in the tree.
  static bool IsLive(const UIElement* element);
  // In the tree, shown and clickable, and so are all its parents.
  static bool IsHoverable(const UIElement* element);
  // The hovered element, once hidden, removed or made unclickable, stops
  // being hovered (its Out fires) and the UI input layer goes off.
  void DropHoverIfGone();
  void SetUILayer(bool on);

  std::unique_ptr<UIContainer> mRoot;
  std::unique_ptr<UIContainer> mScreenRoot;
  std::unique_ptr<UIDebugText> mDebug;
  std::unique_ptr<FrameBuffer> mGlowFrameBuffer;
  // A takes the hovered elements, B the horizontal blur, C the vertical;
  // all three are half the window's size.
  std::unique_ptr<Texture> mGlowA;
  std::unique_ptr<Texture> mGlowB;
  std::unique_ptr<Texture> mGlowC;
  // Owned by the graphics manager's program cache.
  ShaderProgram* mHBlur = nullptr;
  ShaderProgram* mVBlur = nullptr;
  ShaderProgram* mTexturedQuad = nullptr;
  float mYScaleFactor = 1.0f;
  UIElement* mHovered = nullptr;
  RenderStateStack mStack;

  vlm::GameWindow* mWindow = nullptr;
  vlm::MouseManager* mMouse = nullptr;
  bool mMouseHooked = false;
  int mDispatchDepth = 0;
  std::vector<UIElement*> mPendingDeletes;
  PassRequirements mGlowRequirements{"UIManager hover glow"};
};

}  // namespace tvk
