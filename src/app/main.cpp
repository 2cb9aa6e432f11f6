#include "demosale.h"
#include "guardedapplication.h"
#include "program.h"

#include "common/loopwatch.h"

int main(int argc, char *argv[])
{
    // The store's start-up check runs in a child of the terminal: the same program with a flag.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const int code = zelu::app::runStoreChildIfAsked(arguments); code >= 0)
        return code;
    zelu::app::GuardedApplication application(argc, argv);
    zelu::LoopWatch::startIfAsked();
    const auto program = zelu::app::startProgram(application);
    if (!program)
        return zelu::app::tellStartRefused(); // another terminal runs there, or no lock can be taken
    zelu::app::DemoSale demo(*program->window);
    if (zelu::app::DemoSale::requested())
        demo.start();
    return application.exec();
}
