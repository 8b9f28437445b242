#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UI/UI2DElement.h"
#include "UI/UIScriptHandler.h"

namespace tvk {

class Font;

// Lines of text in a font of the font manager, aligned inside the box the
// widest line sets, optionally over a drop shadow. Every text carries a
// script handler. Gui files and scripts write line breaks as backslash-n.
class UIText : public UI2DElement {
 public:
  UIText();

  const char* GetTypeName() const override { return "UIText"; }
  void Draw(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack) override;
  void Serialise(vlm::xml::Element& node) const override;
  // Reads the members, then the font, then the text, then the
  // "UIScriptHandler" child.
  void Deserialise(const vlm::xml::Element& node) override;

  // Stores the text with every backslash-n made a line break, splits it
  // into lines and measures it.
  void SetText(const std::string& text);
  const std::string& GetText() const { return mText; }
  // The font of the manager, added when it has none yet; then measures.
  void SetFont(const char* resource, mrl::Uint32 size);
  // The box: the widest line by the number of lines times the line height.
  // Without a font it is logged and left as it is.
  void UpdateDimensions();

  // Where a line starts inside the box, by TextAlign.
  float LineOffset(size_t line) const;

  Font* GetFont() const { return mFont; }
  const std::vector<std::string>& GetLines() const { return mLines; }
  const std::vector<float>& GetLineWidths() const { return mLineWidths; }
  UIScriptHandler* GetHandler() const { return mHandler.get(); }

  // 0 left, 1 right, 2 centre, each line within the box.
  mrl::Uint32 mTextAlign = 0;
  bool mDropShadow = false;
  mrl::Colour mDropShadowColour{0.0f, 0.0f, 0.0f, 1.0f};
  mrl::Vector2<float> mDropShadowOffset{2.0f, 2.0f};

 private:
  void DrawLines() const;

  std::unique_ptr<UIScriptHandler> mHandler;
  Font* mFont = nullptr;
  std::vector<std::string> mLines;
  std::string mText;
  std::vector<float> mLineWidths;
};

}  // namespace tvk
