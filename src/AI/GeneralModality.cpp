/*
 * Keeps the one GeneralModality record, made on the first Get call.
 */
#include "AI/GeneralModality.h"

namespace tvk {

const GeneralModality& GeneralModality::Get() {
  static const GeneralModality sModality;
  return sModality;
}

}  // namespace tvk
