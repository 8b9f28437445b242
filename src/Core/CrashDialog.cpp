#include "Core/CrashDialog.h"

#include <cstdlib>
#include <cstring>

#include "mrl/LogManager.h"

namespace tvk {

namespace {

CrashDialog::Answer ShowUnattended(const char*, const char*, CrashDialog::Buttons buttons, CrashDialog::Icon) {
  if (buttons == CrashDialog::Buttons::Ok) return CrashDialog::Answer::Ok;
  return CrashDialog::UnattendedAnswer();
}

// Set by tests; null means the platform's box.
CrashDialog::ShowFunction sShowFunction = nullptr;

// The platform's message box; none is available here yet.
CrashDialog::ShowFunction PlatformShowFunction() { return nullptr; }

bool DialogsSwitchedOff() {
  const char* value = getenv("TVK_NO_DIALOGS");
  return value && strcmp(value, "1") == 0;
}

}  // namespace

CrashDialog::Answer CrashDialog::Show(const char* title, const char* text, Buttons buttons, Icon icon) {
  ShowFunction show = sShowFunction;
  if (!show) show = DialogsSwitchedOff() ? nullptr : PlatformShowFunction();
  if (!show) show = ShowUnattended;
  const Answer answer = show(title, text, buttons, icon);
  MRL_LOG(mrl::LOG_INFO) << "Message box \"" << title << "\": \"" << text << "\" answered "
                         << (answer == Answer::Ok ? "OK" : "Cancel") << ".";
  return answer;
}

void CrashDialog::SetShowFunction(ShowFunction function) { sShowFunction = function; }

CrashDialog::Answer CrashDialog::UnattendedAnswer() {
  const char* value = getenv("TVK_DIALOG_ANSWER");
  return value && strcmp(value, "ok") == 0 ? Answer::Ok : Answer::Cancel;
}

}  // namespace tvk
