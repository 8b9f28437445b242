#pragma once

namespace mrl {

// The time handed to every Update and Draw of one frame: the total game
// seconds (scaled by the game's update time scale) and the seconds of this
// frame, both double.
class GameTime {
 public:
  constexpr GameTime() = default;
  constexpr GameTime(double totalSeconds, double elapsedSeconds)
      : mTotalSeconds(totalSeconds), mElapsedSeconds(elapsedSeconds) {}

  constexpr double GetTotalSeconds() const { return mTotalSeconds; }
  // The seconds of the current frame.
  constexpr double GetElapsedSeconds() const { return mElapsedSeconds; }

 private:
  double mTotalSeconds = 0.0;
  double mElapsedSeconds = 0.0;
};

}  // namespace mrl
