/*
 * Tag startup for lights, and an Initialise that stores the fixed init order.
 */
#include "ObjectComponents/Type_Light.h"

namespace tvk::OC {

namespace {
const TypeTagStartup<Type_Light> sStartup;
}

void Type_Light::Initialise() {
  TypeTag::Initialise();
  mInitOrder = sInitOrder;
}

}  // namespace tvk::OC
