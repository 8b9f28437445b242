#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mrl/Delegate.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk {
class Modality;
class SenseManager;
class Sensor;
struct SenseSignal;
}  // namespace tvk

namespace tvk::OC {

class Transform;

// Lets its object perceive signals: it keeps one sensor per modality name,
// perceives from its Transform's position as a receiver of the sense
// manager, and turns every signal delivered to it into one of four events
// with the signal's position (the strength for damage), its extra value and
// the name of its source. Scripts hear them through the script extension
// ("regsightevent", "regsoundevent", "regdamageevent", "reggeneralevent").
//
// Sensors come from "Sensor" elements (attribute "name": "Damage", "Sight"
// or "Sound"); Initialise adds the plain sensor under "General", so every
// Perception hears general signals. Without a Transform the component logs
// it once when it initialises and perceives nothing; a Transform removed
// later stops it perceiving new signals.
class Perception final : public WithComponentFile<vlm::XMLObjectComponent> {
 public:
  using SignalEvent = DelegateList<const mrl::Vector3<float>&, mrl::Int32, const std::string&>;
  using DamageEvent = DelegateList<float, mrl::Int32, const std::string&>;
  static constexpr const char* kGeneralSensorName = "General";

  explicit Perception(mrl::Object& owner);
  ~Perception() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Adds the "General" sensor and becomes a receiver of the sense manager.
  void Initialise() override;
  // Stops receiving (pending signals are dropped) and frees the sensors.
  void Shutdown() override;
  // Every sensor writes itself, in the order they were made.
  void Serialise(vlm::xml::Node* node) const override;
  // Each "Sensor" element in turn: read by the sensor already kept under
  // its name, else by a new one from the sensor registry. An element without
  // a name or with one the registry does not know is logged and skipped.
  void Deserialise(const vlm::xml::Node* node) override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  bool HasSensorFor(const Modality& modality) const { return SensorFor(modality) != nullptr; }
  Sensor* SensorFor(const Modality& modality) const;
  Sensor* FindSensor(const mrl::Hash& name) const;
  size_t GetSensorCount() const { return mSensors.size(); }

  // Fires the event of the signal's modality; other modalities are dropped.
  void Deliver(const SenseSignal& signal);

  // The Transform it perceives from, and its position; null while it has
  // none.
  const Transform* GetTransform() const { return mTransform; }
  const mrl::Vector3<float>* GetPosition() const;
  bool IsReceiving() const { return mSenseManager != nullptr; }

  // Makes the script extension's perception slots (21 to 24) find these
  // events on an object; done at start-up.
  static void HookScriptSlots();

  SignalEvent OnSightEvent;
  SignalEvent OnSoundEvent;
  DamageEvent OnDamageEvent;
  SignalEvent OnGeneralEvent;

 private:
  void ReadSensor(const vlm::xml::Element& element);
  void StopReceiving();

  // Sensors by modality name, in the order they were made.
  std::vector<std::pair<mrl::Hash, std::unique_ptr<Sensor>>> mSensors;
  // The sense manager it is a receiver of; null while it is none.
  SenseManager* mSenseManager = nullptr;
  Transform* mTransform = nullptr;
};

}  // namespace tvk::OC
