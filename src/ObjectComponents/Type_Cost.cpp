#include "ObjectComponents/Type_Cost.h"

#include <cmath>

#include "Core/LevelGridNode.h"
#include "Core/LevelGridObject.h"
#include "Core/LevelManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Type_POI.h"
#include "mrl/Object.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/TextConversion.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<Type_Cost> sRegistrar;
constexpr const char* sCostTag = "Type";

// The sum rounded to float, kept within a float's reach: NaN and sums past
// the most a cell costs give the most (the cell is as good as shut), and a
// sum far below nothing stops at minus the most. The cell's total is kept
// from 0 up once every point is added.
float AddCost(float cost, float extra) {
  const double sum = static_cast<double>(cost) + extra;
  if (!(sum <= Type_Cost::sMaxCellCost)) return Type_Cost::sMaxCellCost;
  return sum > -Type_Cost::sMaxCellCost ? static_cast<float>(sum) : -Type_Cost::sMaxCellCost;
}

// A cost without text counts as 0. A negative cost makes the type's cells
// cheaper, so that a character prefers them.
bool ReadCost(const std::string& text, float& cost) {
  if (text.empty()) {
    cost = 0.0f;
    return true;
  }
  float read = 0.0f;
  if (!vlm::xml::ParseText(text, read) || !std::isfinite(read)) return false;
  cost = read;
  return true;
}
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
    if (entry != mCosts.end()) cost = AddCost(cost, entry->second);
  }
  return cost > 0.0f ? cost : 0.0f;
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
    const std::string text = entry.GetText();
    float cost = 0.0f;
    if (ReadCost(text, cost))
      mCosts[type] = cost;
    else
      vlm::XMLTools::ReportSkipped(entry, "its cost \"" + text + "\" is not a finite number");
  }
}

}  // namespace tvk::OC
