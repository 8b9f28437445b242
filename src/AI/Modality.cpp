#include "AI/Modality.h"

namespace tvk {

Modality::Modality(const char* name, float baseRange, float attenuation, double delayPerDistance)
    : mName(name), mBaseRange(baseRange), mAttenuation(attenuation), mDelayPerDistance(delayPerDistance) {}

}  // namespace tvk
