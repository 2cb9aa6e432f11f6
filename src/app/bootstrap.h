#pragma once

#include "common/backgroundwork.h"
#include "common/result.h"

#include <QStringList>

namespace zelu::app {

// What the start-up did, step by step, and what went wrong on the way. A failed step falls back
// and is logged; the program still opens its window.
struct StartupReport {
    QStringList steps;
    QStringList problems;
};

// The logging interface registered in the service locator. Its one implementation produces no
// output and nothing fetches it: the program logs through the categories of common/log.h.
class Log
{
public:
    virtual ~Log() = default;
    virtual void info(const QString &) {}
    virtual void error(const QString &) {}
};
class LogImpl : public Log
{
};

// Start-up in its two steps. Both run once per process, in this order, each to its end.
void initializeEnvironmentConfig(StartupReport &report, BackgroundTimers &timers,
                                 const BackgroundTimers::Intervals &intervals = {});
void initializeApp(StartupReport &report);
// Fills the service locator; runs once.
void setUpServiceLocator();

} // namespace zelu::app
