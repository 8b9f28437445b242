/*
 * Holds only a static TypeTagStartup for Type_Floor, constructed at static initialisation.
 */
#include "ObjectComponents/Type_Floor.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Floor> sStartup;
}

}  // namespace tvk::OC
