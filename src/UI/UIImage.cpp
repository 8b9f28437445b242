/*
 * Registers UIImage with the factory and ties one texture from the graphics manager's cache to
 * each image element. SetImage loads the texture with the filter chosen by mNearestFilter, takes
 * the texture's size as the box, and gives back any texture held before. Draw binds the texture on
 * unit 0 and covers the box, tinted by the render state colour. Deserialise reads the resource id
 * and the filter flag before calling SetImage, so the stored filter applies to the loaded texture;
 * the script handler is read afterwards.
 */
#include "UI/UIImage.h"

#include <GL/glew.h>

#include "Graphics/GraphicsManager.h"
#include "Graphics/Texture.h"
#include "Graphics/TextureDesc.h"
#include "UI/RenderStateStack.h"
#include "UI/UIElementFactoryRegistry.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk {
namespace {
const UIElementRegistrar<UIImage> sRegistrar("UIImage");
}  // namespace

using vlm::XMLTools::LoadValue;
using vlm::XMLTools::MemberReader;
using vlm::XMLTools::MemberWriter;
using vlm::XMLTools::SaveValue;

// The handler is built with a reference to this element, so it exists for the element's whole
// life.
UIImage::UIImage() : mHandler(std::make_unique<UIScriptHandler>(*this)) {}

UIImage::~UIImage() { ReleaseTexture(); }

void UIImage::ReleaseTexture() {
  // The cache frees unused textures when a level has loaded: the use this
  // element counted keeps its texture until it lets go.
  if (mTexture && mTexture->mUseCount > 0) --mTexture->mUseCount;
  mTexture = nullptr;
}

void UIImage::SetImage(const std::string& resource) {
  TextureDesc description;
  // The filter is fixed at load: changing mNearestFilter later has no effect until the next
  // SetImage.
  description.mFilter = mNearestFilter ? GL_NEAREST : GL_LINEAR;
  description.mWrap = GL_REPEAT;
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  Texture* texture = graphics ? graphics->GetTexture(resource.c_str(), description) : nullptr;
  // The old texture is given back whether or not the new one loaded.
  ReleaseTexture();
  if (!texture) {
    MRL_LOG(mrl::LOG_ERROR) << "Unable to load texture: " << resource;
    return;
  }
  mTexture = texture;
  mImgResource = resource;
  mWidth = static_cast<float>(texture->mWidth);
  mHeight = static_cast<float>(texture->mHeight);
}

void UIImage::Draw(GraphicsManager* graphics, float&, float&, float, RenderStateStack& stack) {
  if (!graphics) return;
  const mrl::Colour& colour = stack.Top().colour;
  // With no texture, or a fully transparent colour, nothing is drawn, but the matrix is still
  // reset below.
  if (mTexture && colour.a > 0.0f) {
    graphics->SetColour(colour.r, colour.g, colour.b, colour.a);
    Texture::SetActiveUnit(0);
    glBindTexture(GL_TEXTURE_2D, mTexture->mName);
    LoadPixelFrame(stack);
    // The texture's first row lies at the bottom of the box.
    glBegin(GL_QUADS);
    // The top edge (y 0) samples v 1 and the bottom edge samples v 0.
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, mHeight);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(mWidth, mHeight);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(mWidth, 0.0f);
    glEnd();
    // The texture is unbound so the next element does not draw with it by accident.
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glLoadIdentity();
}

void UIImage::Serialise(vlm::xml::Element& node) const {
  SaveBoxMembers(node);
  // Each SaveValue returns the writer, so the two members are written in order.
  SaveValue(SaveValue(MemberWriter{this, node}, "ImgResource", mImgResource), "NearestFilter", mNearestFilter);
  if (mHandler) {
    vlm::xml::Element handler = node.AppendElement("UIScriptHandler");
    mHandler->Write(handler);
  }
}

void UIImage::Deserialise(const vlm::xml::Element& node) {
  LoadBoxMembers(node);
  LoadValue(LoadValue(MemberReader{this, node}, "ImgResource", mImgResource), "NearestFilter", mNearestFilter);
  // SetImage runs even when the id is empty, so a missing resource is logged and the box keeps its
  // read size.
  SetImage(mImgResource);
  if (mHandler) mHandler->Read(node.FirstChildElement("UIScriptHandler"));
}

}  // namespace tvk
