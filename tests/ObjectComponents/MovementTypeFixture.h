#pragma once
// Movement objects (patrol routes and zones) built from XML text, and
// movers: uninitialised objects whose ScriptedMovement names a movement
// object, so that the types' operations can be driven one call at a time
// without steering or frames.
#include <memory>
#include <string>
#include <vector>

#include "AI/PatrolWaypoint.h"
#include "ComponentFixture.h"
#include "ObjectComponents/ScriptedMovement.h"
#include "ObjectComponents/Type_Patrol.h"
#include "ObjectComponents/Type_PatrolZone.h"
#include "mrl/FileInfo.h"
#include "mrl/ObjectManager.h"
#include "mrl/Random.h"

namespace tvk::test {

// A typed member as XML text.
inline std::string TypedMember(const std::string& type, const std::string& name, const std::string& value) {
  return "<" + type + " name=\"" + name + "\">" + value + "</" + type + ">";
}

inline std::string VectorXml(const std::string& type, const std::string& name, float x, float y, float z) {
  return TypedMember(type, name,
                     TypedMember("Float32", "X", std::to_string(x)) + TypedMember("Float32", "Y", std::to_string(y)) +
                         TypedMember("Float32", "Z", std::to_string(z)));
}

// A "Waypoint" element at (x, 0, z); id 0 writes no "ID".
inline std::string WaypointXml(float x, float z, unsigned id = 0, const std::string& more = "") {
  return "<Waypoint>" + (id ? TypedMember("Uint32", "ID", std::to_string(id)) : std::string()) +
         VectorXml("Vector3", "Position", x, 0.0f, z) + more + "</Waypoint>";
}

// A Wait step of no time in the list's element ("IncomingEvent" or
// "OutgoingEvent"), with the run type.
inline std::string WaitStepXml(const std::string& list, unsigned runType = 0) {
  return "<" + list + " name=\"Wait\">" + TypedMember("Uint32", "RunType", std::to_string(runType)) + "</" + list + ">";
}

inline std::string InstanceXml(const std::string& name, const std::string& members) {
  return "<Instance name=\"" + name + "\">" + TypedMember("String", "ObjName", name) + members + "</Instance>";
}

class MovementTypeFixture : public ComponentFixture {
 protected:
  // An initialised object with one movement-type component of the members.
  static mrl::Object* MakeMovementObject(const std::string& name, const std::string& type, const std::string& members) {
    return Make(name, "<Object><Component type=\"" + type + "\">" + members + "</Component></Object>");
  }

  static OC::Type_Patrol& MakeRoute(const std::string& name, const std::string& members) {
    return *MakeMovementObject(name, "Type_Patrol", members)->GetComponents().Get<OC::Type_Patrol>();
  }

  static OC::Type_PatrolZone& MakeZone(const std::string& name, const std::string& members) {
    return *MakeMovementObject(name, "Type_PatrolZone", members)->GetComponents().Get<OC::Type_PatrolZone>();
  }

  // An uninitialised mover naming the movement object: it has no Steering,
  // so nothing but the test moves it.
  static OC::ScriptedMovement& MakeMover(const std::string& name, const std::string& movementObjectName) {
    mrl::Object* object = Read(name, "<Object><Component type=\"ScriptedMovement\">" +
                                         TypedMember("String", "MovementObjectName", movementObjectName) +
                                         "</Component></Object>");
    return *object->GetComponents().Get<OC::ScriptedMovement>();
  }

  // A new object whose one component of the type reads the component file;
  // initialised on request.
  template <class T>
  static T* ReadComponentFile(const std::string& objectName, const std::string& path, bool initialise = false) {
    mrl::Object* object = Read(objectName, "<Object/>");
    T* component = object->GetComponents().AddUninitialised<T>();
    component->Deserialise(mrl::FileInfo(path));
    if (initialise) mrl::ObjectManager::Instance().InitialiseObject(object);
    return component;
  }

  // The record through its file form: written, checked to be a
  // "Component" file, and read into a new record.
  template <class Record>
  static std::unique_ptr<Record> ThroughRecordFile(const Record& record) {
    record.Serialise(mrl::FileInfo("record.xml"));
    EXPECT_EQ(RootOfFile("record.xml"), "Component");
    auto loaded = std::make_unique<Record>();
    EXPECT_TRUE(loaded->Deserialise(mrl::FileInfo("record.xml")));
    EXPECT_EQ(loaded->ObjName, record.ObjName);
    return loaded;
  }

  // An initialised mover with a Transform and a Steering (no Physics): it
  // attaches to the movement object when that exists.
  static OC::ScriptedMovement& MakeAttachedMover(const std::string& name, const std::string& movementObjectName) {
    mrl::Object* object =
        Make(name, "<Object><Component type=\"Transform\"/><Component type=\"Steering\"><Actuator name=\"Default\"/>"
                   "</Component><Component type=\"ScriptedMovement\">" +
                       TypedMember("String", "MovementObjectName", movementObjectName) + "</Component></Object>");
    return *object->GetComponents().Get<OC::ScriptedMovement>();
  }

  // The list index of the waypoint in the movement object's own list or
  // in the mover's copy; -1 for null.
  static int IndexIn(const std::vector<PatrolWaypoint>& waypoints, const PatrolWaypoint* waypoint) {
    if (!waypoint) return -1;
    for (std::size_t i = 0; i < waypoints.size(); ++i)
      if (&waypoints[i] == waypoint) return static_cast<int>(i);
    return -2;
  }

  // The IDs of the type's waypoints, in list order.
  static std::vector<mrl::Uint32> IdsOf(const OC::Type_ScriptedMovement& type) {
    std::vector<mrl::Uint32> ids;
    for (const PatrolWaypoint& waypoint : type.GetWaypoints()) ids.push_back(waypoint.ID);
    return ids;
  }

  // What the component writes into its element, as text.
  static std::string ComponentText(const vlm::XMLSerialisable& component) {
    vlm::xml::Document document;
    vlm::xml::Element root = document.AppendElement("Component");
    component.Serialise(&root);
    return document.ToString();
  }

  // The name of the file's first element.
  static std::string RootOfFile(const std::string& path) {
    vlm::xml::Document document;
    document.LoadFile(path);
    const vlm::xml::Element root = document.FirstChildElement();
    return root ? root.Value() : std::string();
  }
};

}  // namespace tvk::test
