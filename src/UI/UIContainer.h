#pragma once
#include "UI/UIElement.h"
#include "mrl/Colour.h"
#include "mrl/Vector2.h"

namespace tvk {

// Moves, scales and tints the frame of its subtree; draws nothing itself
// and is never hit. It is drawn in every pass (hover glow included) so that
// the elements below it land where they normally do.
class UIContainer : public UIElement {
 public:
  UIContainer();

  void Initialise() override {}
  const char* GetTypeName() const override { return "UIContainer"; }
  void ApplyTransform(GraphicsManager* graphics, float& width, float& height, float yScale,
                      RenderStateStack& stack) override;
  void Draw(GraphicsManager*, float&, float&, float, RenderStateStack&) override {}
  void Serialise(vlm::xml::Element& node) const override;
  void Deserialise(const vlm::xml::Element& node) override;

  // An absolute position that puts the element's origin at the window pixel,
  // taking effect from the next frame.
  void SetScreenPos(int x, int y);

  // True: Position is a fraction of the size the parent hands down.
  bool mRelative = true;
  mrl::Vector2<float> mPosition{0.0f, 0.0f};
  mrl::Vector2<float> mScale{1.0f, 1.0f};
  mrl::Colour mTint = mrl::Colour::WHITE;

 protected:
  // The UIElement and UIContainer members, in file order.
  template <class Self, class Visit>
  static void ListContainerMembers(Self& self, Visit& visit) {
    ListElementMembers(self, visit);
    visit("Relative", self.mRelative);
    visit("Position", self.mPosition);
    visit("Scale", self.mScale);
    visit("Tint", self.mTint);
  }
};

}  // namespace tvk
