#pragma once
#include <map>
#include <string>

#include "ObjectComponents/MemberComponent.h"

namespace tvk {
class LevelSystem;
struct LevelGridNode;
}  // namespace tvk

namespace tvk::OC {

// The extra cost a character pays for entering a grid cell by the points of
// interest standing in it: a table from point-of-interest type names to
// costs, fixed by the object description. The path search asks it for each
// cell it enters. No group, no script access.
class Type_Cost final : public MemberComponent {
 public:
  explicit Type_Cost(mrl::Object& owner);
  ~Type_Cost() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  // Takes the level manager's grid.
  void Initialise() override;
  void Shutdown() override {}
  // One "Type" element a cost, its attribute "name" the type name and its
  // text the cost, in name order. Reading adds to the table (later names
  // override, empty names are skipped); a cost without text reads as 0.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // 1 plus the cost of every point of interest in the node's cell whose type
  // the table knows, summed in double and rounded to float after each
  // addition. 1 without a grid (before Initialise, or no level manager).
  float GetCellCost(const LevelGridNode& node) const;

  LevelSystem* mLevelSystem = nullptr;
  std::map<std::string, float> mCosts;
};

}  // namespace tvk::OC
