#pragma once
#include <string>

#include "vlm/Core/Platform/MessageBox.h"

namespace tvk {

// The message boxes the crash handler shows, through the platform's message
// box. No box waits for anyone when no person can answer (TVK_NO_DIALOGS=1,
// CI, no display): the platform then logs the box and answers by itself,
// with TVK_DIALOG_ANSWER when set, else Cancel for the question, so that an
// unattended crash sends nothing. Tests may replace how boxes are shown.
class CrashDialog {
 public:
  using Buttons = vlm::platform::MessageBoxButtons;
  using Icon = vlm::platform::MessageBoxIcon;
  using Answer = vlm::platform::MessageBoxAnswer;
  using ShowFunction = Answer (*)(const std::string& title, const std::string& text, Buttons buttons, Icon icon,
                                  Answer defaultAnswer);

  // Shows the box. OK is the default button for a person; Cancel is the
  // answer when no one is there.
  static Answer Show(const std::string& title, const std::string& text, Buttons buttons, Icon icon);

  // Replaces how boxes are shown; null restores the platform's box.
  static void SetShowFunction(ShowFunction function);
};

}  // namespace tvk
