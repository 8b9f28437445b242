#pragma once
#include <array>
#include <optional>
#include <string>

#include "mrl/Hash.h"
#include "vlm/Input/MouseButtons.h"
#include "vlm/Xml/Element.h"

namespace tvk {

class UIElement;

// Turns the mouse events of one element into script: each event runs the
// command set for it (per button for click, double click and release), then
// the function of the event's name ("OnClick", ...) in the handler's script
// file, whose top-level code runs first every time.
//
// The handler keeps the script's id and asks the script manager for it at
// each event, so a script unloaded meanwhile is never run from freed code.
class UIScriptHandler {
 public:
  using Command = std::optional<std::string>;
  static constexpr size_t kButtonSlots = 6;  // indexed by vlm::Mouse::Button
  using ButtonCommands = std::array<Command, kButtonSlots>;

  // Subscribes to the element's five events.
  explicit UIScriptHandler(UIElement& element);
  // Leaves the element's events.
  ~UIScriptHandler();
  UIScriptHandler(const UIScriptHandler&) = delete;
  UIScriptHandler& operator=(const UIScriptHandler&) = delete;

  // The "UIScriptHandler" element's "String" members; an empty text leaves
  // a command as it was.
  void Read(const vlm::xml::Element& node);
  // Appends the twelve "String" members to node.
  void Write(vlm::xml::Element& node) const;

  // Runs the script's top-level code, then its root function of that name
  // with the element (or null), when the function exists.
  void RunScriptFunction(const char* functionName, UIElement* element) const;

  // Empty when there is no script.
  const mrl::Hash& GetScriptId() const { return mScriptId; }
  ButtonCommands mClickCmd;
  ButtonCommands mDblClickCmd;
  ButtonCommands mReleaseCmd;
  Command mOverCmd;
  Command mOutCmd;

 private:
  void HandleClick(vlm::Mouse::Button button);
  void HandleDblClick(vlm::Mouse::Button button);
  void HandleRelease(vlm::Mouse::Button button);
  void HandleOver();
  void HandleOut();
  void Respond(const Command* command, const char* functionName) const;
  static const Command* ForButton(const ButtonCommands& commands, vlm::Mouse::Button button);
  // The command slot of an XML key; null for an unknown key.
  Command* SlotOf(const std::string& key);

  UIElement& mElement;
  mrl::Hash mScriptId;
};

}  // namespace tvk
