#pragma once
#include <string>

#include "AI/TaskFactoryRegistry.h"
#include "mrl/Types.h"
#include "vlm/Xml/Element.h"

namespace mrl {
class FileInfo;
}

namespace tvk {

namespace OC {
class Perception;
}
struct SenseSignal;

// Decides whether a perceiving object notices a signal that reached it
// within the signal's range. The plain sensor (factory name "Default") asks
// only that the intensity reaches its Threshold; the others add their own
// tests. Sensors are made by name through the sensor registry
// (TaskFactoryRegistry<Sensor>) and read from the Perception component's
// "Sensor" elements.
//
// XML: a sensor with a factory name of its own writes one child element
// "Sensor" (attribute "name") holding its members and reads its members from
// the element it is given; the plain sensor writes its Threshold straight
// into the element it is given. The file form is a document whose root
// element "Sensors" holds what the element form writes.
class Sensor {
 public:
  using RegistryBase = Sensor;
  static constexpr const char* kElement = "Sensor";
  static constexpr const char* kFileRoot = "Sensors";

  Sensor() = default;
  virtual ~Sensor() = default;
  Sensor(const Sensor&) = delete;
  Sensor& operator=(const Sensor&) = delete;

  virtual bool Detects(const SenseSignal& signal, const OC::Perception& perceiver) const;

  virtual void Serialise(vlm::xml::Element& element) const;
  virtual void Serialise(const mrl::FileInfo& file) const;
  // Members missing from the element keep their values; values that do not
  // read are logged and kept too.
  virtual void Deserialise(const vlm::xml::Element& element);
  virtual void Deserialise(const mrl::FileInfo& file);

  // The name the sensor is registered under for its own element; null for
  // the plain sensor, which has none.
  virtual const char* GetFactoryName() const { return nullptr; }

  float mThreshold = 0.0f;

 protected:
  // The members in file order, written into and read from the element.
  virtual void WriteMembers(vlm::xml::Element& element) const;
  virtual void ReadMembers(const vlm::xml::Element& element);

  // The collision bits named by a comma-separated list of category names;
  // 0 for an empty list or without the physics manager.
  static mrl::Uint32 ObstructionMaskOf(const std::string& types);
  // Whether no body whose collision bits meet the mask crosses the segment
  // from the perceiver to the signal; the perceiver's own body is passed
  // over. A mask of 0 is always free.
  static bool IsLineFree(const SenseSignal& signal, const OC::Perception& perceiver, mrl::Uint32 mask);
  static bool ReachesThreshold(const SenseSignal& signal, float threshold);
};

// A static object in the source file of each sensor class: registers T under
// its factory name in the sensor registry (the first registration of a name
// stays).
template <class T>
struct SensorRegistration {
  explicit SensorRegistration(const char* name) {
    TaskFactoryRegistry<Sensor>::Instance().Register(mrl::Hash(name), [] { return static_cast<Sensor*>(new T()); });
  }
};

}  // namespace tvk
