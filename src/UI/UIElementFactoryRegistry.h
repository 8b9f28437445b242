#pragma once
#include <unordered_map>

#include "mrl/Hash.h"

namespace tvk {

class UIElement;

// Makes a new default element of one type; the caller owns it.
using UIElementCreator = UIElement* (*)();

// The process-wide table of element types that can be made by name (from gui
// files and scripts). Each creatable class adds itself from a static
// initialiser; a name already present keeps its first creator.
class UIElementFactoryRegistry {
 public:
  static UIElementFactoryRegistry& Instance();

  void Register(const mrl::Hash& type, UIElementCreator creator);
  bool IsRegistered(const mrl::Hash& type) const;
  // A new element of the type; null for an unknown type or a creator that
  // made nothing.
  UIElement* Create(const mrl::Hash& type) const;

 private:
  UIElementFactoryRegistry() = default;
  std::unordered_map<mrl::Hash, UIElementCreator> mCreators;
};

// A static registrar: `const UIElementRegistrar<UIFill> sRegistrar("UIFill");`
template <class Element>
struct UIElementRegistrar {
  explicit UIElementRegistrar(const char* type) {
    UIElementFactoryRegistry::Instance().Register(mrl::Hash(type), []() -> UIElement* { return new Element(); });
  }
};

}  // namespace tvk
