#pragma once
#include <string>
#include <vector>

// The reporter's command line: mail settings, the attachment and the message.
//   -f <from> -smtp <host> -starttls -auth-login -user <login>
//   -sub <subject> -t <to> +cc +bcc +D -attach <file>,<mime type>,<a|i>
//   -M <message>
// The password is never taken from the command line, which every local user
// can read: it comes from the private settings file.
class ReportOptions {
 public:
  // Reads the arguments (without the program name). False with an error
  // text for an unknown option (-pass among them), a missing value or a
  // missing required one.
  bool Parse(const std::vector<std::string>& arguments, std::string& error);

  std::string mFrom;
  std::string mHost;
  std::string mLogin;
  std::string mSubject;
  std::string mTo;
  std::string mMessage;
  std::string mAttachment;      // the file
  std::string mAttachmentType;  // its MIME type
  std::string mDisposition;     // "a" attachment or "i" inline
  bool mStartTls = false;
  bool mAuthLogin = false;
  std::vector<std::string> mFlags;  // +cc, +bcc, +D: accepted and kept
};
