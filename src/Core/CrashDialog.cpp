/*
 * Shows crash message boxes through a replaceable show function, which starts as the platform's
 * message box.
 */
#include "Core/CrashDialog.h"

namespace tvk {

namespace {

CrashDialog::ShowFunction sShowFunction = vlm::platform::ShowMessageBox;

}  // namespace

CrashDialog::Answer CrashDialog::Show(const std::string& title, const std::string& text, Buttons buttons,
                                      Icon icon) {
  // The default answer is OK only when the platform can show dialogs; otherwise it is Cancel.
  const Answer defaultAnswer = vlm::platform::CanShowDialogs() ? Answer::Ok : Answer::Cancel;
  return sShowFunction(title, text, buttons, icon, defaultAnswer);
}

void CrashDialog::SetShowFunction(ShowFunction function) {
  sShowFunction = function ? function : vlm::platform::ShowMessageBox;
}

}  // namespace tvk
