#include "Graphics/LuminanceReader.h"

namespace tvk {

LuminanceReader::LuminanceReader(mrl::Game& game) : mrl::GameComponent(game) {}

LuminanceReader::~LuminanceReader() = default;

}  // namespace tvk
