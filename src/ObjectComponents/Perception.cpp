/*
 * Registers the Perception component and its script class, and points the script extension's
 * sight, sound, damage and general slots at this component's four events. Initialise keeps a
 * "General" sensor, finds the Transform, and joins the sense manager with the address of the
 * Transform's position. From then on, the manager hands signals to Deliver, which fires the event
 * matching the signal's modality. StopReceiving, called by Shutdown and the destructor, ends that
 * link, and OnSiblingRemoved drops the position when the Transform goes. Deserialise builds or
 * updates the sensors from "Sensor" elements, reusing any sensor already kept under the same name.
 */
#include "ObjectComponents/Perception.h"

#include <algorithm>
#include <type_traits>

#include "AI/DamageModality.h"
#include "AI/GeneralModality.h"
#include "AI/SenseManager.h"
#include "AI/SenseSignal.h"
#include "AI/Sensor.h"
#include "AI/SightModality.h"
#include "AI/SoundModality.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Transform.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// These checks keep the member event types identical to what the script extension expects, so the
// pointers FindPerceptionEvent returns can be given to SetEventSource unchanged.
static_assert(std::is_same_v<Perception::SignalEvent, ScriptExtension::SignalEvent>);
static_assert(std::is_same_v<Perception::DamageEvent, ScriptExtension::DamageSignalEvent>);

const ComponentRegistrar<Perception> sRegistrar;
const ComponentAccessorBinding<Perception> sAccessors;

// The class lives in "tvk::OC" and has no methods: scripts only hand
// instances around ("addPerception", "getPerception").
[[maybe_unused]] const bool sScriptClass = [] {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  bind::Class<Perception, mrl::ObjectComponent>(engine.GetNamespace("tvk::OC"), "Perception");
  return true;
}();

// One instance per event member: returns that member's address on the object's Perception, or null
// when the object has no Perception.
template <auto Event>
auto* FindPerceptionEvent(mrl::Object& object) {
  Perception* perception = object.GetComponents().Get<Perception>();
  return perception ? &(perception->*Event) : nullptr;
}

// Runs while this file's statics are initialised, so the slot sources are set without anyone
// having to call HookScriptSlots.
[[maybe_unused]] const bool sPerceptionSlotsHooked = [] {
  Perception::HookScriptSlots();
  return true;
}();

}  // namespace

void Perception::HookScriptSlots() {
  ScriptExtension::SetEventSource<ScriptExtension::SightEvent>(&FindPerceptionEvent<&Perception::OnSightEvent>);
  ScriptExtension::SetEventSource<ScriptExtension::SoundEvent>(&FindPerceptionEvent<&Perception::OnSoundEvent>);
  ScriptExtension::SetEventSource<ScriptExtension::DamageEvent>(&FindPerceptionEvent<&Perception::OnDamageEvent>);
  ScriptExtension::SetEventSource<ScriptExtension::GeneralEvent>(&FindPerceptionEvent<&Perception::OnGeneralEvent>);
}

Perception::Perception(mrl::Object& owner) : WithComponentFile<vlm::XMLObjectComponent>(owner) {}

Perception::~Perception() { StopReceiving(); }

void Perception::Initialise() {
  // The sensor is added only when absent, so a "General" sensor already made by Deserialise keeps
  // its settings, and a second Initialise adds no duplicate.
  if (!FindSensor(mrl::Hash(kGeneralSensorName)))
    mSensors.emplace_back(mrl::Hash(kGeneralSensorName), TaskFactoryRegistry<Sensor>::Instance().Create("Default"));
  mTransform = FindRequiredTransform(*this);
  SenseManager* senses = mrl::Services::Get<SenseManager>();
  // Without a Transform or a manager, the component keeps its sensors but does not receive. The
  // mSenseManager check stops a repeated Initialise from registering twice.
  if (!mTransform || !senses || mSenseManager) return;
  mSenseManager = senses;
  // The manager keeps a pointer into the Transform, which is why OnSiblingRemoved must tell it to
  // forget the position before that memory goes.
  mSenseManager->AddReceiver(this, &mTransform->mPosition);
}

