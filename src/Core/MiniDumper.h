#pragma once
#include <string>

#include "Core/CrashContext.h"
#include "mrl/FileInfo.h"

namespace tvk {

// The per-user folders, fixed during static initialisation in this order:
// the local application-data folder followed by "/Tavik/", and its
// "crashdumps/" and "checkpoints/" subfolders. Each ends with "/".
extern const mrl::FileInfo UserFolder;
extern const mrl::FileInfo CrashDumpFolder;
extern const mrl::FileInfo CheckpointFolder;

// Catches the fatal signals (segmentation fault, bus error, illegal
// instruction, floating-point error, abort) on a stack of their own, so that
// a stack overflow is caught too, and turns an uncaught C++ exception into an
// abort. A caught fault writes a minidump into the crash-dump folder, offers
// to send it, logs, and then takes its ordinary course. Install after any
// other library that handles these signals (a sanitizer, a window layer).
// Calling it again installs the handlers again.
void InstallCrashHandler();

// The game's guarded run: seeds the random generator from the clock,
// installs the crash handler and calls run. Returns 0.
int RunGuarded(void (*run)());

// Writes "dump_<seconds since 1970>.dmp" into the crash-dump folder for the
// crash (replacing a file of that name), asks whether to send it, sends it
// if asked, and logs the crash at level 8 from the file "MiniDumper". Nothing
// is shown or logged when the dump cannot be written. Returns 0.
int WriteCrashDump(const CrashContext& crash);

// Starts the crash reporter on the dump with the settings of the per-user
// file "reporter.cfg" and waits for it. True only when the reporter ran and
// exited with 0; false when the program, the dump or the settings are
// missing.
bool SendCrashReport(const std::string& dumpPath);

// Where dumps are written: CrashDumpFolder unless changed here (tests).
// The folder is created when a dump is written.
void SetCrashDumpFolder(const std::string& folder);

}  // namespace tvk
