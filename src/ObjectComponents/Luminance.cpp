/*
 * Lets scripts read how lit an object is, and keeps the value that the scene manager updates each
 * frame from lights that reach the object or from the luminance map. Initialise joins the scene's
 * luminance list only for an object with a Model, and Shutdown leaves it. The three thresholds are
 * only saved, loaded and read by scripts.
 */
#include "ObjectComponents/Luminance.h"

#include <vector>

#include "Graphics/SceneManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Model.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {

void BindLuminanceMembers(bind::Class<Luminance, mrl::ObjectComponent>& scriptClass) {
  // Scripts get read-only functions, so the thresholds change only through the object file.
  scriptClass.Func("getlightvalue", &Luminance::GetLightValue)
      .Func("lowerthreshold", &Luminance::GetLowerThreshold)
      .Func("middlethreshold", &Luminance::GetMiddleThreshold)
      .Func("upperthreshold", &Luminance::GetUpperThreshold);
}

const ComponentRegistrar<Luminance> sRegistrar;
const ComponentAccessorBinding<Luminance> sAccessors;
const ScriptClassBinding<Luminance> sScriptClass(&BindLuminanceMembers);

template <class Component, class Visit>
void VisitMembers(Component& luminance, Visit visit) {
  // Saving and loading share this list, so the element names match both ways.
  visit("LowerThreshold", luminance.mLowerThreshold);
  visit("MiddleThreshold", luminance.mMiddleThreshold);
  visit("UpperThreshold", luminance.mUpperThreshold);
}

// A light decides the value when it is lit and seen, and either moves with
// a dynamic model or is marked to override the baked map.
bool QualifiesAsDynamic(const Light& light) {
  if (!light.mOn || !light.mVisible) return false;
  if (light.mOverrideMap) return true;
  // The Model is looked up on each call, so a light whose object has no Model qualifies only
  // through mOverrideMap.
  const Model* model = light.mObject->GetComponents().Get<Model>();
  return model && model->mIsDynamic;
}

}  // namespace

Luminance::Luminance(mrl::Object& owner) : MemberComponent(owner) {}

Luminance::~Luminance() = default;

void Luminance::Initialise() {
  if (!GetModel()) {
    MRL_LOG(mrl::LOG_ERROR) << "Luminance of object " << mObject->GetName().GetText()
                            << " needs a Model; it gives no light value.";
    return;
  }
  SceneManager* scene = mrl::Services::Get<SceneManager>();
  // mInScene keeps a second Initialise from adding the component to the list twice. Without a
  // scene service the component stays out of the list.
  if (!scene || mInScene) return;
  scene->mLuminances.push_back(this);
  mInScene = true;
}

void Luminance::Shutdown() {
  if (!mInScene) return;
  // The flag is cleared first, so the component is marked out even when no scene manager is left
  // to remove it from.
  mInScene = false;
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->RemoveLuminance(this);
}

void Luminance::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  SaveListedMembers(*this, element, [](const Luminance& luminance, auto visit) { VisitMembers(luminance, visit); });
}

void Luminance::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadListedMembers(*this, element, [](Luminance& luminance, auto visit) { VisitMembers(luminance, visit); });
}

Model* Luminance::GetModel() const { return mObject->GetComponents().Get<Model>(); }

bool Luminance::UpdateFromDynamicLights(const SceneManager& scene, const BoundingBox& box) {
  // Spot lights are walked before point lights, and the first qualifying light that reaches the
  // box wins. A spot light that does not hurt the player sets 0.0 even when a hurting point light
  // also reaches the box.
  for (const std::vector<Light*>* lights : {&scene.mSpotLights, &scene.mPointLights}) {
    for (Light* light : *lights) {
      if (!QualifiesAsDynamic(*light) || !light->IntersectsBox(box)) continue;
      mLightValue = light->mHurtPlayer ? 1.0f : 0.0f;
      return true;
    }
  }
  return false;
}

}  // namespace tvk::OC
