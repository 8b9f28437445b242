/*
 * Builds an EventProject from an XML project file. Read checks that the file opens and parses and
 * that its root is "EventProject", names the project, then hands the root to ReadGroup. ReadGroup
 * recurses through nested Group elements, growing a "group/sub/" path prefix, and passes each
 * Event to ReadEvent. ReadEvent fills an EventDescription from its attributes and its File and
 * Parameter children before adding it to the group. After the root check, every fault is logged
 * through Fault with the file and row, and the bad item is either skipped or left at its default.
 */
#include "SoundEvents/ProjectReader.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>

#include "SoundEvents/EventSystem.h"
#include "SoundEvents/SoundFile.h"
#include "mrl/LogManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Exception.h"

namespace snd {

namespace {

// The attribute names an Event may carry; any other name is logged and ignored, and reading goes
// on.
const std::initializer_list<const char*> sEventAttributes = {
    "name", "volume", "pitch", "mode", "min-distance", "max-distance", "rolloff", "loop", "sustain-start",
    "sustain-end", "stream", "max-instances", "on-limit", "fadeout"};
const std::initializer_list<const char*> sParameterAttributes = {"name", "min", "max", "effect", "from", "to"};

// The ranges of the project's numbers (the README's table lists them). Every
// number read is finite and inside its range before anything converts it or
// multiplies by it: sustain seconds times any sample rate, and the instance
// limit, stay well inside 64- and 32-bit integers.
constexpr ProjectReader::Range kGain{0.0f, 1000.0f};
constexpr ProjectReader::Range kPitch{0.01f, 100.0f};
constexpr ProjectReader::Range kDistance{0.0f, 1.0e7f};
constexpr ProjectReader::Range kRolloff{0.0f, 1000.0f};
constexpr ProjectReader::Range kSustainSeconds{0.0f, 86400.0f};
constexpr ProjectReader::Range kFadeSeconds{0.0f, 3600.0f};
constexpr ProjectReader::Range kInstances{0.0f, 4096.0f};
constexpr ProjectReader::Range kParameterValue{-1.0e9f, 1.0e9f};
constexpr ProjectReader::Range kEffectFactor{0.0f, 1000.0f};

// Looks the attribute's text up in a table of names; false when it is absent.
template <typename T>
bool ReadChoice(const vlm::xml::Element& element, const char* name, const std::map<std::string, T>& choices, T& value,
                std::string& bad) {
  // When the attribute is absent, both value and bad are left untouched, so the default stays and
  // nothing is logged.
  if (!element.HasAttribute(name)) return false;
  const auto found = choices.find(element.GetAttribute(name));
  // The lookup matches exact text, so loop="Whole" fails; "Whole" is then passed back in bad for
  // the caller to log.
  if (found == choices.end()) {
    bad = element.GetAttribute(name);
    return false;
  }
  value = found->second;
  return true;
}

}  // namespace

// mPath is the file's full path; both Folder and the fallback project name are derived from it.
ProjectReader::ProjectReader(EventSystem& system, std::string path) : mSystem(system), mPath(std::move(path)) {}

void ProjectReader::Fault(const vlm::xml::Node& node, const std::string& text) {
  // The row comes from the node that is at fault, so each log line points at the offending
  // element.
  MRL_LOG(mrl::LOG_ERROR) << mPath << ":" << node.GetRow() << ": " << text;
}

std::string ProjectReader::Folder() const {
  // "sounds/tavik.xml" gives "sounds/", while a path without a slash gives an empty folder.
  const size_t slash = mPath.find_last_of('/');
  return slash == std::string::npos ? std::string() : mPath.substr(0, slash + 1);
}

Result ProjectReader::Read(std::unique_ptr<EventProject>& project) {
  // A temporary stream tells a missing file (EventNotFound) apart from one that cannot be parsed
  // (EventFailed, caught below).
  if (!std::ifstream(mPath)) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot open the event project " << mPath;
    return Result::EventNotFound;
  }
  vlm::xml::Document document;
  try {
    document.LoadFile(mPath);
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot read the event project: " << error.what();
    return Result::EventFailed;
  }
  const vlm::xml::Element root = document.FirstChildElement();
  // An empty document has no root element and fails here too.
  if (!root || root.Value() != "EventProject") {
    MRL_LOG(mrl::LOG_ERROR) << mPath << ": the root element is not \"EventProject\"";
    return Result::EventFailed;
  }
  std::string name = root.GetAttribute("name");
  if (name.empty()) {
    Fault(root, "the project has no name; it is named after its file");
    // "sounds/tavik.xml" becomes "tavik.xml"; with no slash, npos + 1 wraps to 0 and the whole
    // path is used.
    name = mPath.substr(mPath.find_last_of('/') + 1);
  }
  project = std::make_unique<EventProject>(mSystem, name);
  // The prefix starts out empty, so an event at the top level gets a path that is just its own
  // name.
  ReadGroup(root, project->GetRoot(), "");
  return Result::Ok;
}

