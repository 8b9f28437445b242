#include "mrl/IUpdatable.h"

namespace mrl {

// Out of line so the type information lives once, in this library.
IUpdatable::~IUpdatable() = default;

}  // namespace mrl
