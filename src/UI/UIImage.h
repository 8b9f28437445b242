#pragma once
#include <memory>
#include <string>

#include "UI/UI2DElement.h"
#include "UI/UIScriptHandler.h"

namespace tvk {

class Texture;

// A texture by resource id, drawn over its box; the box is the texture's
// size in pixels. Every image carries a script handler.
class UIImage : public UI2DElement {
 public:
  UIImage();
  // Gives the texture's use back to the graphics manager's cache.
  ~UIImage() override;

  const char* GetTypeName() const override { return "UIImage"; }
  void Draw(GraphicsManager* graphics, float& width, float& height, float yScale, RenderStateStack& stack) override;
  void Serialise(vlm::xml::Element& node) const override;
  // Reads the members, then loads the image (also when none is named),
  // then the "UIScriptHandler" child.
  void Deserialise(const vlm::xml::Element& node) override;

  // The texture of the resource through the graphics manager's cache; the
  // box takes its size. A failure is logged and leaves no texture, the id
  // and the size as they were.
  void SetImage(const std::string& resource);

  Texture* GetTexture() const { return mTexture; }
  UIScriptHandler* GetHandler() const { return mHandler.get(); }

  bool mNearestFilter = false;
  std::string mImgResource;

 private:
  void ReleaseTexture();

  std::unique_ptr<UIScriptHandler> mHandler;
  // Owned by the graphics manager's cache; this element counts one use.
  Texture* mTexture = nullptr;
};

}  // namespace tvk