void ProjectReader::ReadGroup(const vlm::xml::Element& element, EventGroup& group, const std::string& path) {
  for (vlm::xml::Element child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
    const std::string tag = child.Value();
    if (tag == "Event") {
      ReadEvent(child, group, path);
      continue;
    }
    if (tag != "Group") {
      Fault(child, "unknown element \"" + tag + "\" skipped");
      continue;
    }
    const std::string name = child.GetAttribute("name");
    EventGroup* existing = nullptr;
    // Paths are joined with '/', so a '/' inside a name would split one level into two.
    if (name.empty() || name.find('/') != std::string::npos) {
      Fault(child, "a group needs a name without '/'; the group is skipped");
    } else if (group.GetGroup(name, existing) == Result::Ok) {
      Fault(child, "a second group \"" + name + "\" is skipped");
    } else {
      // The prefix grows one level per recursion, for example "" to "music/" to "music/battle/".
      ReadGroup(child, group.AddGroup(name), path + name + "/");
    }
  }
}

void ProjectReader::ReadEvent(const vlm::xml::Element& element, EventGroup& group, const std::string& path) {
  // The event starts with EventDescription's defaults, and only attributes that pass their checks
  // overwrite them.
  EventDescription event;
  event.name = element.GetAttribute("name");
  if (event.name.empty() || event.name.find('/') != std::string::npos) {
    Fault(element, "an event needs a name without '/'; the event is skipped");
    return;
  }
  // Duplicates are looked for only in this group; the same name in another group is allowed
  // because the paths differ.
  if (group.FindEventDescription(event.name)) {
    Fault(element, "a second event \"" + event.name + "\" is skipped");
    return;
  }
  // With the prefix "music/battle/" and the name "intro", the path is "music/battle/intro".
  event.path = path + event.name;
  ReadEventAttributes(element, event);
  for (vlm::xml::Element child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
    const std::string tag = child.Value();
    if (tag == "File")
      ReadFile(child, event);
    else if (tag == "Parameter")
      ReadParameter(child, event);
    else
      Fault(child, "unknown element \"" + tag + "\" in event \"" + event.name + "\" skipped");
  }
  // An event without files is still added; it is only logged.
  if (event.files.empty()) Fault(element, "event \"" + event.name + "\" has no playable file; it will not start");
  // This runs after ReadEventAttributes has set loop and both sustain values.
  CheckSustain(element, event);
  group.AddEvent(std::move(event));
}

bool ProjectReader::ReadFloat(const vlm::xml::Element& element, const char* name, float& value, Range range) {
  // An absent attribute is not a fault and is not logged.
  if (!element.HasAttribute(name)) return false;
  float read = 0.0f;
  // Also false for NaN and the infinities.
  if (!element.GetAttribute(name, read) || !(read >= range.lowest && read <= range.highest)) {
    Fault(element, std::string("attribute \"") + name + "\" has the bad value \"" + element.GetAttribute(name) +
                       "\"; the default is kept");
    return false;
  }
  // value is written only on success, so a rejected value leaves the caller's default in place.
  value = read;
  return true;
}

void ProjectReader::ReadEventAttributes(const vlm::xml::Element& element, EventDescription& event) {
  for (const auto& attribute : element.GetAttributes())
    if (std::none_of(sEventAttributes.begin(), sEventAttributes.end(),
                     [&](const char* known) { return attribute.name == known; }))
      Fault(element, "unknown attribute \"" + attribute.name + "\" ignored");
  ReadFloat(element, "volume", event.volume, kGain);
  ReadFloat(element, "pitch", event.pitch, kPitch);
  ReadFloat(element, "min-distance", event.minDistance, kDistance);
  ReadFloat(element, "max-distance", event.maxDistance, kDistance);
  ReadFloat(element, "rolloff", event.rolloff, kRolloff);
  ReadFloat(element, "sustain-start", event.sustainStart, kSustainSeconds);
  ReadFloat(element, "sustain-end", event.sustainEnd, kSustainSeconds);
  ReadFloat(element, "fadeout", event.fadeOut, kFadeSeconds);
  float maxInstances = 0.0f;
  // The limit is read as a float and truncated, so "3.7" gives 3 instances.
  if (ReadFloat(element, "max-instances", maxInstances, kInstances)) event.maxInstances = static_cast<int>(maxInstances);

  std::string bad;
  // Logs the text that ReadChoice rejected, then clears it so the next choice starts out clean.
  const auto check = [&](const char* name) {
    if (!bad.empty()) Fault(element, std::string("attribute \"") + name + "\" has the bad value \"" + bad + "\"; the default is kept");
    bad.clear();
  };
  ReadChoice<bool>(element, "mode", {{"2d", false}, {"3d", true}}, event.is3D, bad);
  check("mode");
  ReadChoice<LoopMode>(element, "loop", {{"none", LoopMode::None}, {"whole", LoopMode::Whole}, {"sustain", LoopMode::Sustain}},
                       event.loop, bad);
  check("loop");
  ReadChoice<bool>(element, "stream", {{"true", true}, {"false", false}}, event.stream, bad);
  check("stream");
  ReadChoice<LimitBehaviour>(element, "on-limit",
                             {{"steal-oldest", LimitBehaviour::StealOldest}, {"refuse", LimitBehaviour::Refuse}},
                             event.onLimit, bad);
  check("on-limit");
  // min 10 with max 5 gives 10 for both; the test runs after each value may already have fallen
  // back to its default.
  if (event.maxDistance < event.minDistance) {
    Fault(element, "max-distance is below min-distance; both are set to min-distance");
    event.maxDistance = event.minDistance;
  }
}

