#pragma once
#include <string>

#include "Core/CrashContext.h"
#include "Core/CrashNotice.h"
#include "mrl/FileInfo.h"

namespace tvk {

// The per-user folders, fixed during static initialisation in this order:
// the local application-data folder followed by "/Tavik/", and its
// "crashdumps/" and "checkpoints/" subfolders. Each ends with "/".
extern const mrl::FileInfo UserFolder;
extern const mrl::FileInfo CrashDumpFolder;
extern const mrl::FileInfo CheckpointFolder;

// The seconds the crash handler may take before the process is ended
// regardless: writing the dump and handing it over must not hang.
constexpr unsigned CrashWatchdogSeconds = 10;

// Catches the fatal signals (segmentation fault, bus error, illegal
// instruction, floating-point error, abort) of every thread, and turns an
// uncaught C++ exception into an abort. The installing thread gets an
// alternate signal stack of 512 KB, so that its stack overflow is caught
// too; the game's other threads make a smaller one (mrl::SignalStack).
// Starts the crash helper (see CrashHelper), so call it while the process
// has one thread, and then the dump thread (see CrashDumpThread).
// A caught fault has the dump thread write a minidump into the crash-dump
// folder and hand it to the helper, while the faulting thread waits with a
// few kilobytes of its stack used; the helper asks whether to send the dump,
// sends it and logs once the game has ended. The fault itself takes its
// ordinary course at once and ends the whole process. Install after any
// other library that handles these signals (a sanitizer, a window layer).
// Calling it again installs the handlers again.
void InstallCrashHandler();

// The game's guarded run: seeds the random generator from the clock,
// installs the crash handler and calls run. Returns what run returns.
int RunGuarded(int (*run)());

// Writes "dump_<seconds since 1970>.dmp" into the crash-dump folder for the
// crash and fills the notice for the helper. A dump never replaces another
// file: when the name is taken (an earlier crash of the same second, of
// this game or another), the next free one of "dump_<seconds>-2.dmp",
// "-3", ... is used. The folder is entered through mrl::FolderWalk, so no
// link below the per-user folder is followed. Safe inside a signal handler.
// False when the dump cannot be written; the notice then holds the crash
// with an empty dump path.
bool WriteCrashDump(const CrashContext& crash, CrashNotice& notice);

// The helper's part after a crash: asks whether to send the dump (when
// there is one), sends it if asked, and logs the crash at level 8 from the
// file "MiniDumper".
void AnswerCrash(const CrashNotice& notice);

// Starts the crash reporter on the dump and waits for it. The reporter reads
// the mail password itself; the game reads the other mail settings from the
// per-user file "reporter.cfg". True only when the reporter ran and exited
// with 0; false when the program, the dump or the settings are missing.
bool SendCrashReport(const std::string& dumpPath);

// Where dumps are written: CrashDumpFolder unless changed here (tests).
// The folder is created when a dump is written.
void SetCrashDumpFolder(const std::string& folder);

}  // namespace tvk
