#pragma once
// An axis-aligned box, the max corner first, then the min corner; the unit of
// culling for the scene, its quad tree, lights and models.
#include "mrl/Vector3.h"
#include "vlm/util/XMLMemberTraits.h"

namespace tvk {

struct BoundingBox {
  mrl::Vector3f mMax;
  mrl::Vector3f mMin;
};

}  // namespace tvk

// As a typed XML member: "BoundingBox" with the "Vector3" children Min, Max.
template <>
struct vlm::XMLTools::MemberTraits<tvk::BoundingBox>
    : vlm::XMLTools::BoundingBoxMember<&tvk::BoundingBox::mMin, &tvk::BoundingBox::mMax> {};
