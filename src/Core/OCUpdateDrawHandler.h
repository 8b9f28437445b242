#pragma once
#include <set>

#include "mrl/DrawableGameComponent.h"
#include "mrl/IDrawable.h"
#include "mrl/IUpdatable.h"

namespace tvk {

// Updates the object components that need a per-frame update, so that they
// need not be game components of their own: each registers its updatable
// here, and switching this one service off (the pause bit OBJECTS) stops
// every component update at once. A matching set of drawables is drawn the
// same way. The handler does not own what it holds.
//
// It starts with both its enabled and its visible flag clear: nothing runs
// until a level has loaded and the pause system switches it on.
class OCUpdateDrawHandler : public mrl::DrawableGameComponent {
 public:
  explicit OCUpdateDrawHandler(mrl::Game& game);
  ~OCUpdateDrawHandler() override;

  // Updates every registered updatable that was enabled when the pass
  // began, in ascending pointer order. One registered during the pass waits
  // for the next frame; one erased during the pass is not called.
  void Update(const mrl::GameTime& gameTime) override;
  void Initialise() override;
  // Forgets every registered updatable and drawable.
  void Shutdown() override;
  // The draw pass: the same as Update with the visible drawables.
  void Draw(const mrl::GameTime& gameTime) override;

  // Registration; inserting twice or erasing an absent entry changes
  // nothing. Erasing also drops the entry from a pass under way.
  void InsertUpdatable(mrl::IUpdatable* updatable);
  void EraseUpdatable(mrl::IUpdatable* updatable);
  void InsertDrawable(mrl::IDrawable* drawable);
  void EraseDrawable(mrl::IDrawable* drawable);

  // The registered entries. Code that edits these directly is still safe:
  // an entry is called only while it is registered.
  std::set<mrl::IUpdatable*> mUpdatables;
  std::set<mrl::IDrawable*> mDrawables;

 private:
  // The entries of the pass under way that are still to be called, taken
  // from the front one at a time.
  std::set<mrl::IUpdatable*> mPassUpdatables;
  std::set<mrl::IDrawable*> mPassDrawables;
};

}  // namespace tvk
