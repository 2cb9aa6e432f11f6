#include "program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const auto program = zelu::app::startProgram(application);
    return application.exec();
}
