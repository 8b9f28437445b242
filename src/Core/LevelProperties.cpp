#include "Core/LevelProperties.h"

#include "Core/LevelSystem.h"
#include "mrl/LogManager.h"
#include "vlm/Xml/TextConversion.h"
#include "vlm/util/XMLTools.h"

namespace tvk {
namespace {

// Stored levels keep the ambient intensity, a single float, in an element
// named "Colour"; reading and writing must both keep that name.
constexpr const char* sAmbientIntensityTypeName = "Colour";

// Light colours and intensities lie from 0 to 100: a hundred times the
// nominal full brightness is past any use, and a colour times an intensity
// (at most 10^4) stays within a half float (65504), the least a light
// buffer may keep.
constexpr float sMaxLightValue = 100.0f;
// Heights and direction components lie within the longest side a level
// grid may have (2^30, see LevelSystem): finite, within int range, and a
// direction's squared length stays finite.
constexpr float sMaxCoordinate = 1073741824.0f;

// Written so that NaN is never within.
bool IsWithin(float value, float low, float high) { return value >= low && value <= high; }
bool IsWithin(const mrl::Colour& colour, float low, float high) {
  return IsWithin(colour.r, low, high) && IsWithin(colour.g, low, high) && IsWithin(colour.b, low, high) &&
         IsWithin(colour.a, low, high);
}
bool IsWithin(const mrl::Vector3<float>& vector, float low, float high) {
  return IsWithin(vector.x, low, high) && IsWithin(vector.y, low, high) && IsWithin(vector.z, low, high);
}

std::string Text(float value) { return vlm::xml::FormatText(value); }
std::string Text(mrl::Uint32 value) { return vlm::xml::FormatText(value); }
std::string Text(const mrl::Colour& colour) {
  return "(" + Text(colour.r) + ", " + Text(colour.g) + ", " + Text(colour.b) + ", " + Text(colour.a) + ")";
}
std::string Text(const mrl::Vector3<float>& vector) {
  return "(" + Text(vector.x) + ", " + Text(vector.y) + ", " + Text(vector.z) + ")";
}

// Puts the fallback in place of each value found invalid, with a warning
// that names the property, the file and what the property allows.
struct PropertyCorrector {
  const std::string& source;

  template <typename T>
  void Correct(const char* property, T& value, const T& fallback, bool valid, const char* allowed) const {
    if (valid) return;
    MRL_LOG(mrl::LOG_WARNING) << "Invalid level property " << property << (source.empty() ? "" : " in ") << source
                              << ": " << Text(value) << " is not " << allowed << ". Using " << Text(fallback)
                              << " instead.";
    value = fallback;
  }
};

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

void LevelProperties::CorrectInvalidValues(const std::string& source) { CorrectInvalidValues(source, LevelProperties()); }

void LevelProperties::CorrectInvalidValues(const std::string& source, const LevelProperties& fallback) {
  const PropertyCorrector corrector{source};
  corrector.Correct("GridWidth", GridWidth, fallback.GridWidth, GridWidth >= 1, "at least 1");
  corrector.Correct("GridHeight", GridHeight, fallback.GridHeight, GridHeight >= 1, "at least 1");
  corrector.Correct("SquareSize", SquareSize, fallback.SquareSize, LevelSystem::IsSquareSizeAllowed(SquareSize),
                    "from 1/2048 to 1024");
  corrector.Correct("LevelHeight", LevelHeight, fallback.LevelHeight,
                    IsWithin(LevelHeight, -sMaxCoordinate, sMaxCoordinate), "from -2^30 to 2^30");
  corrector.Correct("AmbientLight", AmbientLight, fallback.AmbientLight, IsWithin(AmbientLight, 0.0f, sMaxLightValue),
                    "from 0 to 100 in each channel");
  corrector.Correct("AmbientIntensity", AmbientIntensity, fallback.AmbientIntensity,
                    IsWithin(AmbientIntensity, 0.0f, sMaxLightValue), "from 0 to 100");
  corrector.Correct("DirLightDiffuse", DirLightDiffuse, fallback.DirLightDiffuse,
                    IsWithin(DirLightDiffuse, 0.0f, sMaxLightValue), "from 0 to 100 in each channel");
  corrector.Correct("DirLightDir", DirLightDir, fallback.DirLightDir,
                    IsWithin(DirLightDir, -sMaxCoordinate, sMaxCoordinate), "from -2^30 to 2^30 in each axis");
  corrector.Correct("DirLightIntensity", DirLightIntensity, fallback.DirLightIntensity,
                    IsWithin(DirLightIntensity, 0.0f, sMaxLightValue), "from 0 to 100");
}

}  // namespace tvk
