/*
 * By default a signal is accepted only through the receiver's sensor kept for this modality; a
 * receiver without one refuses it.
 */
#include "AI/Modality.h"

#include "AI/Sensor.h"
#include "ObjectComponents/Perception.h"

namespace tvk {

Modality::Modality(const char* name, float baseRange, float attenuation, double delayPerDistance)
    : mName(name), mBaseRange(baseRange), mAttenuation(attenuation), mDelayPerDistance(delayPerDistance) {}

bool Modality::Accepts(const SenseSignal& signal, const OC::Perception& receiver) const {
  const Sensor* sensor = receiver.SensorFor(*this);
  return sensor && sensor->Detects(signal, receiver);
}

}  // namespace tvk
