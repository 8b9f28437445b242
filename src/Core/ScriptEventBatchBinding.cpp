// The script class "ScriptEventBatch": the commands an event script calls on
// "_seb" to append the steps of its cut scene, and three getters. Names
// with several forms are told apart by their number of arguments.
//
// Vector, object and region parameters take an instance of their class or
// null; anything else is a script error naming the parameter, and so is a
// value that is not a number for a number. Commands that read a position
// now (a vector, an object's or a region's Transform) log at level 8 with
// their name and append nothing when there is none to read.
#include <Bind/Bind.h>

#include <memory>
#include <string>
#include <utility>

#include "Core/ScriptEventBatch.h"
#include "Core/ScriptedEventSystem.h"
#include "Core/ScriptedEvents/CameraAlignToObject.h"
#include "Core/ScriptedEvents/CameraLookatEvent.h"
#include "Core/ScriptedEvents/CameraLookatObjEvent.h"
#include "Core/ScriptedEvents/CameraLookatSREvent.h"
#include "Core/ScriptedEvents/CmdEvent.h"
#include "Core/ScriptedEvents/CreateObjectEvent.h"
#include "Core/ScriptedEvents/FocusObjectCmdEvent.h"
#include "Core/ScriptedEvents/MoveObjectEvent.h"
#include "Core/ScriptedEvents/PauseInputEvent.h"
#include "Core/ScriptedEvents/SetFocusObjectEvent.h"
#include "Core/ScriptedEvents/TimedEvent.h"
#include "Core/ScriptedEvents/ToggleCameraEvent.h"
#include "Core/ScriptedEvents/UnpauseInputEvent.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_ScriptedRegion.h"
#include "Tools/ObjectSqWrapper.h"
#include "Tools/ScriptEngine.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"

