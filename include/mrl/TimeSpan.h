/*
 * Holds a duration as a single double count of seconds, so constexpr code can build, add, subtract
 * and compare spans. Milliseconds are converted only on the way in and out, and no unit is stored.
 */
#pragma once
#include <compare>

namespace mrl {

// A length of time in seconds (double precision).
class TimeSpan {
 public:
  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(double seconds) : mSeconds(seconds) {}
  static constexpr TimeSpan FromSeconds(double seconds) { return TimeSpan(seconds); }
  // FromMilliseconds(250) stores 0.25, and GetMilliseconds multiplies by 1000 to give 250 back.
  static constexpr TimeSpan FromMilliseconds(double milliseconds) { return TimeSpan(milliseconds / 1000.0); }

  constexpr double GetSeconds() const { return mSeconds; }
  constexpr double GetMilliseconds() const { return mSeconds * 1000.0; }

  constexpr TimeSpan operator+(TimeSpan other) const { return TimeSpan(mSeconds + other.mSeconds); }
  constexpr TimeSpan operator-(TimeSpan other) const { return TimeSpan(mSeconds - other.mSeconds); }
  constexpr TimeSpan& operator+=(TimeSpan other) {
    mSeconds += other.mSeconds;
    return *this;
  }
  constexpr TimeSpan& operator-=(TimeSpan other) {
    mSeconds -= other.mSeconds;
    return *this;
  }
  // Defaulted, so spans order by mSeconds alone and all six comparisons follow from it.
  constexpr auto operator<=>(const TimeSpan&) const = default;

 private:
  double mSeconds = 0.0;
};

}  // namespace mrl
