#pragma once
#include "UI/UI2DElement.h"

namespace tvk {

// A solid rectangle in the colour of the render state; its box is its size.
class UIFill : public UI2DElement {
 public:
  UIFill();

  const char* GetTypeName() const override { return "UIFill"; }
  void Draw(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack) override;
  // The box members, then "Size"; a size below 0.01 reads as 10.
  void Serialise(vlm::xml::Element& node) const override;
  void Deserialise(const vlm::xml::Element& node) override;

  mrl::Vector2<float> GetSize() const { return {mWidth, mHeight}; }
  void SetSize(const mrl::Vector2<float>& size) {
    mWidth = size.x;
    mHeight = size.y;
  }
};

}  // namespace tvk
