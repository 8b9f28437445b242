#pragma once
#include "mrl/Hash.h"
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

class Modality;

// One perception signal: something of one modality happened at a position.
// The sense manager copies it for every receiver, with the intensity that
// reaches that receiver.
struct SenseSignal {
  const Modality* modality = nullptr;
  // What caused it (not owned); objects of the same name never perceive it.
  // Read only while the signal is posted: the sense manager keeps the
  // source's name instead, since a delayed signal may outlive its source.
  const mrl::Object* source = nullptr;
  // The source's name, taken when the signal is posted (empty without a
  // source); what receivers are handed.
  mrl::Hash sourceName;
  // Chosen by the poster, handed unchanged to the receiving scripts.
  int extra = 0;
  float strength = 0.0f;
  float intensity = 0.0f;
  // How far the signal travels.
  float range = 0.0f;
  mrl::Vector3<float> position{0.0f, 0.0f, 0.0f};
};

}  // namespace tvk
