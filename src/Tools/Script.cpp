#include "Tools/Script.h"

namespace tvk {

Script::Script(const mrl::Hash& id) : mId(id) {}

void Script::Run() {}

}  // namespace tvk
