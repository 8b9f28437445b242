/*
 * Registers the component, its script accessors and a script class given no member binder; no
 * object group.
 */
#include "ObjectComponents/Type_Nosave.h"

#include "ObjectComponents/ComponentPattern.h"

namespace tvk::OC {

namespace {
const ComponentRegistrar<Type_Nosave> sRegistrar;
const ComponentAccessorBinding<Type_Nosave> sAccessors;
const ScriptClassBinding<Type_Nosave> sScriptClass;
}  // namespace

}  // namespace tvk::OC
