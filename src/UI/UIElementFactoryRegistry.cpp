/*
 * Holds the process-wide map from type hash to creator function.
 */
#include "UI/UIElementFactoryRegistry.h"

namespace tvk {

UIElementFactoryRegistry& UIElementFactoryRegistry::Instance() {
  // A function-local static is built on first use, so registrars running from other files' static
  // initialisers find it ready.
  static UIElementFactoryRegistry registry;
  return registry;
}

void UIElementFactoryRegistry::Register(const mrl::Hash& type, UIElementCreator creator) {
  mCreators.emplace(type, creator);
}

bool UIElementFactoryRegistry::IsRegistered(const mrl::Hash& type) const { return mCreators.count(type) != 0; }

UIElement* UIElementFactoryRegistry::Create(const mrl::Hash& type) const {
  auto found = mCreators.find(type);
  return found != mCreators.end() && found->second ? found->second() : nullptr;
}

}  // namespace tvk
