/*
 * Gives an object behaviour trees taken from the BTLibrary service: one decision tree, plus named
 * behaviours that map onto per-component tree copies keyed by tree name. Deserialise fills these
 * maps, Initialise gives each tree its owner, and Update counts down stimulus timers, ticks the
 * decision tree and then the active tree. Script bindings check bit numbers before passing them to
 * the state-bit methods. Trees released while a tick runs go to mRetired and are deleted once
 * mTicking clears at the end of Update.
 */
#include "ObjectComponents/Behavior.h"

#include <stdexcept>

#include "AI/BTLibrary.h"
#include "AI/BTScriptLeaf.h"
#include "AI/BTTask.h"
#include "ObjectComponents/ComponentPattern.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

using BehaviorClass = bind::Class<Behavior, mrl::ObjectComponent>;

// Every method that takes a bit number refuses one outside 0 to 31 with a
// script error (the binding layer turns the thrown error into one).
int CheckedBit(int bit) {
  // GetBitVal and SetStateBit shift by the bit number without checking it, so every bound entry
  // point checks it here. For example, 32 throws "bit 32 is out of range 0 to 31".
  if (!Behavior::IsValidBit(bit)) throw std::out_of_range("bit " + std::to_string(bit) + " is out of range 0 to 31");
  return bit;
}

void BindBehaviorMembers(BehaviorClass& scriptClass) {
  // "GetStateVal" returns the bits as a signed value, so a set bit 31 reads as negative. The
  // boolean "Stimulate" form sets the bit directly, with no timer.
  scriptClass.Func("GetBitVal", [](const Behavior& behavior, int bit) { return behavior.GetBitVal(CheckedBit(bit)); })
      .Func("SetStateBit",
            [](Behavior& behavior, int bit, bool value) { behavior.SetStateBit(CheckedBit(bit), value); })
      .Func("GetStateVal", [](const Behavior& behavior) { return static_cast<mrl::Int32>(behavior.GetState()); })
      .Func("SetBehavior", [](Behavior& behavior, const std::string& name) { return behavior.SetBehavior(name); })
      .Func("Stimulate", [](Behavior& behavior, int bit, float threshold,
                            float duration) { return behavior.Stimulate(CheckedBit(bit), threshold, duration); })
      .Func("Stimulate", [](Behavior& behavior, int bit, bool value) { behavior.SetStateBit(CheckedBit(bit), value); })
      .Func("TerminateIfActive", [](Behavior& behavior, const std::string& name) { behavior.TerminateIfActive(name); })
      .Func("TerminateBehavior", [](Behavior& behavior) { behavior.TerminateBehavior(); });
}

const ComponentRegistrar<Behavior> sRegistrar;
const ComponentAccessorBinding<Behavior> sAccessors;
const ScriptClassBinding<Behavior> sScriptClass(&BindBehaviorMembers);

// The message names the file being read, or "XML" when there is none, and the element's row.
void ReportSkippedTree(const vlm::xml::Element& element, const char* reason) {
  MRL_LOG(mrl::LOG_ERROR) << (vlm::XMLTools::ReadSource::Current().empty() ? std::string("XML")
                                                                           : vlm::XMLTools::ReadSource::Current())
                          << ":" << element.GetRow() << ": " << element.Value() << " skipped: " << reason << ".";
}

}  // namespace

Behavior::Behavior(mrl::Object& owner) : WithComponentFile<Updatable>(owner, true) {}

Behavior::~Behavior() {
  // Clearing the flag makes ReleaseTrees delete the trees now instead of deferring them.
  mTicking = false;
  ReleaseTrees();
  for (BTTask* tree : mRetired) DeleteTree(tree);
}

void Behavior::Serialise(vlm::xml::Node*) const {}

// The decision tree is read before the behaviour trees; a null node or a non-element reads
// nothing.
void Behavior::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element parent = node ? node->ToElement() : vlm::xml::Element();
  if (!parent) return;
  ReadDecisionTree(parent);
  ReadBehaviorTrees(parent);
}

void Behavior::ReadDecisionTree(const vlm::xml::Element& parent) {
  const vlm::xml::Element element = parent.FirstChildElement("BehaviorDAG");
  // A decision tree that is already set is kept, so only the first "BehaviorDAG" ever counts.
  if (mDag || !element) return;
  if (!element.HasText()) return ReportSkippedTree(element, "it names no tree");
  BTLibrary* library = mrl::Services::Get<BTLibrary>();
  mDag = library ? library->GetTree(element.GetText()) : nullptr;
  if (!mDag) ReportSkippedTree(element, "the behaviour-tree library gave no such tree");
}

// Two behaviour names may share one tree name: they then share one copy.
void Behavior::ReadBehaviorTrees(const vlm::xml::Element& parent) {
  BTLibrary* library = mrl::Services::Get<BTLibrary>();
  for (vlm::xml::Element element = parent.FirstChildElement("BehaviorTree"); element;
       element = element.NextSiblingElement("BehaviorTree")) {
    const std::vector<vlm::xml::Element::Attribute> attributes = element.GetAttributes();
    if (attributes.empty()) {
      ReportSkippedTree(element, "it names no behaviour (an attribute holds the name)");
      continue;
    }
    // The name comes from the first attribute, whatever its key; a repeated behaviour name keeps
    // its first tree.
    const std::string& behaviorName = attributes.front().value;
    if (mBehaviors.contains(behaviorName)) continue;
    if (!element.HasText()) {
      ReportSkippedTree(element, "it names no tree");
      continue;
    }
    const std::string treeName = element.GetText();
    if (!mTrees.contains(treeName)) {
      BTTask* copy = library ? library->GetTree(treeName) : nullptr;
      if (!copy) {
        ReportSkippedTree(element, "the behaviour-tree library gave no such tree");
        continue;
      }
      mTrees.emplace(treeName, copy);
    }
    mBehaviors.emplace(behaviorName, treeName);
  }
}

