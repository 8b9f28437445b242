#include "ObjectComponents/Type_Cost.h"

#include <cstdlib>

#include "Core/LevelGridNode.h"
#include "Core/LevelGridObject.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Type_POI.h"
#include "mrl/Object.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<Type_Cost> sRegistrar;
constexpr const char* sCostTag = "Type";
}  // namespace

Type_Cost::Type_Cost(mrl::Object& owner) : MemberComponent(owner) {}

Type_Cost::~Type_Cost() = default;

void Type_Cost::Initialise() {
  LevelManager* levels = mrl::Services::Get<LevelManager>();
  mLevelSystem = levels ? &levels->mSystem : nullptr;
}

float Type_Cost::GetCellCost(const LevelGridNode& node) const {
  float cost = 1.0f;
  if (!mLevelSystem) return cost;
  for (const LevelGridObject* gridObject : mLevelSystem->GetCell(node.mColumn, node.mRow)) {
    const Type_POI* poi = gridObject->mOwner ? gridObject->mOwner->GetComponents().Get<Type_POI>() : nullptr;
    if (!poi) continue;
    const auto entry = mCosts.find(poi->GetType());
    if (entry != mCosts.end()) cost = static_cast<float>(static_cast<double>(cost) + entry->second);
  }
  return cost;
}

void Type_Cost::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  for (const auto& [type, cost] : mCosts) {
    vlm::xml::Element entry = element.AppendElement(sCostTag);
    entry.SetAttribute("name", type);
    entry.SetText(vlm::xml::FormatText(cost));
  }
}

void Type_Cost::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  for (vlm::xml::Element entry = element.FirstChildElement(sCostTag); entry;
       entry = entry.NextSiblingElement(sCostTag)) {
    const std::string type = entry.GetAttribute("name");
    if (type.empty()) continue;
    // A cost without text counts as 0, as a text that is no number does.
    mCosts[type] = static_cast<float>(std::atof(entry.GetText().c_str()));
  }
}

}  // namespace tvk::OC
