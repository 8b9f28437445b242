/*
 * Lays out a padded box under the current render state. PushLayout pushes a state, moves it by the
 * alignment offset and rebuilds it as a plain translation plus the scale gathered so far. It then
 * records the box's window rectangle for hit tests. PopState removes that state, so the two calls
 * must be paired around the element's drawing. LoadPixelFrame gives GL the same frame with its
 * origin snapped to whole pixels.
 */
#include "UI/UI2DElement.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "UI/RenderStateStack.h"
#include "ObjectComponents/ComponentPattern.h"

namespace tvk {
namespace {

// Offset of the box from its anchor along one axis.
float AlignOffset(mrl::Uint32 align, float size, float padBefore, float padAfter) {
  switch (align) {
    case 0:
      return padBefore;
    case 1:
      // Right or bottom alignment puts the far edge of the padded box on the anchor: size 100 with
      // 4 padding after gives -104.
      return -(size + padAfter);
    case 2:
      // Centring with 4 padding before, 6 after and size 100 gives (4 - 100 - 6) / 2 = -51, so the
      // padded box runs from -55 to 55.
      return (padBefore - size - padAfter) * 0.5f;
    default:
      return 0.0f;
  }
}

// Truncation toward zero; a value out of range or not a number (a window of
// no size) would make the conversion undefined, so it is clamped, NaN to 0.
mrl::Int32 ToPixel(float value) {
  if (std::isnan(value)) return 0;
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  return static_cast<mrl::Int32>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

UI2DElement::UI2DElement() { mState = kMouseNormal; }

void UI2DElement::PushLayout(float&, float&, float yScale, RenderStateStack& stack) {
  stack.PushCopy();
  // Read before the offset and the reset below, because the reset keeps only the origin and throws
  // away the rest of the matrix.
  const mrl::Vector3<float> scale = stack.ScaleVector();
  const float x = AlignOffset(mHAlign, mWidth, mPadLeft, mPadRight);
  const float y = AlignOffset(mVAlign, mHeight, mPadTop, mPadBottom);
  if (x != 0.0f || y != 0.0f) stack.Translate(x, y * yScale, 0.0f);
  // Axis-aligned at the aligned origin, keeping only the accumulated scale.
  const mrl::Vector3<float> origin = stack.Origin();
  stack.Top().matrix = mrl::Matrix4::IDENTITY;
  stack.Translate(origin.x, origin.y, 0.0f);
  stack.Scale(scale.x, scale.y * yScale, 1.0f);

  const mrl::Vector3<float> a = stack.Transform(-mPadLeft, -mPadTop);
  const mrl::Vector3<float> b = stack.Transform(mWidth + mPadRight, mHeight + mPadBottom);
  // Taking min and max keeps left no greater than right, and top no greater than bottom, even when
  // a negative scale mirrors the box.
  mScreenRect.left = ToPixel(std::min(a.x, b.x));
  mScreenRect.top = ToPixel(std::min(a.y, b.y));
  mScreenRect.right = ToPixel(std::max(a.x, b.x));
  mScreenRect.bottom = ToPixel(std::max(a.y, b.y));
}

void UI2DElement::LoadPixelFrame(const RenderStateStack& stack) {
  const mrl::Vector3<float> origin = stack.Origin();
  const mrl::Vector3<float> scale = stack.ScaleVector();
  glTranslatef(static_cast<float>(ToPixel(origin.x)), static_cast<float>(ToPixel(origin.y)), 0.0f);
  glScalef(scale.x, scale.y, 1.0f);
}

void UI2DElement::PopState(float&, float&, float, RenderStateStack& stack) { stack.Pop(); }

bool UI2DElement::Contains(int x, int y) const {
  const ScreenRect& r = mScreenRect;
  if (r.left == r.right && r.top == r.bottom) return false;
  return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

void UI2DElement::Serialise(vlm::xml::Element& node) const { SaveBoxMembers(node); }

void UI2DElement::Deserialise(const vlm::xml::Element& node) { LoadBoxMembers(node); }

void UI2DElement::SaveBoxMembers(vlm::xml::Element& node) const {
  OC::SaveListedMembers(*this, node, [](const UI2DElement& self, auto visit) { ListBoxMembers(self, visit); });
}

void UI2DElement::LoadBoxMembers(const vlm::xml::Element& node) {
  OC::LoadListedMembers(*this, node, [](UI2DElement& self, auto visit) { ListBoxMembers(self, visit); });
}

}  // namespace tvk
