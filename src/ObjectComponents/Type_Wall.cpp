#include "ObjectComponents/Type_Wall.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Wall> sStartup;
}

}  // namespace tvk::OC
