#pragma once
#include <string>
#include <vector>

#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

// A region of the level that scripts ask about: a rectangle on the ground
// centred on the object's Transform position (X of the zone along world x,
// Y along world z) and a list of points placed relative to that position.
// Orientation and scale are ignored. The Transform is looked up on each
// query; an object without one answers as if it stood at the origin.
//
// In the group "Type_ScriptedRegion" from Initialise to Shutdown.
class Type_ScriptedRegion final : public MemberComponent {
 public:
  explicit Type_ScriptedRegion(mrl::Object& owner);
  ~Type_ScriptedRegion() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  void Initialise() override;
  void Shutdown() override;
  // "Zone", kept in a "Vector3" element with only "X" and "Y", then a
  // "ZonePoints" element of "Vector2" elements. A "ZonePoints" element that
  // is read replaces the points there (a template's); without one they stay.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // The world position of point i; the region's position for an index
  // outside the list.
  mrl::Vector3<float> GetZonePoint(int index) const;
  // A point drawn from mrl::Random; the region's position without points.
  mrl::Vector3<float> GetRandomZonePoint() const;
  int GetZonePointCount() const { return static_cast<int>(mZonePoints.size()); }
  // The names of the objects in the cells the zone touches whose Type_Unit
  // has exactly this unit type, as a root-table array named arrayName
  // (see ScriptRootArray).
  void GetUnits(const std::string& arrayName, const std::string& unitType) const;
  // Destroys every object with a Type_Unit of any type in the cells the
  // zone touches.
  void DeleteUnits() const;
  // At most maxCount zone points nearest to the point (ties in list order),
  // as a root-table array of Vector3f named arrayName.
  void GetClosestPoints(const std::string& arrayName, const mrl::Vector3<float>& point, unsigned maxCount) const;

  mrl::Vector2<float> mZone{1.0f, 1.0f};
  std::vector<mrl::Vector2<float>> mZonePoints;

 private:
  mrl::Vector3<float> GetPosition() const;
  mrl::Vector3<float> ToWorld(const mrl::Vector2<float>& offset) const;
  // The objects of the grid objects filed in the cells the zone touches.
  std::vector<mrl::Object*> GetObjectsInZone() const;
};

}  // namespace tvk::OC
