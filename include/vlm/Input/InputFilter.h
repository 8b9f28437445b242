#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace vlm {

// The layers the game gives each input manager's filter stack, bottom up.
// Input goes to the topmost active one: a cut scene, the UI or a loading
// screen takes input away from the game by switching its layer on.
enum FilterLayer : int { FILTER_GAME = 0, FILTER_CUTSCENE = 1, FILTER_UI = 2, FILTER_LOADING = 3 };
constexpr std::size_t kFilterLayerCount = 4;

// A stack of input layers over an event block type, index 0 at the bottom.
// Each layer has its own block of events, on which listeners add and remove
// delegates, an active flag, and the active flag as it stood at the end of
// the owning manager's last update, so the manager can tell a layer that was
// switched off in between and send it the releases it would otherwise miss.
//
// Blocks are shared: a copy of a stack refers to the same blocks, and a block
// lives while any stack still holds it.
template <typename EventBlock>
class InputFilter {
 public:
  struct Layer {
    std::shared_ptr<EventBlock> events = std::make_shared<EventBlock>();
    bool active = false;
    bool wasActive = false;
  };

  // Grows with new layers (each with a new, empty block and both flags
  // clear) or drops layers from the top.
  void Resize(std::size_t count) { mLayers.resize(count); }
  std::size_t Size() const { return mLayers.size(); }

  // Switches a layer on or off; an index outside the stack changes nothing.
  void Set(int index, bool active) {
    if (Layer* layer = Find(index)) layer->active = active;
  }
  bool IsActive(int index) const {
    const Layer* layer = Find(index);
    return layer && layer->active;
  }

  // The event block of a layer; null for an index outside the stack.
  EventBlock* GetEvents(int index) const {
    const Layer* layer = Find(index);
    return layer ? layer->events.get() : nullptr;
  }

  // The block of the highest active layer; null when no layer is active.
  EventBlock* GetTopmostActive() const {
    for (auto layer = mLayers.rbegin(); layer != mLayers.rend(); ++layer)
      if (layer->active) return layer->events.get();
    return nullptr;
  }

  // The same, holding the block alive: the manager fires through this, so
  // that a listener may resize the stack while its own block fires.
  std::shared_ptr<EventBlock> ShareTopmostActive() const {
    for (auto layer = mLayers.rbegin(); layer != mLayers.rend(); ++layer)
      if (layer->active) return layer->events;
    return nullptr;
  }

  // Calls visit(block) for every layer, bottom up, that was active at the
  // end of the last update and is not active now. The layers are chosen
  // before the first call, so listeners may change the stack meanwhile.
  template <typename Visit>
  void ForEachSwitchedOff(Visit&& visit) const {
    std::vector<std::shared_ptr<EventBlock>> switchedOff;
    for (const Layer& layer : mLayers)
      if (layer.wasActive && !layer.active) switchedOff.push_back(layer.events);
    for (const std::shared_ptr<EventBlock>& events : switchedOff) visit(*events);
  }

  // The end of the owner's update: every layer remembers its active flag.
  void RememberActive() {
    for (Layer& layer : mLayers) layer.wasActive = layer.active;
  }

  const Layer& GetLayer(std::size_t index) const { return mLayers.at(index); }

 private:
  Layer* Find(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < mLayers.size() ? &mLayers[static_cast<std::size_t>(index)]
                                                                           : nullptr;
  }
  const Layer* Find(int index) const { return const_cast<InputFilter*>(this)->Find(index); }

  std::deque<Layer> mLayers;
};

}  // namespace vlm
