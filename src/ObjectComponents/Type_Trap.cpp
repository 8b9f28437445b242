/*
 * Registers the Type_Trap tag at startup through a static TypeTagStartup object.
 */
#include "ObjectComponents/Type_Trap.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Trap> sStartup;
}

}  // namespace tvk::OC
