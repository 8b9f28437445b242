#pragma once
#include "ObjectComponents/Updatable.h"

namespace tvk::OC {

class Light;

// Keeps the frustum of a spot or NPC light on its object in step with the
// light's current far plane, outer angle and direction, every frame, so
// culling, the light's box and the luminance tests follow cone settings
// that change while the game runs. The light's projection matrix is left to
// the light's own setters. No members, no script class.
//
// The Light is found when the updater initialises; one added later is not
// seen, and one removed from the object is let go of.
class LightFrustumUpdater final : public Updatable {
 public:
  explicit LightFrustumUpdater(mrl::Object& owner);
  ~LightFrustumUpdater() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  void Initialise() override;
  void Shutdown() override {}
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;
  // The empty component file; the node holds nothing.
  void Serialise(const mrl::FileInfo& file) const override;
  void Deserialise(const mrl::FileInfo& file) override;
  void Serialise(vlm::xml::Node*) const override {}
  void Deserialise(const vlm::xml::Node*) override {}

  // Re-applies the cone perspective and re-places the frustum; nothing
  // without a spot or NPC light.
  void Update(const mrl::GameTime& gameTime) override;

  Light* mLight = nullptr;
};

}  // namespace tvk::OC
