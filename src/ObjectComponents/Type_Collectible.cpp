/*
 * Creates only the start-up objects of a plain type tag.
 */
#include "ObjectComponents/Type_Collectible.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Collectible> sStartup;
}

}  // namespace tvk::OC
