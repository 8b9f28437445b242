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
  // The most a cell costs: a million plain steps. A cell that dear is as
  // good as shut, and a path over the largest grid (2^20 cells, each step
  // at most 1.5 times its cell's cost) still costs a finite float.
  static constexpr float sMaxCellCost = 1.0e6f;

  // One "Type" element a cost, its attribute "name" the type name and its
  // text the cost, in name order. Reading adds to the table (later names
  // override, empty names are skipped); a cost without text reads as 0. A
  // negative cost makes the type's cells cheaper. A cost that is not a
  // finite number (text that is no number, "nan", "inf", a number beyond a
  // float) is refused with a warning naming the file, line and type, and
  // the type keeps the cost it had.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // 1 plus the cost of every point of interest in the node's cell whose type
  // the table knows, summed in double and rounded to float after each
  // addition, and kept from 0 to sMaxCellCost whatever the table holds (a
  // NaN in it counts as sMaxCellCost). 1 without a grid (before Initialise,
  // or no level manager).
  float GetCellCost(const LevelGridNode& node) const;

  LevelSystem* mLevelSystem = nullptr;
  std::map<std::string, float> mCosts;
};

}  // namespace tvk::OC
