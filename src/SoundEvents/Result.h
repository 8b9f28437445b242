#pragma once

namespace snd {

// Every call of the layer answers one of these; the numbers are stable.
enum class Result : int {
  Ok = 0,
  InvalidHandle = 36,  // a released instance, or any after the system's release
  EventFailed = 85,    // the event cannot start: instance limit, no file, no voice
  EventNotFound = 91,  // no event, group or parameter of that name
};

// A sentence describing the result, for log lines.
const char* ErrorString(Result result);

}  // namespace snd
