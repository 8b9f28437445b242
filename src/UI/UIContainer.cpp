#include "UI/UIContainer.h"

#include "UI/RenderStateStack.h"
#include "UI/UIElementFactoryRegistry.h"
#include "UI/UIManager.h"
#include "mrl/Services.h"
#include "mrl/Vector4.h"
#include "vlm/util/XMLTools.h"

namespace tvk {
namespace {
const UIElementRegistrar<UIContainer> sRegistrar("UIContainer");
}  // namespace

using vlm::XMLTools::LoadValue;
using vlm::XMLTools::MemberReader;
using vlm::XMLTools::MemberWriter;
using vlm::XMLTools::SaveValue;

UIContainer::UIContainer() { mState = kNoMouseState; }

void UIContainer::ApplyTransform(GraphicsManager*, float& width, float& height, float yScale,
                                 RenderStateStack& stack) {
  if (mPosition.x != 0.0f || mPosition.y != 0.0f) {
    if (mRelative)
      stack.Translate(mPosition.x * width, mPosition.y * height, 0.0f);
    else
      stack.Translate(mPosition.x, mPosition.y * yScale, 0.0f);
  }
  if (mScale.x != 1.0f || mScale.y != 1.0f) stack.Scale(mScale.x, mScale.y, 1.0f);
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
  mPosition.y = local.y / yScale;
}

void UIContainer::Serialise(vlm::xml::Element& node) const { SaveContainerMembers(node); }

void UIContainer::Deserialise(const vlm::xml::Element& node) { LoadContainerMembers(node); }

void UIContainer::SaveContainerMembers(vlm::xml::Element& node) const {
  SaveElementMembers(node);
  MemberWriter writer{this, node};
  writer = SaveValue(writer, "Relative", mRelative);
  writer = SaveValue(writer, "Position", mPosition);
  writer = SaveValue(writer, "Scale", mScale);
  SaveValue(writer, "Tint", mTint);
}

void UIContainer::LoadContainerMembers(const vlm::xml::Element& node) {
  LoadElementMembers(node);
  MemberReader reader{this, node};
  reader = LoadValue(reader, "Relative", mRelative);
  reader = LoadValue(reader, "Position", mPosition);
  reader = LoadValue(reader, "Scale", mScale);
  LoadValue(reader, "Tint", mTint);
}

}  // namespace tvk
