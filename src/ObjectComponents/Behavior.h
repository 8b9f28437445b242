#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <string>
#include <unordered_map>
#include <vector>

#include "ObjectComponents/Updatable.h"
#include "vlm/Xml/Element.h"
#include "mrl/Types.h"

namespace tvk {
class BTTask;
}

namespace tvk::OC {

// Gives its object behaviour trees: a decision tree ticked every frame, the
// named behaviours (each run by the component's own copy of a library tree),
// the active one, and 32 behaviour-state bits that scripts set directly or
// by timed stimulation; the bits also gate tagged tasks.
//
// A tree is ticked inside an event walk: a script leaf that destroys the
// object shuts the component down mid-tick, and the trees are then freed
// only when the tick has returned.
class Behavior final : public WithComponentFile<Updatable> {
 public:
  static constexpr int kStateBits = 32;

  explicit Behavior(mrl::Object& owner);
  ~Behavior() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Gives every tree its owner.
  void Initialise() override;
  // Destroys every tree.
  void Shutdown() override;
  // Nothing is written: the trees come from the library.
  void Serialise(vlm::xml::Node* node) const override;
  // "BehaviorDAG" (the decision tree) and "BehaviorTree" elements.
  void Deserialise(const vlm::xml::Node* node) override;

  void Update(const mrl::GameTime& gameTime) override;

  // Bit numbers are 0 to 31; callers check them (IsValidBit).
  bool GetBitVal(int bit) const { return (mState >> bit) & 1u; }
  void SetStateBit(int bit, bool value);
  mrl::Uint32 GetState() const { return mState; }
  // Sets the bit once the stimulus has lasted `threshold` seconds; clears it
  // once no stimulus came for `duration` seconds. The bit's value.
  bool Stimulate(int bit, float threshold, float duration);
  bool SetBehavior(const std::string& name);
  void TerminateIfActive(const std::string& name);
  void TerminateBehavior();

  const std::string& GetActiveName() const { return mActiveName; }
  BTTask* GetActiveTree() const { return mActive; }
  BTTask* GetDecisionTree() const { return mDag; }
  BTTask* FindTree(const std::string& treeName) const;

  static bool IsValidBit(int bit) { return bit >= 0 && bit < kStateBits; }

 private:
  struct Timer {
    float timeLeft;
    float accumulated;
  };

  void ReadDecisionTree(const vlm::xml::Element& parent);
  void ReadBehaviorTrees(const vlm::xml::Element& parent);
  void RunTimers(float dt);
  // Frees the trees now, or after the running tick when one is running.
  void ReleaseTrees();

  BTTask* mDag = nullptr;
  BTTask* mActive = nullptr;
  std::string mActiveName;
  std::unordered_map<mrl::Uint32, Timer> mTimers;
  std::unordered_map<std::string, BTTask*> mTrees;
  std::unordered_map<std::string, std::string> mBehaviors;
  mrl::Uint32 mState = 0;
  bool mTicking = false;
  bool mWarnedNoDag = false;
  std::vector<BTTask*> mRetired;  // trees shut down during a tick
};

}  // namespace tvk::OC
