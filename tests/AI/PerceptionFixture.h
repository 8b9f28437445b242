#pragma once
// Perceivers and walls on the physics fixture's level, with a sense manager
// bound to scripts as "_sensemanager". Perceivers are objects with a
// Transform (position and a turn about the vertical axis), a Perception with
// the given sensor elements and, on request, the listening script
// "SCT_Listener", which appends every perception event it hears to the root
// array "calls" as "<name> <event> <first argument> <extra> <source>".
#include <cmath>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>

#include "../ObjectComponents/PhysicsFixture.h"
#include "AI/SenseManager.h"
#include "ObjectComponents/Perception.h"
#include "Tools/ScriptBindings.h"

namespace tvk::test {

inline const char* const kListenerScript =
    "function Initialise(obj, id) {\n"
    "  local extension = obj.getScriptExtension();\n"
    "  extension.regsightevent(id); extension.regsoundevent(id);\n"
    "  extension.regdamageevent(id); extension.reggeneralevent(id);\n"
    "}\n"
    "function Heard(obj, event, first, extra, source) {\n"
    "  calls.append(obj.getname() + \" \" + event + \" \" + first + \" \" + extra + \" \" + source);\n"
    "  if (\"OnHeard\" in getroottable()) ::OnHeard(obj, event, first, extra, source);\n"
    "}\n"
    "function OnSightEvent(obj, position, extra, source) { Heard(obj, \"sight\", position, extra, source); }\n"
    "function OnSoundEvent(obj, position, extra, source) { Heard(obj, \"sound\", position, extra, source); }\n"
    "function OnDamageEvent(obj, strength, extra, source) { Heard(obj, \"damage\", strength, extra, source); }\n"
    "function OnGeneralEvent(obj, position, extra, source) { Heard(obj, \"general\", position, extra, source); }\n";

// A typed member as XML text.
inline std::string Member(const char* type, const char* name, const std::string& value) {
  return std::string("<") + type + " name=\"" + name + "\">" + value + "</" + type + ">";
}

inline std::string SensorXml(const char* name, const std::string& members = "") {
  return std::string("<Sensor name=\"") + name + "\">" + members + "</Sensor>";
}

// A "Sight" sensor seeing all around to any distance without walls.
inline std::string OpenSight() { return SensorXml("Sight", Member("Float32", "HalfAngle", "3.1416")); }

class PerceptionFixture : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    mSenses = std::make_unique<SenseManager>(*mGame);
    mrl::Services::Add<SenseManager>(mSenses.get());
    BindServiceToScript("_sensemanager", mSenses.get());
    AddScript("SCT_Listener", kListenerScript);
    RunScript("if (\"OnHeard\" in getroottable()) delete ::OnHeard;");
    bind::Table::Root(VM()).Func("destroyobject", [](const std::string& name) {
      mrl::ObjectManager::Instance().Destroy(mrl::Hash(name));
    });
  }
  void TearDown() override {
    mrl::ObjectManager::Instance().DestroyAll();
    RunScript("if (\"OnHeard\" in getroottable()) delete ::OnHeard;");
    bind::Table::Root(VM()).DeleteSlot("_sensemanager");
    bind::Table::Root(VM()).DeleteSlot("destroyobject");
    mrl::Services::Remove<SenseManager>();
    mSenses.reset();
    PhysicsFixture::TearDown();
  }

  static std::string TransformXml(const mrl::Vector3<float>& position, float yawDegrees = 0.0f) {
    const float half = yawDegrees * 3.14159265f / 360.0f;
    std::ostringstream text;
    text << std::setprecision(9) << "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" << position.x
         << "</Float32><Float32 name=\"Y\">" << position.y << "</Float32><Float32 name=\"Z\">" << position.z
         << "</Float32></Vector3><Quaternion name=\"Orientation\"><Float32 name=\"W\">" << std::cos(half)
         << "</Float32><Float32 name=\"X\">0</Float32><Float32 name=\"Y\">" << std::sin(half)
         << "</Float32><Float32 name=\"Z\">0</Float32></Quaternion></Component>";
    return text.str();
  }

  // A perceiver at the position, turned about the vertical axis (0: facing
  // +z), with the sensor elements and, when listening, the listener script.
  static mrl::Object* MakePerceiver(const std::string& name, const mrl::Vector3<float>& position,
                                    const std::string& sensors = "", bool listening = true, float yawDegrees = 0.0f) {
    std::string components = TransformXml(position, yawDegrees) + "<Component type=\"Perception\">" + sensors + "</Component>";
    if (listening) components += "<Component type=\"ScriptExtension\"><Script>SCT_Listener</Script></Component>";
    return Make(name, components);
  }

  // A wall box of the size at the position, of the "Wall" category.
  static mrl::Object* MakeWall(const std::string& name, const mrl::Vector3<float>& position,
                               const mrl::Vector3<float>& size) {
    std::ostringstream text;
    text << TransformXml(position) << "<Component type=\"Physics\"><Float32 name=\"Mass\">0</Float32>"
         << "<CollisionType name=\"Type\">2</CollisionType><Vector3 name=\"BoxDimensions\"><Float32 name=\"X\">"
         << size.x << "</Float32><Float32 name=\"Y\">" << size.y << "</Float32><Float32 name=\"Z\">" << size.z
         << "</Float32></Vector3><StringList name=\"CollideBits\">Wall</StringList></Component>";
    return Make(name, text.str());
  }

  static OC::Perception& PerceptionOf(mrl::Object* object) { return *object->GetComponents().Get<OC::Perception>(); }

  // Runs the frame's update of the sense manager at that total time.
  void UpdateAt(double seconds) { mSenses->Update(mrl::GameTime(seconds, 0.0)); }

  std::unique_ptr<SenseManager> mSenses;
};

}  // namespace tvk::test
