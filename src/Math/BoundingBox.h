#pragma once
// An axis-aligned box, the max corner first, then the min corner; the unit of
// culling for the scene, its quad tree, lights and models.
#include <span>

#include "mrl/Vector3.h"
#include "vlm/util/XMLMemberTraits.h"

namespace tvk {

struct BoundingBox {
  mrl::Vector3f mMax;
  mrl::Vector3f mMin;

  // Bounds the points; an empty list leaves the box as it was.
  void FromPoints(std::span<const mrl::Vector3f> points) {
    if (points.empty()) return;
    mMax = mMin = points.front();
    for (const mrl::Vector3f& point : points) {
      Extend(point.x, mMax.x, mMin.x);
      Extend(point.y, mMax.y, mMin.y);
      Extend(point.z, mMax.z, mMin.z);
    }
  }

 private:
  static void Extend(float value, float& max, float& min) {
    if (static_cast<double>(value) > max) {
      max = value;
    } else if (static_cast<double>(value) < min) {
      min = value;
    }
  }
};

}  // namespace tvk

// As a typed XML member: "BoundingBox" with the "Vector3" children Min, Max.
template <>
struct vlm::XMLTools::MemberTraits<tvk::BoundingBox>
    : vlm::XMLTools::BoundingBoxMember<&tvk::BoundingBox::mMin, &tvk::BoundingBox::mMax> {};
