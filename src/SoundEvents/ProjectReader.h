#pragma once
#include <memory>
#include <string>

#include "SoundEvents/EventProject.h"
#include "SoundEvents/Result.h"
#include "vlm/Xml/Element.h"

namespace snd {

class EventSystem;

// Reads an event project file (format in README.md). Every fault is logged
// with the file and line and skipped; what is sound is kept.
class ProjectReader {
 public:
  // The values a number of the project may take, both ends included.
  struct Range {
    float lowest;
    float highest;
  };

  ProjectReader(EventSystem& system, std::string path);

  // EventNotFound when the file cannot be opened, EventFailed when it is not
  // an event project at all.
  Result Read(std::unique_ptr<EventProject>& project);

 private:
  void ReadGroup(const vlm::xml::Element& element, EventGroup& group, const std::string& path);
  void ReadEvent(const vlm::xml::Element& element, EventGroup& group, const std::string& path);
  void ReadEventAttributes(const vlm::xml::Element& element, EventDescription& event);
  void ReadFile(const vlm::xml::Element& element, EventDescription& event);
  void ReadParameter(const vlm::xml::Element& element, EventDescription& event);
  void CheckSustain(const vlm::xml::Element& element, EventDescription& event);
  // Reads the attribute when it is there and inside the range (ends
  // included); a bad value is logged and the default kept.
  bool ReadFloat(const vlm::xml::Element& element, const char* name, float& value, Range range);
  void Fault(const vlm::xml::Node& node, const std::string& text);
  std::string Folder() const;

  EventSystem& mSystem;
  std::string mPath;
};

}  // namespace snd
