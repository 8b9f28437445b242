#pragma once
// Game objects as scripts see them: the script class "Object" in "mrl".
//
// A game object reaches a script as an instance of "Object" whose native
// object is the mrl::Object itself; the script never owns it. Bindings that
// add methods to "Object" (component accessors) reopen the class with
// bind::Class<tvk::ObjectSqWrapper>(vm).
#include <Squirrel/squirrel.h>

#include <cstddef>
#include <optional>
#include <string>

#include "mrl/Object.h"

namespace tvk {

class ScriptEngine;

using ObjectSqWrapper = mrl::Object;

namespace ObjectScript {

// "remcomp": removes the component of that type name; false when the object
// has none.
bool RemoveComponent(mrl::Object& object, const std::string& typeName);
// "getname" and "getresource": the texts of the object's name and resource
// id (empty when none).
std::string GetName(const mrl::Object& object);
std::string GetResource(const mrl::Object& object);
// "cloneobj": a copy of the object, written and read back through its XML
// form, under the first free name of the form <name>_<n>, initialised. Null
// when no name is free (logged) or the object manager makes no object.
mrl::Object* Clone(const mrl::Object& object);
// The same, trying at most `candidates` suffixed names.
mrl::Object* Clone(const mrl::Object& object, std::size_t candidates);
// "isdestroying" of the Object instance at that stack index: true from the
// moment the object manager is asked to destroy the object, and for ever
// after. It reads the instance itself, so it still answers where the
// stale-instance guard refuses every other use of the object.
SQInteger IsDestroyingAt(HSQUIRRELVM vm, SQInteger index);
// The name a clone of an object of this name gets: the name itself when it
// is free, else <name>_0, <name>_1, ... the first that no live object has.
// Names of any length work. At most `candidates` suffixed names are tried
// (Clone tries one more than there are live objects, which always holds a
// free name unless names share a hash); nullopt when all are taken.
std::optional<std::string> FreeCloneName(const std::string& name, std::size_t candidates);

}  // namespace ObjectScript

// Builds the class "Object" with its methods into "mrl" and starts watching
// object destruction, so that instances of a destroyed object (or of its
// components) refuse every further use with a script error from the moment
// it shuts down; only "isdestroying" still answers.
void BindObjectClass(ScriptEngine& engine);
void UnwatchObjectDestruction();

}  // namespace tvk
