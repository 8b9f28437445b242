#pragma once
#include "Math/BoundingBox.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk {
class SceneManager;
}

namespace tvk::OC {

class Model;

// Tells scripts how brightly lit its object is ("getlightvalue"). Each drawn
// frame the scene manager sets the value: 1.0 when a qualifying dynamic
// light that hurts the player reaches the object's model box, 0.0 when
// another one does, else it moves halfway towards the level's luminance map
// sampled under the box. Three thresholds from the object file are left to the scripts.
//
// The component reads its object's Model box, so it needs a Model when it
// initialises: without one it logs that at level 8 with the object's name
// and stays out of the scene. The Model is looked up on each use; one
// removed later leaves the value as it was.
class Luminance final : public MemberComponent {
 public:
  explicit Luminance(mrl::Object& owner);
  ~Luminance() override;

  // Joins the scene's luminance list when the object has a Model.
  void Initialise() override;
  // Leaves the scene's list.
  void Shutdown() override;
  // "LowerThreshold", "MiddleThreshold", "UpperThreshold" as Float32.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // The object's Model, or null.
  Model* GetModel() const;
  // Looks for the first light that is on, was in view at the last cull,
  // belongs to an object with a dynamic Model or overrides the map, and
  // reaches the box: spot lights first, then point lights. Such a light sets
  // the value (1.0 when it hurts the player, else 0.0) and gives true;
  // without one the value is left as it was and the result is false.
  bool UpdateFromDynamicLights(const SceneManager& scene, const BoundingBox& box);
  // Moves the value halfway towards the sample.
  void BlendMapSample(float sample) { mLightValue = 0.5f * sample + 0.5f * mLightValue; }

  float GetLightValue() const { return mLightValue; }
  float GetLowerThreshold() const { return mLowerThreshold; }
  float GetMiddleThreshold() const { return mMiddleThreshold; }
  float GetUpperThreshold() const { return mUpperThreshold; }
  bool IsInScene() const { return mInScene; }

  float mLightValue = 0.0f;
  float mLowerThreshold = 0.0f;
  float mMiddleThreshold = 0.0f;
  float mUpperThreshold = 0.0f;

 private:
  bool mInScene = false;
};

}  // namespace tvk::OC
