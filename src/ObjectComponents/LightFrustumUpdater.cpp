/*
 * Re-applies a cone light's perspective and re-places its frustum on every update, using the Light
 * found on the same object at Initialise and let go of if it leaves the object.
 */
#include "ObjectComponents/LightFrustumUpdater.h"

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Light.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<LightFrustumUpdater> sRegistrar;
}  // namespace

LightFrustumUpdater::LightFrustumUpdater(mrl::Object& owner) : Updatable(owner, true) {}

LightFrustumUpdater::~LightFrustumUpdater() = default;

void LightFrustumUpdater::Initialise() { mLight = mObject->GetComponents().Get<Light>(); }

void LightFrustumUpdater::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed == mLight) mLight = nullptr;
}

void LightFrustumUpdater::Serialise(const mrl::FileInfo& file) const { SaveEmptyComponentFile(file); }

void LightFrustumUpdater::Deserialise(const mrl::FileInfo& file) { LoadEmptyComponentFile(file); }

void LightFrustumUpdater::Update(const mrl::GameTime&) {
  if (!mLight || !mLight->IsCone()) return;
  // The perspective is applied first, so UpdateFrustum places a frustum built from this frame's
  // far plane and outer angle.
  mLight->SetConePerspective();
  mLight->UpdateFrustum();
}

}  // namespace tvk::OC
