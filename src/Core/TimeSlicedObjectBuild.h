#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "mrl/Hash.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"

namespace mrl {
class Object;
}

namespace tvk {

// Creates the objects of a level or checkpoint file's "Object" elements over
// several frames: each step creates objects, or, once every element is
// used, initialises them in creation order, until its time budget is spent;
// the step after the last initialisation reports the build finished.
// Every object made joins the level-object group.
//
// Objects are held by name: one destroyed during the build is skipped.
class TimeSlicedObjectBuild {
 public:
  // Seconds on a steady clock; tests drive their own.
  using Clock = std::function<double()>;
  // Called with each object just read from its element, before any is
  // initialised.
  using CreatedHook = std::function<void(mrl::Object&)>;
  static constexpr double sStepBudgetSeconds = 1.0;

  TimeSlicedObjectBuild();

  // Takes the document and the first "Object" element to create (null for
  // none). The source names the file in log lines.
  void Start(vlm::xml::Document document, vlm::xml::Element firstObject, std::string source);
  // Destroys the objects created so far and drops the elements left.
  void Abandon();
  // One step. True when the build is complete (nothing was done).
  bool Step();

  void SetClock(Clock clock) { mClock = std::move(clock); }
  void SetCreatedHook(CreatedHook hook) { mCreatedHook = std::move(hook); }
  bool HasElementsLeft() const { return static_cast<bool>(mNextElement); }
  size_t GetCreatedCount() const { return mCreated.size(); }
  size_t GetInitialisedCount() const { return mNextToInitialise; }

  static double SteadySeconds();

 private:
  void CreateFromElement(const vlm::xml::Element& element);
  void Clear();

  Clock mClock;
  CreatedHook mCreatedHook;
  vlm::xml::Document mDocument;
  vlm::xml::Element mNextElement;
  std::string mSource;
  std::vector<mrl::Hash> mCreated;
  size_t mNextToInitialise = 0;
};

}  // namespace tvk