void ProjectReader::CheckSustain(const vlm::xml::Element& element, EventDescription& event) {
  // Only a sustain loop whose end is not after its start is changed; start 2 with end 2 counts as
  // bad.
  if (event.loop != LoopMode::Sustain || event.sustainEnd > event.sustainStart) return;
  Fault(element, "the sustain loop of \"" + event.name + "\" needs sustain-end after sustain-start; the whole sound loops until key-off");
  event.sustainStart = 0.0f;
  event.sustainEnd = 0.0f;
}

void ProjectReader::ReadFile(const vlm::xml::Element& element, EventDescription& event) {
  const std::string text = element.GetText();
  if (text.empty()) {
    Fault(element, "a \"File\" without a file name is skipped");
    return;
  }
  // A leading '/' keeps the path as written; otherwise "step.wav" in "sounds/tavik.xml" becomes
  // "sounds/step.wav".
  const std::string path = (text.front() == '/') ? text : Folder() + text;
  SoundFile file;
  // Opening without mono keeps a stereo file at two output channels, so the held-size check uses
  // the larger layout.
  if (!file.Open(path, false)) {
    Fault(element, "the sound file " + path + " cannot be read (" + file.GetError() + "); it is skipped");
    return;
  }
  // Streamed events skip the size check because their data is read a chunk at a time.
  if (!event.stream && !file.FitsHeld()) {
    Fault(element, "the sound file " + path + " claims " + std::to_string(file.GetFrames()) +
                       " frames, more than a sound held in memory may have; it is skipped (stream it)");
    return;
  }
  // Only the path is stored; the SoundFile closes its file when it goes out of scope.
  event.files.push_back(path);
}

void ProjectReader::ReadParameter(const vlm::xml::Element& element, EventDescription& event) {
  for (const auto& attribute : element.GetAttributes())
    if (std::none_of(sParameterAttributes.begin(), sParameterAttributes.end(),
                     [&](const char* known) { return attribute.name == known; }))
      Fault(element, "unknown attribute \"" + attribute.name + "\" ignored");
  ParameterDescription parameter;
  parameter.name = element.GetAttribute("name");
  if (parameter.name.empty()) {
    Fault(element, "a parameter without a name is skipped");
    return;
  }
  for (const ParameterDescription& existing : event.parameters)
    if (existing.name == parameter.name) {
      Fault(element, "a second parameter \"" + parameter.name + "\" is skipped");
      return;
    }
  ReadFloat(element, "min", parameter.min, kParameterValue);
  ReadFloat(element, "max", parameter.max, kParameterValue);
  // Same rule as for the distances: min 3 with max 1 gives the range [3, 3].
  if (parameter.max < parameter.min) {
    Fault(element, "parameter \"" + parameter.name + "\" has max below min; the range is [min, min]");
    parameter.max = parameter.min;
  }
  std::string bad;
  ReadChoice<ParameterEffect>(element, "effect",
                              {{"none", ParameterEffect::None}, {"volume", ParameterEffect::Volume}, {"pitch", ParameterEffect::Pitch}},
                              parameter.effect, bad);
  if (!bad.empty()) Fault(element, "attribute \"effect\" has the bad value \"" + bad + "\"; the parameter has no effect");
  // Volume maps onto 0..1 and pitch onto half to double speed unless told otherwise.
  parameter.from = parameter.effect == ParameterEffect::Pitch ? 0.5f : 0.0f;
  parameter.to = parameter.effect == ParameterEffect::Pitch ? 2.0f : 1.0f;
  // An explicit from or to overrides the effect's default, so these reads must come after the
  // defaults are set.
  ReadFloat(element, "from", parameter.from, kEffectFactor);
  ReadFloat(element, "to", parameter.to, kEffectFactor);
  event.parameters.push_back(parameter);
}

}  // namespace snd
