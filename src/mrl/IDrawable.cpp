#include "mrl/IDrawable.h"

namespace mrl {

// Out of line so the type information lives once, in this library.
IDrawable::~IDrawable() = default;

}  // namespace mrl
