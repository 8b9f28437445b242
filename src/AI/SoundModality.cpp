#include "AI/SoundModality.h"

#include "AI/SenseManager.h"
#include "AI/SenseSignal.h"

namespace tvk {

const SoundModality& SoundModality::Get() {
  static const SoundModality sModality;
  return sModality;
}

void AddSoundModality(SenseManager* senseManager, float strength, float rangeScale,
                      const mrl::Vector3<float>& position, int extra, const mrl::Object* source) {
  if (!senseManager) return;
  const SoundModality& modality = SoundModality::Get();
  SenseSignal signal;
  signal.modality = &modality;
  signal.source = source;
  signal.extra = extra;
  signal.strength = strength;
  signal.intensity = strength;
  signal.range = modality.ScaledRange(rangeScale);
  signal.position = position;
  senseManager->AddSignal(signal);
}

}  // namespace tvk
