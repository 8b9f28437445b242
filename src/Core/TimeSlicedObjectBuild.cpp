/*
 * Builds a level's objects in two phases driven by repeated Step calls. First each "Object"
 * sibling element becomes an uninitialised object recorded by name; then the recorded names are
 * initialised in order. Each step spends up to the budget on the current phase, timed by a
 * replaceable clock. Start clears any earlier build and Abandon destroys what was made. The step
 * that finds nothing left clears the state and returns true.
 */
#include "Core/TimeSlicedObjectBuild.h"

#include <chrono>

#include "ObjectComponents/Type_LevelObject.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectComponentTable.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLObject.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

TimeSlicedObjectBuild::TimeSlicedObjectBuild() : mClock(&TimeSlicedObjectBuild::SteadySeconds) {}

double TimeSlicedObjectBuild::SteadySeconds() {
  using Seconds = std::chrono::duration<double>;
  return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TimeSlicedObjectBuild::Start(vlm::xml::Document document, vlm::xml::Element firstObject, std::string source) {
  // Cleared first, so names from an earlier build are neither initialised nor destroyed by this
  // one.
  Clear();
  mDocument = std::move(document);
  mNextElement = firstObject;
  mSource = std::move(source);
}

void TimeSlicedObjectBuild::Clear() {
  mNextElement = vlm::xml::Element();
  mDocument = vlm::xml::Document();
  mCreated.clear();
  mNextToInitialise = 0;
}

void TimeSlicedObjectBuild::Abandon() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  // Every recorded name is destroyed, whether or not it was initialised yet.
  for (const mrl::Hash& name : mCreated) objects.Destroy(name);
  Clear();
}

bool TimeSlicedObjectBuild::Step() {
  const double start = mClock();
  // At least one object a step, however slow the previous one was.
  bool first = true;
  // With the 1 s budget and objects taking 0.4 s each, the first runs unchecked and the checks at
  // 0.4 and 0.8 pass. The check at 1.2 stops the loop, so three objects are made.
  const auto inBudget = [&] {
    const bool go = first || mClock() - start < sStepBudgetSeconds;
    first = false;
    return go;
  };
  if (mNextElement) {
    const vlm::XMLTools::ReadSource source(mSource);
    while (mNextElement && inBudget()) {
      const vlm::xml::Element element = mNextElement;
      // Advanced before creating, so an element that fails to make an object is still passed over.
      mNextElement = element.NextSiblingElement(vlm::XMLObject::sObjectTagName);
      CreateFromElement(element);
    }
    // A creation step always returns false, even after the last element; the next step starts
    // initialising.
    return false;
  }
  // Reached only once no elements are left. When everything is initialised, or nothing was
  // created, the build ends.
  if (mNextToInitialise >= mCreated.size()) {
    Clear();
    return true;
  }
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  while (mNextToInitialise < mCreated.size() && inBudget()) {
    // A name whose object is gone is skipped but still counted as initialised.
    if (mrl::Object* object = objects.Get(mCreated[mNextToInitialise])) objects.InitialiseObject(object);
    ++mNextToInitialise;
  }
  return false;
}

void TimeSlicedObjectBuild::CreateFromElement(const vlm::xml::Element& element) {
  const std::string name = element.GetAttribute("name");
  if (name.empty()) {
    MRL_LOG(mrl::LOG_ERROR) << "Object without a name skipped (" << mSource << ", line " << element.GetRow() << ")";
    return;
  }
  const std::string resource = element.GetAttribute(vlm::XMLObject::sObjectResourceAttributeName);
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* object =
      objects.CreateUninitialised(mrl::Hash("XMLObject"), mrl::Hash(name), resource.empty() ? mrl::Hash() : mrl::Hash(resource));
  // Anything that is not an XMLObject is destroyed again, so only objects that can read their
  // element are recorded.
  auto* xmlObject = dynamic_cast<vlm::XMLObject*>(object);
  if (!xmlObject) {
    MRL_LOG(mrl::LOG_ERROR) << "Object " << name << " not created (" << mSource << ", line " << element.GetRow() << ")";
    if (object) objects.Destroy(object);
    return;
  }
  try {
    xmlObject->Deserialise(&element);
  } catch (const vlm::xml::Exception& error) {
    // What was read before the error stays; the object still joins the level.
    MRL_LOG(mrl::LOG_ERROR) << "Object " << name << " read in part (" << mSource << "): " << error.what();
  }
  // Added only when missing, so one read from the element is kept.
  if (!object->GetComponents().Get<OC::Type_LevelObject>()) object->GetComponents().Add<OC::Type_LevelObject>();
  // Recorded under the object's own name, which the initialisation lookups and Abandon use.
  mCreated.push_back(object->GetName());
  if (mCreatedHook) mCreatedHook(*object);
}

}  // namespace tvk
