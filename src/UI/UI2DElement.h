#pragma once
#include "UI/UIContainer.h"

namespace tvk {

// A container with a box of its own: the box is aligned and padded against
// the container's origin, drawn in an axis-aligned frame, and its screen
// rectangle (box plus padding, in window pixels) answers every hit test.
// Subclasses set the box size and draw it from (0, 0) to (width, height).
class UI2DElement : public UIContainer {
 public:
  struct ScreenRect {
    mrl::Int32 left = 0;
    mrl::Int32 top = 0;
    mrl::Int32 right = 0;
    mrl::Int32 bottom = 0;
  };

  UI2DElement();

  const char* GetTypeName() const override { return "UI2DElement"; }
  void PushLayout(float& width, float& height, float yScale, RenderStateStack& stack) override;
  void PopState(float& width, float& height, float yScale, RenderStateStack& stack) override;
  void Serialise(vlm::xml::Element& node) const override;
  void Deserialise(const vlm::xml::Element& node) override;

  bool HitTestOver(int x, int y, int, int) override { return Contains(x, y); }
  bool HitTestDrag(int x, int y, int, int) override { return Contains(x, y); }
  bool HitTestClick(int x, int y, int) override { return Contains(x, y); }
  bool HitTestDblClick(int x, int y, int) override { return Contains(x, y); }
  bool HitTestRelease(int x, int y, int) override { return Contains(x, y); }

  // Inclusive bounds; a rectangle empty in both directions contains nothing.
  bool Contains(int x, int y) const;
  float GetWidth() const { return mWidth; }
  float GetHeight() const { return mHeight; }
  const ScreenRect& GetScreenRect() const { return mScreenRect; }

  // 0 left, 1 right, 2 centre (any other value: no offset).
  mrl::Uint32 mHAlign = 0;
  // 0 top, 1 bottom, 2 centre.
  mrl::Uint32 mVAlign = 0;
  float mPadLeft = 0.0f;
  float mPadRight = 0.0f;
  float mPadTop = 0.0f;
  float mPadBottom = 0.0f;
  float mWidth = 0.0f;
  float mHeight = 0.0f;

 protected:
  // Moves the GL model-view matrix to the layout frame of the top state:
  // its origin truncated to whole pixels, then its scale.
  static void LoadPixelFrame(const RenderStateStack& stack);
  // The members of every class up to this one, in file order.
  template <class Self, class Visit>
  static void ListBoxMembers(Self& self, Visit& visit) {
    ListContainerMembers(self, visit);
    visit("HAlign", self.mHAlign);
    visit("VAlign", self.mVAlign);
    visit("PadLeft", self.mPadLeft);
    visit("PadRight", self.mPadRight);
    visit("PadTop", self.mPadTop);
    visit("PadBottom", self.mPadBottom);
  }
  void SaveBoxMembers(vlm::xml::Element& node) const;
  void LoadBoxMembers(const vlm::xml::Element& node);

  ScreenRect mScreenRect;
};

}  // namespace tvk
