/*
 * Maps each Result to a fixed sentence for log lines.
 */
#include "SoundEvents/Result.h"

namespace snd {

const char* ErrorString(Result result) {
  switch (result) {
    case Result::Ok: return "No error.";
    case Result::InvalidHandle: return "The handle does not name a live event instance.";
    case Result::EventFailed: return "The event could not be started or retrieved (instance limit, no playable file or no free voice).";
    case Result::EventNotFound: return "No event, group or parameter has that name.";
  }
  // An enum class can hold any int, so values outside the four named ones land here.
  return "Unknown result code.";
}

}  // namespace snd
