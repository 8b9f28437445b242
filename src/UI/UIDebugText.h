#pragma once
#include <string>
#include <vector>

#include "UI/UIElement.h"

namespace tvk {

class Font;

// The per-frame debug overlay: strings queued at window pixels during a
// frame are drawn once, white over a black shadow, with the debug font, and
// forgotten at each draw whether they were drawn or not.
class UIDebugText : public UIElement {
 public:
  struct DebugTextEntry {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
  };

  static constexpr const char* kFontResource = "FONT_DebugFont";
  static constexpr unsigned kFontSize = 12;

  // Takes the debug font from the font manager, adding it when absent.
  UIDebugText();

  void Initialise() override {}
  const char* GetTypeName() const override { return "UIDebugText"; }
  void Draw(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack) override;
  void Serialise(vlm::xml::Element&) const override {}
  void Deserialise(const vlm::xml::Element&) override {}

  void Print(const char* text, float x, float y);
  // Queued so that the text is centred on the point; nothing without a font.
  void PrintCentred(const char* text, float x, float y);
  // Drops what is queued.
  void Clear() { mEntries.clear(); }

  const std::vector<DebugTextEntry>& GetEntries() const { return mEntries; }
  Font* GetFont() const { return mFont; }

 private:
  void DrawEntries(float offset) const;

  std::vector<DebugTextEntry> mEntries;
  Font* mFont = nullptr;
};

}  // namespace tvk
