/*
 * Registers the Type_Trigger tag at startup through a static TypeTagStartup object.
 */
#include "ObjectComponents/Type_Trigger.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Trigger> sStartup;
}

}  // namespace tvk::OC
