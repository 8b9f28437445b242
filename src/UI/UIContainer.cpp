/*
 * Provides the base container. It is registered with the element factory under "UIContainer", and
 * on each draw it applies its position, scale and tint to the top render state. It also turns a
 * window point back into a position through the parent frame it was last drawn in.
 */
#include "UI/UIContainer.h"

#include "UI/RenderStateStack.h"
#include "UI/UIElementFactoryRegistry.h"
#include "UI/UIManager.h"
#include "mrl/Services.h"
#include "mrl/Vector4.h"
#include "ObjectComponents/ComponentPattern.h"

namespace tvk {
namespace {
const UIElementRegistrar<UIContainer> sRegistrar("UIContainer");
}  // namespace

UIContainer::UIContainer() { mState = kNoMouseState; }

void UIContainer::ApplyTransform(GraphicsManager*, float& width, float& height, float yScale,
                                 RenderStateStack& stack) {
  if (mPosition.x != 0.0f || mPosition.y != 0.0f) {
    // A relative position is a fraction of the parent's size, so x 0.5 with width 800 moves 400
    // pixels. An absolute y is multiplied by yScale instead.
    if (mRelative)
      stack.Translate(mPosition.x * width, mPosition.y * height, 0.0f);
    else
      stack.Translate(mPosition.x, mPosition.y * yScale, 0.0f);
  }
  if (mScale.x != 1.0f || mScale.y != 1.0f) stack.Scale(mScale.x, mScale.y, 1.0f);
  // The sizes passed on shrink or grow with the frame, so a relative child of a container scaled
  // by 0.5 measures against half the size.
  width *= mScale.x;
  height *= mScale.y;
  stack.Top().colour *= mTint;
}

void UIContainer::SetScreenPos(int x, int y) {
  // An element never drawn has no parent frame yet; the window's own frame
  // stands in rather than inverting a zero matrix.
  const mrl::Matrix4 parent = mLastParentMatrix == mrl::Matrix4::ZERO ? mrl::Matrix4::IDENTITY : mLastParentMatrix;
  const mrl::Vector4<float> local =
      parent.Inverse() * mrl::Vector4<float>(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f);
  const UIManager* manager = mrl::Services::Get<UIManager>();
  const float yScale = manager ? manager->GetYScaleFactor() : 1.0f;
  mPosition.x = local.x;
  // For an absolute position, dividing by yScale undoes the yScale that ApplyTransform multiplies
  // in, so the next draw puts the origin back on the given point.
  mPosition.y = local.y / yScale;
}

void UIContainer::Serialise(vlm::xml::Element& node) const {
  OC::SaveListedMembers(*this, node, [](const UIContainer& self, auto visit) { ListContainerMembers(self, visit); });
}

void UIContainer::Deserialise(const vlm::xml::Element& node) {
  OC::LoadListedMembers(*this, node, [](UIContainer& self, auto visit) { ListContainerMembers(self, visit); });
}

}  // namespace tvk
