/*
 * Turns the reporter's argument list into ReportOptions fields. Parse treats each argument as a
 * bare flag, a kept "+" flag, or a key from a table of valued options bound to member pointers.
 * For -attach, SplitAttachment divides the value into file, MIME type and disposition. Parsing
 * stops at the first error, and required options are checked only after every argument has been
 * read.
 */
#include "ReportOptions.h"

namespace {

// Splits "<file>,<mime type>,<disposition>" at its last two commas, so a
// file name may hold commas itself.
bool SplitAttachment(const std::string& value, std::string& file, std::string& type, std::string& disposition) {
  // Example: "log,v2.txt,text/plain,a" gives file "log,v2.txt", type "text/plain" and disposition
  // "a". A comma at position 0 would leave the file empty, so it fails early.
  const size_t last = value.rfind(',');
  if (last == std::string::npos || last == 0) return false;
  const size_t middle = value.rfind(',', last - 1);
  if (middle == std::string::npos || middle == 0) return false;
  file = value.substr(0, middle);
  type = value.substr(middle + 1, last - middle - 1);
  disposition = value.substr(last + 1);
  return !file.empty() && !type.empty() && (disposition == "a" || disposition == "i");
}

}  // namespace

bool ReportOptions::Parse(const std::vector<std::string>& arguments, std::string& error) {
  // Each entry ties an option name to the member that takes its value; a null member marks
  // -attach, whose value is split into three members instead.
  struct Valued {
    const char* option;
    std::string ReportOptions::*member;
    bool required;
    bool seen;
  } valued[] = {{"-f", &ReportOptions::mFrom, true, false},     {"-smtp", &ReportOptions::mHost, true, false},
                {"-user", &ReportOptions::mLogin, true, false},   {"-sub", &ReportOptions::mSubject, false, false},
                {"-t", &ReportOptions::mTo, true, false},         {"-M", &ReportOptions::mMessage, false, false},
                {"-attach", nullptr, true, false}};

  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-starttls") {
      mStartTls = true;
      continue;
    }
    if (argument == "-auth-login") {
      mAuthLogin = true;
      continue;
    }
    // These are stored in the order given, repeats included, and take no value.
    if (argument == "+cc" || argument == "+bcc" || argument == "+D") {
      mFlags.push_back(argument);
      continue;
    }
    if (argument == "-pass") {
      error = "the password is not taken from the command line, where every user can read it; it is read from "
              "the settings file";
      return false;
    }
    Valued* option = nullptr;
    // There is no break, but the option names are distinct, so at most one entry matches.
    for (Valued& candidate : valued)
      if (argument == candidate.option) option = &candidate;
    if (!option) {
      error = "unknown option \"" + argument + "\"";
      return false;
    }
    if (i + 1 >= arguments.size()) {
      error = "option " + argument + " needs a value";
      return false;
    }
    // The next argument is always consumed as the value, even when it begins with "-".
    const std::string& value = arguments[++i];
    option->seen = true;
    if (option->member) {
      // A repeated option overwrites the earlier value, so the last one wins.
      this->*(option->member) = value;
    } else if (!SplitAttachment(value, mAttachment, mAttachmentType, mDisposition)) {
      error = "the attachment must read <file>,<mime type>,<a|i>";
      return false;
    }
  }
  // Checking only after the loop lets options come in any order; the first missing one in table
  // order is reported.
  for (const Valued& option : valued) {
    if (option.required && !option.seen) {
      error = std::string("option ") + option.option + " is missing";
      return false;
    }
  }
  return true;
}
