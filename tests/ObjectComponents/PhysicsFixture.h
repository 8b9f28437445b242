#pragma once
// The services scripted objects talk to, plus a running physics manager with
// a collision grid over the default 32 x 32 level grid (squares of 1, origin
// at the centre), bound to scripts as "_physics". Objects are built from XML
// text; Step runs one physics step directly, Frame one frame of the game
// loop (which honours the manager's enabled flag).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "../Tools/ScriptedServicesFixture.h"
#include "Core/OCUpdateDrawHandler.h"
#include "ComponentFixture.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "Physics/PhysicsManager.h"
#include "Tools/ScriptBindings.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"

namespace tvk::test {

// The members of a Physics component as XML text.
struct PhysicsXml {
  float x = 0.0f;
  float radius = 0.5f;
  float mass = 1.0f;
  bool resolution = true;
  std::string extra = {};

  std::string Text() const {
    std::ostringstream text;
    text << "<Component type=\"Transform\"><Vector3 name=\"Position\"><Float32 name=\"X\">" << x
         << "</Float32></Vector3></Component>"
         << "<Component type=\"Physics\"><Boolean name=\"Resolution\">" << (resolution ? "true" : "false")
         << "</Boolean><Float32 name=\"Mass\">" << mass
         << "</Float32><CollisionType name=\"Type\">1</CollisionType><Float32 name=\"SphereRadius\">" << radius
         << "</Float32>" << extra << "</Component>";
    return text.str();
  }
};

class PhysicsFixture : public ScriptedServicesFixture {
 protected:
  void SetUp() override {
    ScriptedServicesFixture::SetUp();
    mHandler = std::make_unique<OCUpdateDrawHandler>(*mGame);
    mrl::Services::Add<OCUpdateDrawHandler>(mHandler.get());
    mPhysics = std::make_unique<PhysicsManager>(*mGame);
    mrl::Services::Add<PhysicsManager>(mPhysics.get());
    mGame->GetComponents().Add(mPhysics.get());
    mPhysics->Initialise();
    mLevels->OnLevelLoad.Fire("test");
    BindServiceToScript("_physics", mPhysics.get());
    RunScript("g_root <- {};");
  }
  void TearDown() override {
    mrl::ObjectManager::Instance().DestroyAll();
    bind::Table::Root(VM()).DeleteSlot("_physics");
    mPhysics->Shutdown();
    mrl::Services::Remove<PhysicsManager>();
    mPhysics.reset();
    mrl::Services::Remove<OCUpdateDrawHandler>();
    mHandler.reset();
    ScriptedServicesFixture::TearDown();
  }

  // An initialised object made of the components' XML text.
  static mrl::Object* Make(const std::string& name, const std::string& components) {
    mrl::Object* object = ReadObject(name, "<Object>" + components + "</Object>");
    if (object) mrl::ObjectManager::Instance().InitialiseObject(object);
    return object;
  }
  // A sphere with a script extension listing the scripts.
  static mrl::Object* MakeSphere(const std::string& name, const PhysicsXml& physics,
                                 const std::string& script = "") {
    std::string components = physics.Text();
    if (!script.empty()) components += "<Component type=\"ScriptExtension\"><Script>" + script + "</Script></Component>";
    return Make(name, components);
  }

  static OC::Physics& PhysicsOf(mrl::Object* object) { return *object->GetComponents().Get<OC::Physics>(); }
  static Body& BodyOf(mrl::Object* object) { return *PhysicsOf(object).mBody; }
  static mrl::Vector3<float>& PositionOf(mrl::Object* object) {
    return object->GetComponents().Get<OC::Transform>()->mPosition;
  }

  // Runs script text with the object's extension in the root slot "_ext".
  static bool WithExtension(mrl::Object* object, const std::string& text) {
    bind::Table::Root(VM()).SetValue("_ext", object->GetComponents().Get<OC::ScriptExtension>());
    const bool ran = RunScript(text);
    bind::Table::Root(VM()).DeleteSlot("_ext");
    return ran;
  }

  // Hands the object to scripts as the root slot "_obj".
  static void Expose(mrl::Object* object) { bind::Table::Root(VM()).SetValue("_obj", object); }

  // The object as the text of an "Object" element.
  static std::string Written(const mrl::Object& object) {
    vlm::xml::Document document;
    vlm::xml::Element root = document.AppendElement("Object");
    dynamic_cast<const vlm::XMLObject&>(object).Serialise(&root);
    return document.ToString();
  }

  void Step(double seconds = 0.0) { mPhysics->Update(mrl::GameTime(0.0, seconds)); }
  void Frame(double seconds) { Tick(seconds); }

  std::unique_ptr<OCUpdateDrawHandler> mHandler;
  std::unique_ptr<PhysicsManager> mPhysics;
};

}  // namespace tvk::test
