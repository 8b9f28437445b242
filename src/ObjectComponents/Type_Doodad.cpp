/*
 * Creates only the start-up objects of a plain type tag.
 */
#include "ObjectComponents/Type_Doodad.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Doodad> sStartup;
}

}  // namespace tvk::OC
