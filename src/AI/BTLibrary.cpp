#include "AI/BTLibrary.h"

namespace tvk {

BTLibrary::BTLibrary(mrl::Game& game) : mrl::GameComponent(game) {}

BTLibrary::~BTLibrary() = default;

}  // namespace tvk
