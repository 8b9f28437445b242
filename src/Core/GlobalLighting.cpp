/*
 * Keeps one lighting state for the whole process, created on first use, and copies its five light
 * fields from and back into a level's properties.
 */
#include "Core/GlobalLighting.h"

#include "Core/LevelProperties.h"

namespace tvk {

GlobalLighting& GlobalLighting::Current() {
  // Being a function-local static, it is built on the first call to Current.
  static GlobalLighting lighting;
  return lighting;
}

void GlobalLighting::SetFrom(const LevelProperties& properties) {
  AmbientLight = properties.AmbientLight;
  AmbientIntensity = properties.AmbientIntensity;
  DirLightDiffuse = properties.DirLightDiffuse;
  DirLightDir = properties.DirLightDir;
  DirLightIntensity = properties.DirLightIntensity;
}

void GlobalLighting::CopyTo(LevelProperties& properties) const {
  properties.AmbientLight = AmbientLight;
  properties.AmbientIntensity = AmbientIntensity;
  properties.DirLightDiffuse = DirLightDiffuse;
  properties.DirLightDir = DirLightDir;
  properties.DirLightIntensity = DirLightIntensity;
}

}  // namespace tvk
