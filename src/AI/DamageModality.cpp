/*
 * Serves one shared DamageModality, built on the first call to Get.
 */
#include "AI/DamageModality.h"

namespace tvk {

const DamageModality& DamageModality::Get() {
  static const DamageModality sModality;
  return sModality;
}

}  // namespace tvk
