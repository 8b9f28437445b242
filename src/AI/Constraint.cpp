/*
 * Gives every constraint a file form by wrapping its XML element methods with ElementFile; a
 * failed save or load is only logged, and its result is dropped.
 */
#include "AI/Constraint.h"

#include "AI/ElementFile.h"
#include "mrl/FileInfo.h"

namespace tvk {

void Constraint::Serialise(const mrl::FileInfo& file) const {
  ElementFile::Save(file.GetPath(), [this](vlm::xml::Node& document) { Serialise(document); });
}

void Constraint::Deserialise(const mrl::FileInfo& file) {
  ElementFile::Load(file.GetPath(), kElement, [this](const vlm::xml::Element& element) { Deserialise(element); });
}

}  // namespace tvk
