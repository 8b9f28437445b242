/*
 * Holds only a static TypeTagStartup for Type_Particle, constructed at static initialisation.
 */
#include "ObjectComponents/Type_Particle.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Particle> sStartup;
}

}  // namespace tvk::OC
