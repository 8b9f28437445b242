/*
 * Holds the single sound modality record and a helper that posts sound signals through a sense
 * manager.
 */
#include "AI/SoundModality.h"

#include "AI/SenseManager.h"

namespace tvk {

const SoundModality& SoundModality::Get() {
  static const SoundModality sModality;
  return sModality;
}

void AddSoundModality(SenseManager* senseManager, float strength, float rangeScale,
                      const mrl::Vector3<float>& position, int extra, const mrl::Object* source) {
  if (senseManager) senseManager->Post(SoundModality::Get(), strength, rangeScale, position, extra, source);
}

}  // namespace tvk
