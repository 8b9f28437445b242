// The UI's script classes in "tvk": the seven element classes and the UI
// manager, whose instance is the global "_ui". Instances refer to the
// elements in the tree; a removed element's instances refuse further use.
#include <Bind/Bind.h>

#include <string>

#include "Tools/ScriptEngine.h"
#include "UI/UI2DElement.h"
#include "UI/UIContainer.h"
#include "UI/UIDebugText.h"
#include "UI/UIElement.h"
#include "UI/UIFill.h"
#include "UI/UIImage.h"
#include "UI/UIManager.h"
#include "UI/UIText.h"
#include "mrl/LogManager.h"

namespace tvk {
namespace {

// The named child made (or found) as the class the method names and
// initialised; null when it cannot be made or is of another class.
template <class Element>
Element* CreateAs(UIElement& parent, const char* name, const mrl::Hash& type) {
  // The parent is asked for the named child of that type hash, made anew or found under that name;
  // a null result passes straight back to the script without a log here.
  UIElement* element = parent.CreateElement(type, name);
  if (!element) return nullptr;
  // A child found under the name can be of another class than the one asked for, for example
  // createUIText on a name already held by a UIImage; the cast then gives null and both type names
  // are logged.
  auto* typed = dynamic_cast<Element*>(element);
  if (!typed) {
    MRL_LOG(mrl::LOG_ERROR) << "UIElement " << (name ? name : "") << " is a " << element->GetTypeName() << ", not a "
                            << type.GetText() << ".";
    return nullptr;
  }
  // Only an element of the asked class is initialised and returned, so a mismatched one is not
  // initialised here.
  element->InitialiseTree();
  return typed;
}

// The named child when it is of the class the method names.
template <class Element>
Element* GetAs(UIElement& parent, const char* name) {
  // Whether FindElement gives null or an element of another class, the script gets null, never an
  // element of the wrong type.
  return dynamic_cast<Element*>(parent.FindElement(name));
}

UIContainer* CreateContainer(UIElement& parent, const char* name) {
  // The hash is built on the first call and reused after that; function-local statics are
  // initialised once, even across threads.
  static const mrl::Hash type("UIContainer");
  return CreateAs<UIContainer>(parent, name, type);
}
UIText* CreateText(UIElement& parent, const char* name) {
  static const mrl::Hash type("UIText");
  return CreateAs<UIText>(parent, name, type);
}
UIImage* CreateImage(UIElement& parent, const char* name) {
  static const mrl::Hash type("UIImage");
  return CreateAs<UIImage>(parent, name, type);
}
UIFill* CreateFill(UIElement& parent, const char* name) {
  static const mrl::Hash type("UIFill");
  return CreateAs<UIFill>(parent, name, type);
}

// Each derived class names its base class as the second template argument. Var exposes a field
// directly, so a script write runs no setter; text and size go through Prop, so SetText's line
// splitting and remeasuring run on every script assignment.
void BindElementClasses(const bind::Table& space) {
  bind::Class<UIElement>(space, "UIElement")
      .Var("show", &UIElement::mShow)
      .Var("clickable", &UIElement::mClickable)
      .Var("layer", &UIElement::mLayer)
      .Var("state", &UIElement::mState)
      .Func("removebyname", &UIElement::RemoveElementByName)
      .Func("remove", &UIElement::RemoveElement)
      .Func("createUIContainer", &CreateContainer)
      .Func("getUIContainer", &GetAs<UIContainer>)
      .Func("createUIText", &CreateText)
      .Func("getUIText", &GetAs<UIText>)
      .Func("createUIImage", &CreateImage)
      .Func("getUIImage", &GetAs<UIImage>)
      .Func("createUIFill", &CreateFill)
      .Func("getUIFill", &GetAs<UIFill>);
  bind::Class<UIDebugText, UIElement>(space, "UIDebugText")
      .Func("print", &UIDebugText::Print)
      .Func("printctr", &UIDebugText::PrintCentred);
  bind::Class<UIContainer, UIElement>(space, "UIContainer")
      .Var("relative", &UIContainer::mRelative)
      .Var("position", &UIContainer::mPosition)
      .Var("scale", &UIContainer::mScale)
      .Var("tint", &UIContainer::mTint)
      .Func("setscreenpos", &UIContainer::SetScreenPos);
  bind::Class<UI2DElement, UIContainer>(space, "UI2DElement")
      .Var("halign", &UI2DElement::mHAlign)
      .Var("valign", &UI2DElement::mVAlign)
      .Var("padleft", &UI2DElement::mPadLeft)
      .Var("padright", &UI2DElement::mPadRight)
      .Var("padtop", &UI2DElement::mPadTop)
      .Var("padbottom", &UI2DElement::mPadBottom)
      .Func("getwidth", &UI2DElement::GetWidth)
      .Func("getheight", &UI2DElement::GetHeight);
  bind::Class<UIText, UI2DElement>(space, "UIText")
      .Func("setfont", &UIText::SetFont)
      .Var("textalign", &UIText::mTextAlign)
      .Prop("text", &UIText::GetText, &UIText::SetText);
  bind::Class<UIImage, UI2DElement>(space, "UIImage").Func("setimg", &UIImage::SetImage);
  bind::Class<UIFill, UI2DElement>(space, "UIFill").Prop("size", &UIFill::GetSize, &UIFill::SetSize);
}

void BindManagerClass(const bind::Table& space) {
  // GetRoot, GetScreenRoot and GetDebugText hand out raw pointers that the manager keeps owning;
  // LoadFile's null on failure reaches the script as null.
  bind::Class<UIManager>(space, "UIManager")
      .Func("root", &UIManager::GetRoot)
      .Func("sroot", &UIManager::GetScreenRoot)
      .Func("dbg", &UIManager::GetDebugText)
      .Func("loadfile", &UIManager::LoadFile);
}

// Both flags are set during static initialisation of this file, in definition order, so the
// element classes are bound to "tvk" before the manager class.
[[maybe_unused]] const bool sElementsBound = [] {
  BindElementClasses(CreateScriptEngine().GetNamespace("tvk"));
  return true;
}();

[[maybe_unused]] const bool sManagerBound = [] {
  BindManagerClass(CreateScriptEngine().GetNamespace("tvk"));
  return true;
}();

}  // namespace
}  // namespace tvk
