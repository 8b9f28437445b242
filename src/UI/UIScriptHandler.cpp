/*
 * Links one element's click, double-click, release, over and out events to script. Each event runs
 * the stored command text through the script manager and then the event's named function in the
 * handler's script. Button commands sit in six-slot arrays indexed by the button value, but the
 * XML keys reach only slots 1 to 3 (Left, Right, Middle). Read and Write move the commands and the
 * script id to and from the "String" members of a "UIScriptHandler" XML element. The script
 * manager and the VM are looked up at each event, so when a service is missing the response is
 * skipped.
 */
#include "UI/UIScriptHandler.h"

#include <Bind/Bind.h>

#include <memory>

#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "UI/UIElement.h"
#include "mrl/Services.h"

namespace tvk {
namespace {

constexpr const char* kStringTag = "String";
// Written in place of the script id when there is none, and read back as meaning no script.
constexpr const char* kNoScript = "[EMPTY]";

// The XML keys of the per-button commands, by button 1 to 3.
constexpr const char* kButtonNames[] = {"Left", "Right", "Middle"};

}  // namespace

UIScriptHandler::UIScriptHandler(UIElement& element) : mElement(element) {
  // The handler keeps a reference to the element and the destructor touches the element's events
  // again, so the element must still be alive when the handler is destroyed.
  mElement.OnClick.Add<UIScriptHandler, &UIScriptHandler::HandleClick>(this);
  mElement.OnDblClick.Add<UIScriptHandler, &UIScriptHandler::HandleDblClick>(this);
  mElement.OnRelease.Add<UIScriptHandler, &UIScriptHandler::HandleRelease>(this);
  mElement.OnOver.Add<UIScriptHandler, &UIScriptHandler::HandleOver>(this);
  mElement.OnOut.Add<UIScriptHandler, &UIScriptHandler::HandleOut>(this);
}

UIScriptHandler::~UIScriptHandler() {
  mElement.OnOut.Remove<UIScriptHandler, &UIScriptHandler::HandleOut>(this);
  mElement.OnOver.Remove<UIScriptHandler, &UIScriptHandler::HandleOver>(this);
  mElement.OnRelease.Remove<UIScriptHandler, &UIScriptHandler::HandleRelease>(this);
  mElement.OnDblClick.Remove<UIScriptHandler, &UIScriptHandler::HandleDblClick>(this);
  mElement.OnClick.Remove<UIScriptHandler, &UIScriptHandler::HandleClick>(this);
}

const UIScriptHandler::Command* UIScriptHandler::ForButton(const ButtonCommands& commands,
                                                           vlm::Mouse::Button button) {
  // A button value of 6 or more gives null, so Respond then runs only the script function.
  const auto index = static_cast<size_t>(button);
  return index < commands.size() ? &commands[index] : nullptr;
}

void UIScriptHandler::HandleClick(vlm::Mouse::Button button) { Respond(ForButton(mClickCmd, button), "OnClick"); }
void UIScriptHandler::HandleDblClick(vlm::Mouse::Button button) {
  Respond(ForButton(mDblClickCmd, button), "OnDblClick");
}
void UIScriptHandler::HandleRelease(vlm::Mouse::Button button) {
  Respond(ForButton(mReleaseCmd, button), "OnRelease");
}
void UIScriptHandler::HandleOver() { Respond(&mOverCmd, "OnOver"); }
void UIScriptHandler::HandleOut() { Respond(&mOutCmd, "OnOut"); }

// With no script manager nothing runs; otherwise the command and the function are each run or
// skipped on their own.
void UIScriptHandler::Respond(const Command* command, const char* functionName) const {
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  if (!scripts) return;
  if (command && *command) {
    // A copy: the command may replace its own text while it runs.
    const std::string text = **command;
    scripts->RunString(text);
  }
  // The function runs whenever a script is set, even when this button has no command.
  if (!mScriptId.IsEmpty()) RunScriptFunction(functionName, &mElement);
}

void UIScriptHandler::RunScriptFunction(const char* functionName, UIElement* element) const {
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  // Checked again here because RunScriptFunction is public and can be called without Respond.
  if (!scripts || !vm || mScriptId.IsEmpty()) return;
  Script* script = scripts->Get(mScriptId);
  if (!script) return;
  // Held for the whole call: the script may unload itself while it runs.
  const std::shared_ptr<Script> keep = script->Share();
  const bind::StackGuard guard(vm);
  // The top-level code runs before every lookup, so the root function found is the one that code
  // has just defined.
  script->Run();
  const bind::Function function(bind::Table::Root(vm), functionName);
  // A script without a function of that name is passed over silently.
  if (!function.IsNull()) function.Execute(element);
}

UIScriptHandler::Command* UIScriptHandler::SlotOf(const std::string& key) {
  if (key == "OverCmd") return &mOverCmd;
  if (key == "OutCmd") return &mOutCmd;
  for (size_t index = 0; index < std::size(kButtonNames); ++index) {
    const std::string button = kButtonNames[index];
    // For example "MiddleDblClickCmd" matches at index 2 and returns mDblClickCmd[3].
    if (key == button + "ClickCmd") return &mClickCmd[index + 1];
    if (key == button + "DblClickCmd") return &mDblClickCmd[index + 1];
    if (key == button + "ReleaseCmd") return &mReleaseCmd[index + 1];
  }
  return nullptr;
}

void UIScriptHandler::Read(const vlm::xml::Element& node) {
  // A null node leaves every command and the script id as they were.
  if (!node) return;
  for (vlm::xml::Element member = node.FirstChildElement(kStringTag); member;
       member = member.NextSiblingElement(kStringTag)) {
    const std::string key = member.GetAttribute("name");
    const std::string text = member.GetText();
    if (key == "ScriptFile") {
      // The id is cleared first, so "[EMPTY]", an empty text or a failed load all leave the
      // handler with no script.
      mScriptId = mrl::Hash();
      ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
      if (scripts && !text.empty() && text != kNoScript) {
        if (Script* script = scripts->Load(mrl::Hash(text))) mScriptId = script->GetId();
      }
    } else if (Command* slot = SlotOf(key); slot && !text.empty()) {
      *slot = text;
    }
  }
}

void UIScriptHandler::Write(vlm::xml::Element& node) const {
  auto append = [&node](const std::string& key, const std::string& text) {
    vlm::xml::Element member = node.AppendElement(kStringTag);
    member.SetAttribute("name", key);
    member.SetText(text);
  };
  auto textOf = [](const Command& command) { return command ? *command : std::string(); };
  // Writes twelve members in all: ScriptFile, OverCmd, OutCmd, then nine button keys.
  append("ScriptFile", mScriptId.IsEmpty() ? std::string(kNoScript) : mScriptId.GetText());
  append("OverCmd", textOf(mOverCmd));
  append("OutCmd", textOf(mOutCmd));
  for (const auto& [suffix, commands] : {std::pair{"ClickCmd", &mClickCmd}, std::pair{"DblClickCmd", &mDblClickCmd},
                                         std::pair{"ReleaseCmd", &mReleaseCmd}}) {
    for (size_t index = 0; index < std::size(kButtonNames); ++index)
      append(std::string(kButtonNames[index]) + suffix, textOf((*commands)[index + 1]));
  }
}

}  // namespace tvk
