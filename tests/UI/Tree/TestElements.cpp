// Element types only the tests create by name.
#include <stdexcept>

#include "UITreeFixture.h"

namespace tvk::test {
namespace {

// Fails while it reads its members, as a damaged element type would.
class ThrowingElement : public UIContainer {
 public:
  const char* GetTypeName() const override { return "ThrowingElement"; }
  void Deserialise(const vlm::xml::Element&) override { throw std::runtime_error("ThrowingElement cannot be read"); }
};

const UIElementRegistrar<ProbeElement> sProbe("ProbeElement");
const UIElementRegistrar<ThrowingElement> sThrowing("ThrowingElement");

}  // namespace
}  // namespace tvk::test
