#pragma once
#include "mrl/GameTime.h"
#include "mrl/Types.h"

namespace mrl {

// Something the game loop updates once a frame. The loop calls it only while
// mEnabled is set, in ascending mUpdateOrder (equal orders in order of
// addition). Both fields are meant to be written directly.
class IUpdatable {
 public:
  virtual ~IUpdatable();
  virtual void Update(const GameTime& gameTime) = 0;

  Int32 GetUpdateOrder() const { return mUpdateOrder; }
  void SetUpdateOrder(Int32 order) { mUpdateOrder = order; }
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }

  Int32 mUpdateOrder = 0;
  bool mEnabled = true;
};

}  // namespace mrl