void Behavior::Initialise() {
  // The missing-tree warning is logged at most once per component.
  if (!mDag && !mWarnedNoDag) {
    mWarnedNoDag = true;
    MRL_LOG(mrl::LOG_ERROR) << "Behavior of " << mObject->GetName().GetText()
                            << " has no decision tree; its active behaviour runs alone.";
  }
  const mrl::ObjectManager::EventWalkScope walk;
  if (mDag) mDag->SetOwner(mObject);
  for (auto& [name, tree] : mTrees) tree->SetOwner(mObject);
}

void Behavior::Shutdown() { ReleaseTrees(); }

// Every pointer is cleared at once, so nothing still refers to a retired tree. During a tick,
// deletion waits for the end of Update.
void Behavior::ReleaseTrees() {
  if (mDag) mRetired.push_back(mDag);
  for (auto& [name, tree] : mTrees) mRetired.push_back(tree);
  mDag = nullptr;
  mActive = nullptr;
  mActiveName.clear();
  mTrees.clear();
  mBehaviors.clear();
  if (mTicking) return;
  for (BTTask* tree : mRetired) DeleteTree(tree);
  mRetired.clear();
}

// For example, duration 0.5 with 0.2-second frames leaves 0.3, then 0.1, then -0.1; the bit clears
// and the timer is erased on the third frame.
void Behavior::RunTimers(float dt) {
  for (auto timer = mTimers.begin(); timer != mTimers.end();) {
    timer->second.timeLeft -= dt;
    if (timer->second.timeLeft > 0.0f) {
      ++timer;
      continue;
    }
    SetStateBit(static_cast<int>(timer->first), false);
    timer = mTimers.erase(timer);
  }
}

// The trees run in an event walk opened here, so the component (freed with
// its object when the outermost walk ends) outlives the tick even when a
// leaf destroys the object; trees retired meanwhile are freed at the end.
void Behavior::Update(const mrl::GameTime&) {
  const mrl::ObjectManager::EventWalkScope walk;
  RunTimers(BTScriptLeaf::FrameSeconds());
  mTicking = true;
  // With no decision tree the status counts as Running, so the active tree runs alone.
  BTStatus status = mDag ? mDag->Run() : Running;
  // A non-empty mRetired means the component was shut down during this tick. Termination and
  // restart are then skipped, because the trees are already released.
  if (status == Failure) {
    if (mRetired.empty()) TerminateBehavior();
  } else if (mActive && mRetired.empty()) {
    BTTask* active = mActive;
    // A finished tree is reset so it starts over next frame, but only if a leaf did not switch
    // behaviours meanwhile; SetBehavior resets the old tree itself.
    if (active->Run() != Running && mActive == active && mRetired.empty()) ResetTree(active);
  }
  mTicking = false;
  if (!mRetired.empty()) {
    for (BTTask* tree : mRetired) DeleteTree(tree);
    mRetired.clear();
  }
}

void Behavior::SetStateBit(int bit, bool value) {
  if (value)
    mState |= 1u << bit;
  else
    mState &= ~(1u << bit);
}

// Each call resets the countdown to `duration`, so the bit stays set while stimulation continues.
// For example, threshold 0.5 with 0.25-second frames accumulates 0.25, then 0.5, setting the bit
// on the second call. A bit already set creates its timer without accumulating.
bool Behavior::Stimulate(int bit, float threshold, float duration) {
  const float dt = BTScriptLeaf::FrameSeconds();
  const auto key = static_cast<mrl::Uint32>(bit);
  auto timer = mTimers.find(key);
  if (timer == mTimers.end()) {
    Timer added{duration, 0.0f};
    if (!GetBitVal(bit)) {
      added.accumulated = dt;
      if (added.accumulated >= threshold) SetStateBit(bit, true);
    }
    mTimers.emplace(key, added);
    return GetBitVal(bit);
  }
  timer->second.timeLeft = duration;
  if (GetBitVal(bit)) return true;
  timer->second.accumulated += dt;
  if (timer->second.accumulated >= threshold) SetStateBit(bit, true);
  return GetBitVal(bit);
}

BTTask* Behavior::FindTree(const std::string& treeName) const {
  const auto found = mTrees.find(treeName);
  return found == mTrees.end() ? nullptr : found->second;
}

// Asking for the active name does nothing, and an unknown name returns false without changing the
// active behaviour. Switching between behaviours that share a tree does not reset it.
bool Behavior::SetBehavior(const std::string& name) {
  if (!mActiveName.empty() && name == mActiveName) return true;
  const auto behavior = mBehaviors.find(name);
  if (behavior == mBehaviors.end()) return false;
  BTTask* tree = FindTree(behavior->second);
  if (mActive && mActive != tree) ResetTree(mActive);
  mActive = tree;
  mActiveName = name;
  return true;
}

void Behavior::TerminateBehavior() {
  if (!mActive) return;
  ResetTree(mActive);
  mActive = nullptr;
  mActiveName.clear();
}

void Behavior::TerminateIfActive(const std::string& name) {
  const auto behavior = mBehaviors.find(name);
  // Trees are compared, so naming any behaviour that shares the active tree terminates it.
  if (behavior != mBehaviors.end() && mActive && FindTree(behavior->second) == mActive) TerminateBehavior();
}

}  // namespace tvk::OC
