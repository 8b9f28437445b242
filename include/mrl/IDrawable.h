#pragma once
#include "mrl/GameTime.h"
#include "mrl/Types.h"

namespace mrl {

// Something the game loop draws once a frame, after the update pass. The loop
// calls it only while mVisible is set, in ascending mDrawOrder (equal orders
// in order of addition). Both fields are meant to be written directly.
class IDrawable {
 public:
  virtual ~IDrawable();
  virtual void Draw(const GameTime& gameTime) = 0;

  Int32 GetDrawOrder() const { return mDrawOrder; }
  void SetDrawOrder(Int32 order) { mDrawOrder = order; }
  bool IsVisible() const { return mVisible; }
  void SetVisible(bool visible) { mVisible = visible; }

  Int32 mDrawOrder = 0;
  bool mVisible = true;
};

}  // namespace mrl
