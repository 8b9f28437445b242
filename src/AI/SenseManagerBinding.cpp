// The sense manager's script class "SenseManager" (instance: the global
// "_sensemanager"): scripts post signals of the four modalities with
// (strength, range scale, position, extra value, source object).
#include <Bind/Bind.h>

#include "AI/DamageModality.h"
#include "AI/GeneralModality.h"
#include "AI/SenseManager.h"
#include "AI/SightModality.h"
#include "AI/SoundModality.h"
#include "Tools/ScriptEngine.h"
#include "mrl/Object.h"

namespace tvk {
namespace {

template <class ModalityType>
void PostFromScript(SenseManager& senses, float strength, float rangeScale, const mrl::Vector3<float>& position,
                    mrl::Int32 extra, mrl::Object* source) {
  senses.Post(ModalityType::Get(), strength, rangeScale, position, extra, source);
}

void BindSenseManager() {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return;
  bind::Class<SenseManager>(engine.GetNamespace("tvk"), "SenseManager")
      .Func("addDamageModality", &PostFromScript<DamageModality>)
      .Func("addGeneralModality", &PostFromScript<GeneralModality>)
      .Func("addSightModality", &PostFromScript<SightModality>)
      .Func("addSoundModality", &PostFromScript<SoundModality>);
}

[[maybe_unused]] const bool sBound = (BindSenseManager(), true);

}  // namespace
}  // namespace tvk
