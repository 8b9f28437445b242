/*
 * Creates only the start-up objects of a plain type tag.
 */
#include "ObjectComponents/Type_Doodile.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Doodile> sStartup;
}

}  // namespace tvk::OC
