#pragma once
#include <deque>

#include "mrl/Colour.h"
#include "mrl/Matrix4.h"
#include "mrl/Vector3.h"

namespace tvk {

// One entry of the stack the UI tree is drawn over: the frame that maps the
// element's local coordinates to window pixels (y downwards) and the colour
// its drawing is tinted with.
struct RenderState {
  mrl::Matrix4 matrix = mrl::Matrix4::IDENTITY;
  mrl::Colour colour = mrl::Colour::WHITE;
};

// The frames and colours handed down the element tree while it draws. It
// always holds at least one state (identity, white): the bottom one is never
// popped, so an unbalanced pop cannot empty it.
class RenderStateStack {
 public:
  RenderStateStack();

  RenderState& Top() { return mStates.back(); }
  const RenderState& Top() const { return mStates.back(); }
  size_t Size() const { return mStates.size(); }

  void PushCopy();
  // Removes the top unless it is the bottom state.
  void Pop();
  // Both apply in the top's local coordinates, before its matrix.
  void Translate(float x, float y, float z);
  void Scale(float x, float y, float z);

  // The top matrix applied to the local origin, and to a unit step in x and
  // y without the translation.
  mrl::Vector3<float> Origin() const;
  mrl::Vector3<float> ScaleVector() const;
  // The top matrix applied to a point.
  mrl::Vector3<float> Transform(float x, float y) const;

 private:
  std::deque<RenderState> mStates;
};

}  // namespace tvk
