#include "demosale.h"
#include "program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const auto program = zelu::app::startProgram(application);
    zelu::app::DemoSale demo(*program->window);
    if (zelu::app::DemoSale::requested())
        demo.start();
    return application.exec();
}
