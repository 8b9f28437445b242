#pragma once

namespace tvk {

// The message boxes the crash handler shows. They go through a replaceable
// function so that the handler works before any window exists and so that
// no box ever waits for a person in tests.
//
// Without a platform message box, and whenever the environment variable
// TVK_NO_DIALOGS is "1", no box is shown: the answer comes from
// TVK_DIALOG_ANSWER ("ok" or "cancel"; anything else, or nothing, is
// "cancel", so that an unattended crash sends nothing).
class CrashDialog {
 public:
  enum class Buttons { Ok, OkCancel };
  enum class Icon { Error, Information };
  enum class Answer { Ok, Cancel };

  using ShowFunction = Answer (*)(const char* title, const char* text, Buttons buttons, Icon icon);

  // Logs the box (title, text and answer) and shows it.
  static Answer Show(const char* title, const char* text, Buttons buttons, Icon icon);

  // Replaces how boxes are shown, whatever TVK_NO_DIALOGS says; null
  // restores the default.
  static void SetShowFunction(ShowFunction function);

  // The answer a box gets when none is shown.
  static Answer UnattendedAnswer();
};

}  // namespace tvk
