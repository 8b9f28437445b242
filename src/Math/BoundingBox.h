#pragma once
// An axis-aligned box, the max corner first, then the min corner; the unit of
// culling for the scene, its quad tree, lights and models.
#include <cmath>
#include <span>

#include "mrl/Matrix4.h"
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

  // The box that bounds this one moved by the matrix: the centre goes
  // through it, the half extents through its rotation and scale taken
  // absolutely.
  BoundingBox Transformed(const mrl::Matrix4& world) const {
    const mrl::Vector3f half = (mMax - mMin) * 0.5f;
    const mrl::Vector3f centre = world * (mMin + half);
    mrl::Vector3f extent;
    for (unsigned axis = 0; axis < 3; ++axis)
      extent[axis] = std::fabs(half.x * world[0][axis]) + std::fabs(half.y * world[1][axis]) +
                     std::fabs(half.z * world[2][axis]);
    return BoundingBox{centre + extent, centre - extent};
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
