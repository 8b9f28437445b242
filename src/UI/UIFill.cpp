#include "UI/UIFill.h"

#include <GL/glew.h>

#include "Graphics/GraphicsManager.h"
#include "UI/RenderStateStack.h"
#include "UI/UIElementFactoryRegistry.h"
#include "vlm/util/XMLTools.h"

namespace tvk {
namespace {
// Registration runs during static initialisation, before any gui file can name UIFill.
const UIElementRegistrar<UIFill> sRegistrar("UIFill");
constexpr float kDefaultSide = 10.0f;
constexpr float kSmallestSide = 0.01f;
}  // namespace

UIFill::UIFill() {
  mWidth = kDefaultSide;
  mHeight = kDefaultSide;
}

// Draws one quad of mWidth by mHeight in the render state's colour at the element's pixel frame;
// the parent's width and height are ignored.
void UIFill::Draw(GraphicsManager* graphics, float&, float&, float, RenderStateStack& stack) {
  if (!graphics) return;
  const mrl::Colour& colour = stack.Top().colour;
  // A fully transparent colour skips the quad and the state changes.
  if (colour.a > 0.0f) {
    graphics->SetTexture2D(false);
    graphics->SetColour(colour.r, colour.g, colour.b, colour.a);
    LoadPixelFrame(stack);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(0.0f, mHeight);
    glVertex2f(mWidth, mHeight);
    glVertex2f(mWidth, 0.0f);
    glEnd();
    // Texturing is switched back on for the elements drawn after this one.
    graphics->SetTexture2D(true);
  }
  // The current matrix is reset whether or not the quad drew.
  glLoadIdentity();
}

void UIFill::Serialise(vlm::xml::Element& node) const {
  SaveBoxMembers(node);
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, node}, "Size", GetSize());
}

void UIFill::Deserialise(const vlm::xml::Element& node) {
  LoadBoxMembers(node);
  mrl::Vector2<float> size = GetSize();
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, node}, "Size", size);
  SetSize(size);
  // Example: a stored Size of 0 by 5 reads back as 10 by 5.
  if (mWidth < kSmallestSide) mWidth = kDefaultSide;
  if (mHeight < kSmallestSide) mHeight = kDefaultSide;
}

}  // namespace tvk
