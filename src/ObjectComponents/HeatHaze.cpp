/*
 * Registers the heat-haze component with the component system and scripts, and keeps it on the
 * scene manager's heat-haze list from Initialise until Shutdown or destruction. Initialise appends
 * it and finds the Transform, Shutdown asks the scene manager to remove it, and the destructor
 * erases every entry still left. One member list drives both XML saving and loading.
 */
#include "ObjectComponents/HeatHaze.h"

#include <algorithm>

#include "Graphics/SceneManager.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {

void BindHeatHazeMembers(bind::Class<HeatHaze, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Var("on", &HeatHaze::mOn);
}

const ComponentRegistrar<HeatHaze> sRegistrar;
const ComponentAccessorBinding<HeatHaze> sAccessors;
const ScriptClassBinding<HeatHaze> sScriptClass(&BindHeatHazeMembers);

// Saving and loading walk this one list, so each member keeps the same XML name and position in
// both directions.
template <class Component, class Visit>
void VisitMembers(Component& haze, Visit visit) {
  visit("On", haze.mOn);
  visit("UseTransform", haze.mUseTransform);
  visit("Offset", haze.mOffset);
  visit("HalfDims", haze.mHalfDims);
}

}  // namespace

HeatHaze::HeatHaze(mrl::Object& owner) : MemberComponent(owner) {
  mInView = true;
  mUseTransform = true;
  mHalfDims = {0.1f, 0.1f, 0.1f};
}

HeatHaze::~HeatHaze() {
  // The list holds HeatHazeVolume pointers, so the cast gives the base pointer the entries were
  // stored as. With two bases, that pointer need not equal this.
  if (SceneManager* scene = mrl::Services::Get<SceneManager>())
    std::erase(scene->mHeatHazes, static_cast<HeatHazeVolume*>(this));
}

void HeatHaze::Initialise() {
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->mHeatHazes.push_back(this);
  mTransform = FindRequiredTransform(*this);
}

void HeatHaze::Shutdown() {
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->RemoveHeatHaze(this);
}

void HeatHaze::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  // Only the Transform is tracked, and its pointer is dropped so it is never read after that
  // component is gone.
  if (&removed == mTransform) mTransform = nullptr;
}

void HeatHaze::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  SaveListedMembers(*this, element, [](const HeatHaze& haze, auto visit) { VisitMembers(haze, visit); });
}

void HeatHaze::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadListedMembers(*this, element, [](HeatHaze& haze, auto visit) { VisitMembers(haze, visit); });
}

}  // namespace tvk::OC
