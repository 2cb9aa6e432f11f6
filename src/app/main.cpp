#include "demosale.h"
#include "program.h"

#include "common/loopwatch.h"

#include <QApplication>
#include <QDebug>

#include <exception>

namespace
{

// The program's last guard: every reader of outside input refuses with a reason and never
// throws, but should an exception still reach an event handler, it is logged and the event is
// dropped, since letting it go on would end the program and stop the shop.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            qCritical().noquote() << "an exception reached the event loop and was dropped:" << e.what();
        } catch (...) {
            qCritical().noquote() << "an unknown exception reached the event loop and was dropped";
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // The store's start-up check runs in a child of the terminal: the same program with a flag.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const int code = zelu::app::runStoreChildIfAsked(arguments); code >= 0)
        return code;
    GuardedApplication application(argc, argv);
    zelu::LoopWatch::startIfAsked();
    const auto program = zelu::app::startProgram(application);
    zelu::app::DemoSale demo(*program->window);
    if (zelu::app::DemoSale::requested())
        demo.start();
    return application.exec();
}
