#pragma once
#include "mrl/Hash.h"
#include "mrl/Types.h"

namespace tvk {

namespace OC {
class Perception;
}
struct SenseSignal;

// A kind of perception signal with its fixed propagation: the range a signal
// reaches at range scale 1, the attenuation per unit of distance and the
// delay per unit of distance (seconds). One record per kind, made on first
// use and kept for the whole run; signals point at it.
class Modality {
 public:
  Modality(const char* name, float baseRange, float attenuation, double delayPerDistance);
  virtual ~Modality() = default;
  Modality(const Modality&) = delete;
  Modality& operator=(const Modality&) = delete;

  mrl::Uint32 GetTypeId() const { return mName.GetValue(); }
  const mrl::Hash& GetName() const { return mName; }
  float GetBaseRange() const { return mBaseRange; }
  float GetAttenuation() const { return mAttenuation; }
  double GetDelayPerDistance() const { return mDelayPerDistance; }
  // A range scale above 1 never widens the range.
  float ScaledRange(float rangeScale) const { return rangeScale <= 1.0f ? mBaseRange * rangeScale : mBaseRange; }

  // Whether the receiver takes a signal that reached it within range, with
  // the intensity already attenuated for it: by default the answer of the
  // receiver's sensor kept under this modality's name (false when it keeps
  // none).
  virtual bool Accepts(const SenseSignal& signal, const OC::Perception& receiver) const;

 private:
  mrl::Hash mName;
  float mBaseRange;
  float mAttenuation;
  double mDelayPerDistance;
};

}  // namespace tvk
