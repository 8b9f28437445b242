/*
 * Gives one shared Services instance, built on first use.
 */
#include "mrl/Services.h"

namespace mrl {

Services& Services::Instance() {
  static Services instance;
  return instance;
}

}  // namespace mrl
