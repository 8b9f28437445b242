#include "Core/LevelProperties.h"

#include "mrl/LogManager.h"
#include "vlm/util/XMLTools.h"

namespace tvk {
namespace {

// Stored levels keep the ambient intensity, a single float, in an element
// named "Colour"; reading and writing must both keep that name.
constexpr const char* sAmbientIntensityTypeName = "Colour";

}  // namespace

void LevelProperties::ReadMembers(const vlm::xml::Element& element) {
  using vlm::XMLTools::LoadValue;
  vlm::XMLTools::MemberReader reader{this, element};
  reader = LoadValue(LoadValue(reader, "GridWidth", GridWidth), "GridHeight", GridHeight);
  reader = LoadValue(LoadValue(reader, "SquareSize", SquareSize), "LevelHeight", LevelHeight);
  reader = LoadValue(reader, "AmbientLight", AmbientLight);
  if (reader.element) {
    // A float in an element of another type name: read as a plain text member.
    vlm::XMLTools::ReadMember(reader.element, sAmbientIntensityTypeName, "AmbientIntensity", AmbientIntensity);
  }
  LoadValue(LoadValue(LoadValue(reader, "DirLightDiffuse", DirLightDiffuse), "DirLightDir", DirLightDir),
            "DirLightIntensity", DirLightIntensity);
}

void LevelProperties::WriteMembers(vlm::xml::Element& element) const {
  using vlm::XMLTools::SaveValue;
  vlm::XMLTools::MemberWriter writer{this, element};
  writer = SaveValue(SaveValue(writer, "GridWidth", GridWidth), "GridHeight", GridHeight);
  writer = SaveValue(SaveValue(writer, "SquareSize", SquareSize), "LevelHeight", LevelHeight);
  writer = SaveValue(writer, "AmbientLight", AmbientLight);
  writer = SaveValue(writer, "AmbientIntensity", AmbientIntensity, sAmbientIntensityTypeName);
  SaveValue(SaveValue(SaveValue(writer, "DirLightDiffuse", DirLightDiffuse), "DirLightDir", DirLightDir),
            "DirLightIntensity", DirLightIntensity);
}

void LevelProperties::CorrectInvalidValues(const std::string& source) {
  const std::string where = source.empty() ? std::string() : " (" + source + ")";
  if (GridWidth == 0) {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid level grid width. Defaulting to 32." << where;
    GridWidth = sDefaultGridSize;
  }
  if (GridHeight == 0) {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid level grid height. Defaulting to 32." << where;
    GridHeight = sDefaultGridSize;
  }
  // Written so that a NaN is refused too.
  if (!(SquareSize >= sMinSquareSize)) {
    MRL_LOG(mrl::LOG_WARNING) << "Invalid level square size. Defaulting to 1.0." << where;
    SquareSize = 1.0f;
  }
}

}  // namespace tvk
