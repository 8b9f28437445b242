#pragma once
#include <string>

namespace vlm::platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxIcon { Information, Warning, Error };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

// Asks the person at the desktop and returns the button chosen; closing the
// box counts as Cancel (or No without a Cancel button).
//
// It never waits for anyone when no person can answer: with TVK_NO_DIALOGS=1,
// CI=true, or without a display. Then the title and text are logged and the
// default answer is taken, unless TVK_DIALOG_ANSWER (ok, cancel, yes or no)
// names one of the box's buttons, which is taken instead.
MessageBoxAnswer ShowMessageBox(const std::string& title, const std::string& text,
                                MessageBoxButtons buttons, MessageBoxIcon icon,
                                MessageBoxAnswer defaultAnswer);

// Whether ShowMessageBox would show a box rather than answer by itself.
bool CanShowDialogs();

}  // namespace vlm::platform