namespace tvk {
namespace {

using BatchClass = bind::Class<ScriptEventBatch>;
using Vector = mrl::Vector3<float>;
using Region = OC::Type_ScriptedRegion;
using Text = const std::string&;

// The batch may still drop the step, when it is shut down or the step's Initialise fails, with
// only a warning. No bound command learns whether its step was kept.
template <class Event, class... Args>
void Append(ScriptEventBatch& batch, Args&&... arguments) {
  batch.Append(std::make_unique<Event>(std::forward<Args>(arguments)...));
}

// Produces one error line, e.g. ScriptEventBatch "lookpt": no position given; nothing appended.
void LogNothingAppended(const std::string& command, const char* reason) {
  MRL_LOG(mrl::LOG_ERROR) << "ScriptEventBatch \"" << command << "\": " << reason << "; nothing appended.";
}

// The point a command reads now; null (logged) for a null vector.
const Vector* RequirePoint(const std::string& command, const Vector* point) {
  // Returns the pointer unchanged, so a caller can test it and dereference it in one condition.
  if (!point) LogNothingAppended(command, "no position given");
  return point;
}

// The Transform of an object a command reads now; null (logged) for a null
// object or one without Transform.
const OC::Transform* RequireTransform(const std::string& command, const mrl::Object* object) {
  // A null object and an object without Transform are logged with different reasons.
  const OC::Transform* transform = object ? object->GetComponents().Get<OC::Transform>() : nullptr;
  if (!transform) LogNothingAppended(command, object ? "the object has no Transform" : "no object given");
  return transform;
}

// A region whose object has a Transform, so its points are where it stands;
// null (logged) otherwise.
const Region* RequireRegion(const std::string& command, const Region* region) {
  if (!region) {
    LogNothingAppended(command, "no region given");
    return nullptr;
  }
  // Only the presence of the owning object's Transform is checked. The Transform itself is
  // discarded and the region is returned.
  return RequireTransform(command, region->GetObject()) ? region : nullptr;
}

// These append nothing and answer at call time. getfocusobj is null once the focus object is gone.
void BindGetters(BatchClass& batch) {
  batch.Func("getfocusobj", [](ScriptEventBatch& self) { return self.GetFocusObject(); })
      .Func("getregion",
            [](ScriptEventBatch&, Text name) -> Region* {
              // Looks up a live object by hashed name. The result is null when no such object
              // lives or it has no scripted region component.
              mrl::Object* object = ScriptEvent::FindLiveObject(mrl::Hash(name));
              return object ? object->GetComponents().Get<Region>() : nullptr;
            })
      .Func("getcamera", [](ScriptEventBatch&) { return ScriptedEventSystem::GetCameraObject(); });
}

// setfocusobj does not change the focus now; it appends a step, so the focus changes only when the
// batch plays that step.
void BindFocusAndObjects(BatchClass& batch) {
  batch
      .Func("setfocusobj",
            [](ScriptEventBatch& self, const mrl::Object* object) { Append<SE::SetFocusObjectEvent>(self, object); })
      .Func("setfocusobjname",
            [](ScriptEventBatch& self, Text name) {
              // The name is resolved when the command is called, not when the step plays. A name
              // with no live object at that moment hands the step null.
              Append<SE::SetFocusObjectEvent>(self, ScriptEvent::FindLiveObject(mrl::Hash(name)));
            })
      .Func("createobj",
            [](ScriptEventBatch& self, Text resource, const Vector* position, bool makeFocus) {
              if (RequirePoint("createobj", position)) Append<SE::CreateObjectEvent>(self, resource, *position, makeFocus);
            })
      .Func("createobjsr",
            [](ScriptEventBatch& self, Text resource, const Region* region, bool makeFocus) {
              // The region-only form passes index -1 to GetZonePoint, where the five-argument form
              // passes the script's index.
              if (RequireRegion("createobjsr", region))
                Append<SE::CreateObjectEvent>(self, resource, region->GetZonePoint(-1), makeFocus);
            })
      .Func("createobjsr", [](ScriptEventBatch& self, Text resource, const Region* region, int index,
                              bool makeFocus) {
        if (RequireRegion("createobjsr", region))
          Append<SE::CreateObjectEvent>(self, resource, region->GetZonePoint(index), makeFocus);
      });
}

void BindCamera(BatchClass& batch) {
  // togglecam and camalign (below) check nothing. camalign hands its object pointer, null
  // included, to the step, whereas lookobj needs a Transform now.
  batch.Func("togglecam", [](ScriptEventBatch& self, bool on) { Append<SE::ToggleCameraEvent>(self, on); })
      .Func("lookpt",
            [](ScriptEventBatch& self, const Vector* point, float time) {
              // Forms without "zoom" pass a zoom of 0.
              if (RequirePoint("lookpt", point)) Append<SE::CameraLookatEvent>(self, *point, time, 0.0f);
            })
      .Func("lookptzoom",
            [](ScriptEventBatch& self, const Vector* point, float time, float zoom) {
              if (RequirePoint("lookptzoom", point)) Append<SE::CameraLookatEvent>(self, *point, time, zoom);
            })
      .Func("looksr",
            [](ScriptEventBatch& self, const Region* region, float time) {
              // The looksr forms hand the step the region itself rather than a point. The
              // Transform check only ensures the region's object had one when the step was
              // appended.
              if (RequireRegion("looksr", region)) Append<SE::CameraLookatSREvent>(self, *region, time, 0.0f);
            })
      .Func("looksr",
            [](ScriptEventBatch& self, const Region* region, int index, float time) {
              if (RequireRegion("looksr", region)) Append<SE::CameraLookatSREvent>(self, *region, index, time, 0.0f);
            })
      .Func("looksrzoom",
            [](ScriptEventBatch& self, const Region* region, float time, float zoom) {
              if (RequireRegion("looksrzoom", region)) Append<SE::CameraLookatSREvent>(self, *region, time, zoom);
            })
      .Func("looksrzoom",
            [](ScriptEventBatch& self, const Region* region, int index, float time, float zoom) {
              if (RequireRegion("looksrzoom", region))
                Append<SE::CameraLookatSREvent>(self, *region, index, time, zoom);
            })
      .Func("lookobj",
            [](ScriptEventBatch& self, const mrl::Object* object, float time) {
              // Hands the step the object's Transform rather than the object.
              if (const OC::Transform* transform = RequireTransform("lookobj", object))
                Append<SE::CameraLookatObjEvent>(self, *transform, time, 0.0f);
            })
      .Func("lookobjzoom",
            [](ScriptEventBatch& self, const mrl::Object* object, float time, float zoom) {
              if (const OC::Transform* transform = RequireTransform("lookobjzoom", object))
                Append<SE::CameraLookatObjEvent>(self, *transform, time, zoom);
            })
      .Func("camalign", [](ScriptEventBatch& self, const mrl::Object* object, float time) {
        Append<SE::CameraAlignToObject>(self, object, time);
      });
}

void BindTimingAndCommands(BatchClass& batch) {
  // These forward their arguments without any check.
  batch.Func("wait", [](ScriptEventBatch& self, float time) { Append<SE::TimedEvent>(self, time); })
      .Func("cmd", [](ScriptEventBatch& self, Text command) { Append<SE::CmdEvent>(self, command); })
      .Func("focusobjcmd", [](ScriptEventBatch& self, Text command) { Append<SE::FocusObjectCmdEvent>(self, command); })
      .Func("pause", [](ScriptEventBatch& self) { Append<SE::PauseInputEvent>(self); })
      .Func("unpause", [](ScriptEventBatch& self) { Append<SE::UnpauseInputEvent>(self); });
}

template <int Curve>
std::string MoveName(const char* form) {
  // Each curve gets its own set of command names: the form followed by
  // MoveCurveNames<Curve>::kCommandSuffix.
  return std::string(form) + SE::MoveCurveNames<Curve>::kCommandSuffix;
}

// The five moving forms under their names with the curve's suffix.
template <int Curve>
void BindMoves(BatchClass& batch) {
  using Move = SE::MoveObjectEvent<Curve>;
  batch
      .Func(MoveName<Curve>("moveobjname_").c_str(),
            [](ScriptEventBatch& self, float x, float y, float z, Text name, float time) {
              // The moveobj forms always pass relative = true, so x, y and z are an offset; the
              // posobj forms let the script choose.
              Append<Move>(self, mrl::Hash(name), Vector{x, y, z}, true, time);
            })
      .Func(MoveName<Curve>("moveobjname_").c_str(),
            [](ScriptEventBatch& self, const Vector* offset, Text name, float time) {
              // Each name is bound twice, once with three numbers and once with a vector, and the
              // argument counts tell the two apart. The vector form rebuilds the name only for its
              // log line.
              if (RequirePoint(MoveName<Curve>("moveobjname_"), offset))
                Append<Move>(self, mrl::Hash(name), *offset, true, time);
            })
      .Func(MoveName<Curve>("moveobj_").c_str(),
            [](ScriptEventBatch& self, float x, float y, float z, float time) {
              // A default mrl::Hash() names no object.
              Append<Move>(self, mrl::Hash(), Vector{x, y, z}, true, time);
            })
      .Func(MoveName<Curve>("moveobj_").c_str(),
            [](ScriptEventBatch& self, const Vector* offset, float time) {
              if (RequirePoint(MoveName<Curve>("moveobj_"), offset)) Append<Move>(self, mrl::Hash(), *offset, true, time);
            })
      .Func(MoveName<Curve>("posobjname_").c_str(),
            [](ScriptEventBatch& self, float x, float y, float z, Text name, float time, bool relative) {
              Append<Move>(self, mrl::Hash(name), Vector{x, y, z}, relative, time);
            })
      .Func(MoveName<Curve>("posobjname_").c_str(),
            [](ScriptEventBatch& self, const Vector* position, Text name, float time, bool relative) {
              if (RequirePoint(MoveName<Curve>("posobjname_"), position))
                Append<Move>(self, mrl::Hash(name), *position, relative, time);
            })
      .Func(MoveName<Curve>("posobj_").c_str(),
            [](ScriptEventBatch& self, float x, float y, float z, float time, bool relative) {
              Append<Move>(self, mrl::Hash(), Vector{x, y, z}, relative, time);
            })
      .Func(MoveName<Curve>("posobj_").c_str(),
            [](ScriptEventBatch& self, const Vector* position, float time, bool relative) {
              if (RequirePoint(MoveName<Curve>("posobj_"), position))
                Append<Move>(self, mrl::Hash(), *position, relative, time);
            })
      .Func(MoveName<Curve>("possrobj_").c_str(), [](ScriptEventBatch& self, const Region* region, int index, float time) {
        // Always absolute (relative false): the region's point is where the object is put.
        if (RequireRegion(MoveName<Curve>("possrobj_"), region))
          Append<Move>(self, mrl::Hash(), region->GetZonePoint(index), false, time);
      });
}

// Runs once during static initialisation, so the class exists before any script runs.
[[maybe_unused]] const bool sScriptEventBatchBound = [] {
  ScriptEngine& engine = CreateScriptEngine();
  // A closed engine leaves the class unbound, and the flag is false.
  if (!engine.IsOpen()) return false;
  // The classes handed over must exist first: objects and regions.
  bind::Class<ObjectSqWrapper> objectClass(engine.GetVM());
  // The object and region classes are registered before the batch class because its parameters and
  // getters use them.
  bind::Class<Region, mrl::ObjectComponent> regionClass(engine.GetVM());
  (void)objectClass;
  (void)regionClass;
  BatchClass batch(engine.GetNamespace("tvk"), "ScriptEventBatch");
  BindGetters(batch);
  BindFocusAndObjects(batch);
  BindCamera(batch);
  BindTimingAndCommands(batch);
  // Only these four curve values get commands. Each call adds nine functions under five names.
  BindMoves<0>(batch);
  BindMoves<4>(batch);
  BindMoves<5>(batch);
  BindMoves<6>(batch);
  return true;
}();

}  // namespace
}  // namespace tvk
