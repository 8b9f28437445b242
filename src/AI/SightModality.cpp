/*
 * Hands out the single sight modality record, built on first use.
 */
#include "AI/SightModality.h"

namespace tvk {

const SightModality& SightModality::Get() {
  static const SightModality sModality;
  return sModality;
}

}  // namespace tvk
