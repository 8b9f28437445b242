/*
 * Holds only a static TypeTagStartup for Type_Obstacle, constructed at static initialisation.
 */
#include "ObjectComponents/Type_Obstacle.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Obstacle> sStartup;
}

}  // namespace tvk::OC
