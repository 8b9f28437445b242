#pragma once
#include "ObjectComponents/TypeTag.h"
#include "mrl/Types.h"

namespace tvk::OC {

// Marks the player character (the group "Type_Player"). Around every
// checkpoint save it puts the player half its model's height plus 0.01 over
// the level's floor and makes it visible, so the checkpoint holds it
// standing and seen, and puts both back once the save is over (written or
// not).
class Type_Player final : public TypeTag<Type_Player> {
 public:
  explicit Type_Player(mrl::Object& owner);
  ~Type_Player() override;

  // Joins the group, then hooks the checkpoint system's before- and
  // after-save events.
  void Initialise() override;
  // Unhooks both events, then leaves the group.
  void Shutdown() override;

  void OnBeginSave(const char* level, mrl::Uint32 slot);
  void OnSave(const char* level, mrl::Uint32 slot, bool written);

  // What the before-save step changed, for the after-save step.
  float mSavedHeight = 0.0f;
  bool mSavedVisible = true;

 private:
  // Set by the before-save step, so an after-save without one (the player
  // joined in between) restores nothing.
  bool mSavePending = false;
};

}  // namespace tvk::OC
