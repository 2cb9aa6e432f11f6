#pragma once

#include "bootstrap.h"
#include "rootwindow.h"
#include "secondmonitor.h"

#include "common/backgroundwork.h"

#include <QStringList>

#include <memory>

class QApplication;

namespace zelu::app {

// The running program as main() starts it: the periodic work, what the start-up did, the root
// window showing the splash and the customer display on a second screen. Destroying it closes
// the windows before the timers stop.
struct Program {
    BackgroundTimers timers;
    StartupReport report;
    std::unique_ptr<RootWindow> window;
    std::unique_ptr<SecondMonitor> secondMonitor; // the customer display on a second screen
};

// Everything main() does before it enters the event loop: names, flavour, the two start-up
// steps, the wiring of the subsystems, the theme, the sign-in routes and the root window at the
// splash. Runs once per process; the intervals of the periodic work may be shortened by tests.
// First of all it takes the lock of the data folder for the life of the process: while another
// terminal holds it, or when it cannot be taken at all, nothing else is done, nothing in the data
// folder is written, and the result is null (then tellStartRefused()).
std::unique_ptr<Program> startProgram(QApplication &application,
                                      const BackgroundTimers::Intervals &intervals = {});

// The exit codes of a start that did not run: another terminal runs on the data folder, or the
// folder's lock cannot be taken at all (another account's lock file, a folder this account
// cannot write, a filesystem that cannot lock).
inline constexpr int kAlreadyRunningExitCode = 3;
inline constexpr int kLockUnusableExitCode = 4;

// Tells the cashier, in the language of the settings, why startProgram() did not start the
// terminal: it already runs on this data folder, or the folder's lock cannot be taken (which file,
// why, and what to do). The box closes by itself (after ZELUPOS_NOTICE_CLOSE_MS, 10 s by
// default); the settings are read, never written. The exit code of such a start.
int tellStartRefused();

// The work of a child the terminal starts to check or salvage its store (storeopen.h), when
// `arguments` (the program's, without its name) ask for one: its exit code; otherwise -1. Runs
// before anything else of the program, with the store's hooks set as in the terminal.
int runStoreChildIfAsked(const QStringList &arguments);

} // namespace zelu::app
