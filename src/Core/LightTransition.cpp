/*
 * Loads a named lighting preset from an XML file and, frame by frame, blends the global lighting
 * from the values captured when Start ran toward that preset, linearly in elapsed time over the
 * duration. Start fills mStart and mTarget and arms the transition. Update then reads both on
 * every call until the duration has passed, sets the target values and disarms itself. Update does
 * nothing until a Start has returned true.
 */
#include "Core/LightTransition.h"

#include "Core/GlobalLighting.h"
#include "mrl/LogManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLTools.h"

namespace tvk {
namespace {

template <typename T>
T Interpolate(const T& from, const T& to, float t) {
  // Linear blend: t = 0 gives from and t = 1 gives to. For example, from 0.2 and to 1.0 at t = 0.5
  // gives 0.6.
  return from + (to - from) * t;
}

// A direction that cannot be normalised (zero length) keeps the previous one.
void SetDirection(mrl::Vector3<float>& direction, const mrl::Vector3<float>& wanted) {
  // The squared-length test is what keeps a zero vector from reaching GetNormalised.
  if (wanted.LengthSquared() > 0.0f) direction = wanted.GetNormalised();
}

}  // namespace

const char* const LightTransition::sPresetFile = "levels/cfg/light_transitions.cfg";

bool LightTransition::Start(const std::string& presetName, float durationSeconds, const GlobalLighting& lighting,
                            const std::string& presetFile) {
  vlm::xml::Element preset;
  vlm::xml::Document document;
  try {
    document.LoadFile(presetFile);
    const vlm::xml::Element transitions = document.RequireFirstChildElement("Transitions");
    for (vlm::xml::Element level = transitions.FirstChildElement("Level"); level;
         level = level.NextSiblingElement("Level")) {
      if (level.GetAttribute("name") == presetName) {
        preset = level;
        break;
      }
    }
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << error.what();
    return false;
  }
  // No Level element carried the wanted name: nothing is logged and the current transition, if
  // any, is left untouched.
  if (!preset) return false;

  lighting.CopyTo(mStart);
  // mTarget is seeded from the current lighting before ReadMembers reads the preset into it.
  mTarget = mStart;
  const vlm::XMLTools::ReadSource source(presetFile);
  mTarget.ReadMembers(preset);
  // A value out of range keeps the lighting as it is.
  mTarget.CorrectInvalidValues(presetFile, mStart);
  mElapsed = 0.0f;
  mDuration = durationSeconds;
  mActive = true;
  return true;
}

void LightTransition::Update(float frameSeconds, GlobalLighting& lighting) {
  if (!mActive) return;
  if (mElapsed < mDuration) {
    // t stays in [0, 1) here because mElapsed < mDuration. A duration of 0 never enters this
    // branch, so it never divides by zero.
    const float t = mElapsed / mDuration;
    lighting.AmbientLight = Interpolate(mStart.AmbientLight, mTarget.AmbientLight, t);
    lighting.AmbientIntensity = Interpolate(mStart.AmbientIntensity, mTarget.AmbientIntensity, t);
    lighting.DirLightDiffuse = Interpolate(mStart.DirLightDiffuse, mTarget.DirLightDiffuse, t);
    SetDirection(lighting.DirLightDir, Interpolate(mStart.DirLightDir, mTarget.DirLightDir, t));
    lighting.DirLightIntensity = Interpolate(mStart.DirLightIntensity, mTarget.DirLightIntensity, t);
    // Time is added after the blend, so the first frame shows t = 0. For example, with a duration
    // of 2 and frames of 0.5, t runs 0, 0.25, 0.5 and 0.75, and the fifth update sets the target.
    mElapsed += frameSeconds;
    return;
  }
  // SetFrom overwrites the direction too, so the current one is saved and put back. The target
  // direction then replaces it only if it has a length.
  const mrl::Vector3<float> direction = lighting.DirLightDir;
  lighting.SetFrom(mTarget);
  lighting.DirLightDir = direction;
  SetDirection(lighting.DirLightDir, mTarget.DirLightDir);
  mActive = false;
}

}  // namespace tvk
