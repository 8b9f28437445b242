/*
 * Keeps the states in a deque whose back is the current top. A push copies the top, so a child
 * starts with its parent's frame and colour, and each transform changes only the top's matrix.
 */
#include "UI/RenderStateStack.h"

#include "mrl/Vector4.h"

namespace tvk {

RenderStateStack::RenderStateStack() { mStates.emplace_back(); }

void RenderStateStack::PushCopy() { mStates.push_back(mStates.back()); }

void RenderStateStack::Pop() {
  if (mStates.size() > 1) mStates.pop_back();
}

void RenderStateStack::Translate(float x, float y, float z) {
  Top().matrix = Top().matrix.Concatenate(mrl::Matrix4::Translation(x, y, z));
}

void RenderStateStack::Scale(float x, float y, float z) {
  Top().matrix = Top().matrix.Concatenate(mrl::Matrix4::Scaling(x, y, z));
}

mrl::Vector3<float> RenderStateStack::Origin() const { return Transform(0.0f, 0.0f); }

mrl::Vector3<float> RenderStateStack::ScaleVector() const {
  // With w at 0 the translation drops out: a frame that scales by 2 and moves by (10, 5) gives (2,
  // 2).
  const mrl::Vector4<float> step = Top().matrix * mrl::Vector4<float>(1.0f, 1.0f, 0.0f, 0.0f);
  return {step.x, step.y, step.z};
}

mrl::Vector3<float> RenderStateStack::Transform(float x, float y) const {
  return Top().matrix * mrl::Vector3<float>(x, y, 0.0f);
}

}  // namespace tvk
