#include "AI/SoundSensor.h"

namespace tvk {

namespace {
const SensorRegistration<SoundSensor> sRegistration("Sound");
}  // namespace

}  // namespace tvk
