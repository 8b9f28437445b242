/*
 * Builds camera look-at steps whose target comes from a scripted region, either the region's own
 * position or one of its zone points.
 */
#include "Core/ScriptedEvents/CameraLookatSREvent.h"

#include "ObjectComponents/Type_ScriptedRegion.h"

namespace tvk::SE {

namespace {

// An index outside the zone points gives the region's own position.
constexpr int kRegionPosition = -1;

}  // namespace

CameraLookatSREvent::CameraLookatSREvent(const OC::Type_ScriptedRegion& region, float duration, float zoom)
    : CameraLookatSREvent(region, kRegionPosition, duration, zoom) {}

// GetZonePoint is read once here, so later changes to the region or its points never reach the
// step; the shorter constructor passes kRegionPosition.
CameraLookatSREvent::CameraLookatSREvent(const OC::Type_ScriptedRegion& region, int index, float duration,
                                         float zoom)
    : CameraLookatEvent(region.GetZonePoint(index), duration, zoom) {}

const mrl::Hash& CameraLookatSREvent::GetTypeName() const {
  static const mrl::Hash name("CameraLookatSREvent");
  return name;
}

}  // namespace tvk::SE
