/*
 * Shows a modal message box with one of four fixed button sets through SDL or, where no dialog can
 * appear, logs the message and returns a scripted or default answer without asking anyone.
 * ChoicesOf is the single table of buttons for each set. Offers, the fallback default and the
 * mapping from SDL's returned button id back to an answer all read it, so the order of its entries
 * decides both the display order and which answer a bad default falls back to.
 */
#include "vlm/Core/Platform/MessageBox.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mrl/LogManager.h"

namespace vlm::platform {
namespace {

// Requires an exact match; an unset variable never matches.
bool EnvironmentIs(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set && std::strcmp(set, value) == 0;
}

// A variable that is set but empty counts as unset.
bool EnvironmentSet(const char* name) {
  const char* set = std::getenv(name);
  return set && *set;
}

struct Choice {
  MessageBoxAnswer answer;
  const char* label;
};

// The first entry of each list is the fallback default in ShowMessageBox. The position in the list
// is also the button id that SDL hands back. A value outside the enum falls back to a single OK.
std::vector<Choice> ChoicesOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return {{MessageBoxAnswer::Ok, "OK"}};
    case MessageBoxButtons::OkCancel: return {{MessageBoxAnswer::Ok, "OK"}, {MessageBoxAnswer::Cancel, "Cancel"}};
    case MessageBoxButtons::YesNo: return {{MessageBoxAnswer::Yes, "Yes"}, {MessageBoxAnswer::No, "No"}};
    case MessageBoxButtons::YesNoCancel:
      return {{MessageBoxAnswer::Yes, "Yes"}, {MessageBoxAnswer::No, "No"}, {MessageBoxAnswer::Cancel, "Cancel"}};
  }
  return {{MessageBoxAnswer::Ok, "OK"}};
}

// Rebuilds the list on each call; lists hold at most three entries, so the scan is short.
bool Offers(MessageBoxButtons buttons, MessageBoxAnswer answer) {
  for (const Choice& choice : ChoicesOf(buttons))
    if (choice.answer == answer) return true;
  return false;
}

// The answer a test asked for in TVK_DIALOG_ANSWER, when the box offers it.
MessageBoxAnswer ScriptedAnswer(MessageBoxButtons buttons, MessageBoxAnswer defaultAnswer) {
  // Names are matched exactly, lowercase only. A name the box does not offer, such as "cancel" on
  // a YesNo box, or an unknown name, gives the default.
  const char* wanted = std::getenv("TVK_DIALOG_ANSWER");
  if (!wanted) return defaultAnswer;
  const std::pair<const char*, MessageBoxAnswer> names[] = {{"ok", MessageBoxAnswer::Ok},
                                                            {"cancel", MessageBoxAnswer::Cancel},
                                                            {"yes", MessageBoxAnswer::Yes},
                                                            {"no", MessageBoxAnswer::No}};
  for (const auto& [name, answer] : names)
    if (std::strcmp(wanted, name) == 0 && Offers(buttons, answer)) return answer;
  return defaultAnswer;
}

// Used only to log the answer that was given without a dialog.
const char* NameOf(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::Ok: return "OK";
    case MessageBoxAnswer::Cancel: return "Cancel";
    case MessageBoxAnswer::Yes: return "Yes";
    case MessageBoxAnswer::No: return "No";
  }
  return "?";
}

// Reached only for a value outside the enum.
Uint32 FlagsOf(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Information: return SDL_MESSAGEBOX_INFORMATION;
    case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
  }
  return SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

// The opt-outs win even when a display is set: TVK_NO_DIALOGS=1 or CI=true always give false.
// Otherwise an X11 or Wayland display variable must be set and non-empty.
bool CanShowDialogs() {
  if (EnvironmentIs("TVK_NO_DIALOGS", "1") || EnvironmentIs("CI", "true")) return false;
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

MessageBoxAnswer ShowMessageBox(const std::string& title, const std::string& text, MessageBoxButtons buttons,
                                MessageBoxIcon icon, MessageBoxAnswer defaultAnswer) {
  // A default the box does not offer becomes its first choice: Cancel on a YesNo box becomes Yes.
  if (!Offers(buttons, defaultAnswer)) defaultAnswer = ChoicesOf(buttons).front().answer;
  // Headless path: no SDL call is made, and the message still reaches the log.
  if (!CanShowDialogs()) {
    const MessageBoxAnswer answer = ScriptedAnswer(buttons, defaultAnswer);
    MRL_LOG(mrl::LOG_INFO) << "Message box \"" << title << "\": " << text << " (answered " << NameOf(answer) << ")";
    return answer;
  }

  const std::vector<Choice> choices = ChoicesOf(buttons);
  std::vector<SDL_MessageBoxButtonData> buttonData;
  // Each button's id is its index in choices, so the index SDL returns maps straight back at the
  // last line.
  for (size_t index = 0; index < choices.size(); ++index) {
    Uint32 flags = 0;
    if (choices[index].answer == defaultAnswer) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape gets a default only when Cancel is offered; on Ok or YesNo boxes it has none.
    if (choices[index].answer == MessageBoxAnswer::Cancel) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttonData.push_back({flags, static_cast<int>(index), choices[index].label});
  }
  const SDL_MessageBoxData data{FlagsOf(icon), nullptr, title.c_str(), text.c_str(),
                                static_cast<int>(buttonData.size()), buttonData.data(), nullptr};
  int chosen = -1;
  // When the box cannot be shown, the default is returned without asking, and the text is logged
  // so the message is not lost.
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    MRL_LOG(mrl::LOG_WARNING) << "Message box \"" << title << "\" could not be shown (" << SDL_GetError()
                              << "): " << text;
    return defaultAnswer;
  }
  // Cancel is preferred, then No, then Ok: closing a YesNo box gives No, and closing an Ok box
  // gives Ok.
  if (chosen < 0) {  // closed without a button
    return Offers(buttons, MessageBoxAnswer::Cancel) ? MessageBoxAnswer::Cancel
           : Offers(buttons, MessageBoxAnswer::No)   ? MessageBoxAnswer::No
                                                     : MessageBoxAnswer::Ok;
  }
  return choices[static_cast<size_t>(chosen)].answer;
}

}  // namespace vlm::platform
