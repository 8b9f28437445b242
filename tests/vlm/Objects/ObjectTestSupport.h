#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mrl/Colour.h"
#include "mrl/LogManager.h"
#include "mrl/Vector3.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"
#include "vlm/util/XMLObjectComponent.h"

namespace objtest {

// Two small components with the usual typed members and file form.
class Lamp : public vlm::XMLObjectComponent {
 public:
  explicit Lamp(mrl::Object& owner) : XMLObjectComponent(owner) {}
  void Initialise() override {}
  void Shutdown() override {}
  void Serialise(const mrl::FileInfo& file) const override { SaveComponentFile(file); }
  void Deserialise(const mrl::FileInfo& file) override { LoadComponentFile(file); }
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  float mRange = 1.0f;
  mrl::Colour mTint{1.0f, 1.0f, 1.0f, 1.0f};
  std::string mLabel = "default";
};

class Mover : public vlm::XMLObjectComponent {
 public:
  explicit Mover(mrl::Object& owner) : XMLObjectComponent(owner) {}
  void Initialise() override {}
  void Shutdown() override {}
  void Serialise(const mrl::FileInfo& file) const override { SaveComponentFile(file); }
  void Deserialise(const mrl::FileInfo& file) override { LoadComponentFile(file); }
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  float mSpeed = 0.0f;
  mrl::Vector3<float> mOffset{0.0f, 0.0f, 0.0f};
};

// The element in one line: tags, attributes in order, texts; no layout.
std::string Compact(const vlm::xml::Element& element);

// Each test starts with the fixture templates registered as resources, no
// objects, and the log in memory.
class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new, uninitialised object of the registered type "XMLObject".
  vlm::XMLObject* Create(const std::string& name, const std::string& resource = "");
  // Parses the text and reads its root element onto the object.
  void Read(vlm::XMLObject& object, const std::string& text);
  // The object written into a fresh "Object" element, compacted.
  std::string Write(const vlm::XMLObject& object, unsigned int depth = 0);
  bool LoggedError(const std::string& text) const { return mLog->Contains(text, mrl::LOG_ERROR); }

  static Lamp* LampOf(vlm::XMLObject& object) { return object.GetComponents().Get<Lamp>(); }
  static Mover* MoverOf(vlm::XMLObject& object) { return object.GetComponents().Get<Mover>(); }

  mrl::MemoryLogger* mLog = nullptr;
  std::filesystem::path mTempFolder;
};

}  // namespace objtest
