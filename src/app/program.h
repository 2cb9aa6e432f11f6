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
// terminal holds it, nothing else is done, nothing in the data folder is written, and the
// result is null (then tellAlreadyRunning()).
std::unique_ptr<Program> startProgram(QApplication &application,
                                      const BackgroundTimers::Intervals &intervals = {});

// Tells the cashier, in the language of the settings, that the terminal already runs on this
// data folder, in a box that closes by itself (after ZELUPOS_NOTICE_CLOSE_MS, 10 s by default);
// reads the settings without writing them. The exit code of such a start.
inline constexpr int kAlreadyRunningExitCode = 3;
int tellAlreadyRunning();

// The work of a child the terminal starts to check or salvage its store (storeopen.h), when
// `arguments` (the program's, without its name) ask for one: its exit code; otherwise -1. Runs
// before anything else of the program, with the store's hooks set as in the terminal.
int runStoreChildIfAsked(const QStringList &arguments);

} // namespace zelu::app
