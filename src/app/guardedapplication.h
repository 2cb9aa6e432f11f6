#pragma once

#include <QApplication>

namespace zelu::app
{

// The program's application object and its last guard: every reader of outside input refuses
// with a reason and never throws, but should an exception still reach an event handler, it is
// logged and that one event dropped, since letting it go on would end the program and stop the
// shop until someone mends the input by hand.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace zelu::app
