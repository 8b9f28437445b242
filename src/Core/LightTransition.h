#pragma once
#include <string>

#include "Core/LevelProperties.h"

namespace tvk {

struct GlobalLighting;

// A timed move of the global lighting from its values at the start to a
// preset of the light-transition file "levels/cfg/light_transitions.cfg".
class LightTransition {
 public:
  static const char* const sPresetFile;  // "levels/cfg/light_transitions.cfg"

  // Reads the preset of that name from the file over the lighting's current
  // values and starts moving toward it. A missing preset starts nothing; a
  // file that cannot be read, or has no "Transitions" element, is logged
  // and starts nothing; a preset value out of range (LevelProperties::
  // CorrectInvalidValues) is logged and keeps the current one. True when a
  // transition started.
  bool Start(const std::string& presetName, float durationSeconds, const GlobalLighting& lighting,
             const std::string& presetFile = sPresetFile);

  // One frame: moves the lighting by the elapsed fraction, or sets the
  // target and ends once the duration has passed (a duration of 0 sets it
  // in the first update). The direction is kept of unit length; where it
  // passes through zero the last direction with a length stays.
  void Update(float frameSeconds, GlobalLighting& lighting);

  bool IsActive() const { return mActive; }
  void Stop() { mActive = false; }

 private:
  bool mActive = false;
  float mDuration = 0.0f;
  float mElapsed = 0.0f;
  LevelProperties mStart;
  LevelProperties mTarget;
};

}  // namespace tvk