void Perception::Shutdown() {
  StopReceiving();
  mTransform = nullptr;
  mSensors.clear();
}

// The manager is asked whether it is still the registered service: at the
// end of the game it may be gone before the objects.
void Perception::StopReceiving() {
  if (!mSenseManager) return;
  if (mrl::Services::Get<SenseManager>() == mSenseManager) mSenseManager->RemoveReceiver(this);
  mSenseManager = nullptr;
}

void Perception::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed != mTransform) return;
  mTransform = nullptr;
  // The component stays registered as a receiver, just without a position.
  if (mSenseManager) mSenseManager->ForgetReceiverPosition(this);
}

const mrl::Vector3<float>* Perception::GetPosition() const { return mTransform ? &mTransform->mPosition : nullptr; }

Sensor* Perception::FindSensor(const mrl::Hash& name) const {
  // This is a linear search in creation order, and the first equal hash wins. ReadSensor looks a
  // name up before creating one, so it never adds a second entry under the same name.
  for (const auto& [sensorName, sensor] : mSensors)
    if (sensorName == name) return sensor.get();
  return nullptr;
}

Sensor* Perception::SensorFor(const Modality& modality) const { return FindSensor(modality.GetName()); }

void Perception::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  for (const auto& [name, sensor] : mSensors) sensor->Serialise(element);
}

void Perception::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  for (vlm::xml::Element child = element.FirstChildElement(Sensor::kElement); child;
       child = child.NextSiblingElement(Sensor::kElement))
    ReadSensor(child);
}

void Perception::ReadSensor(const vlm::xml::Element& element) {
  const std::string name = element.GetAttribute(vlm::XMLTools::sNameAttribute);
  const mrl::Hash key(name);
  // An empty name skips both the lookup and the creation. A known name reuses its sensor, so two
  // "Sight" elements both feed the same sensor, and the later values win.
  Sensor* sensor = name.empty() ? nullptr : FindSensor(key);
  if (!sensor && !name.empty()) {
    // The registry returns null for a name it does not know, and that case falls through to the
    // error log below.
    if (Sensor* made = TaskFactoryRegistry<Sensor>::Instance().Create(name)) {
      mSensors.emplace_back(key, made);
      sensor = made;
    }
  }
  if (!sensor) {
    const std::string& source = vlm::XMLTools::ReadSource::Current();
    MRL_LOG(mrl::LOG_ERROR) << (source.empty() ? std::string("Object file") : source) << ":" << element.GetRow()
                            << ": object " << mObject->GetName().GetText() << ": Perception \"Sensor\" skipped: "
                            << (name.empty() ? std::string("it has no name")
                                             : "no sensor is called \"" + name + "\"")
                            << ".";
    return;
  }
  sensor->Deserialise(element);
}

void Perception::Deliver(const SenseSignal& signal) {
  if (!signal.modality) return;
  // Modalities are matched by type id against each singleton's id; a modality that matches none of
  // the four fires nothing.
  const mrl::Uint32 type = signal.modality->GetTypeId();
  const std::string& source = signal.sourceName.GetText();
  // Damage passes the signal's strength where the other three pass its position.
  if (type == SightModality::Get().GetTypeId())
    OnSightEvent.Fire(signal.position, signal.extra, source);
  else if (type == SoundModality::Get().GetTypeId())
    OnSoundEvent.Fire(signal.position, signal.extra, source);
  else if (type == DamageModality::Get().GetTypeId())
    OnDamageEvent.Fire(signal.strength, signal.extra, source);
  else if (type == GeneralModality::Get().GetTypeId())
    OnGeneralEvent.Fire(signal.position, signal.extra, source);
}

}  // namespace tvk::OC
