/*
 * Pages are kept in a QStackedWidget, and a list of route names runs alongside it, so routeStack()
 * matches the stack index for index. showPage is the only method that adds a page. clear and pop
 * remove pages and defer their deletion with deleteLater. The first menu page to be painted stops
 * the start timer: showPage watches menu pages until m_menuTimed is set, and eventFilter then logs
 * the elapsed time.
 */
#include "rootwindow.h"

#include "routes.h"

#include "common/log.h"
#include "common/loopwatch.h"
#include "common/serverbloc.h"
#include "payment/screen/payscreenbloc.h"
#include "sale/billactions.h"
#include "sale/searchholders.h"
#include "session/authblocs.h"
#include "ui/common/fullscreen.h"
#include "ui/menu/menuscreen.h"

#include <QEvent>
#include <QLayout>
#include <QStackedWidget>

namespace zelu::app {

RootWindow::RootWindow(QWidget *parent) : QMainWindow(parent), m_stack(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("Zelu POS"));
    setCentralWidget(m_stack);
    // The window takes its size from its screen, never from a page: a page lays itself out in
    // the room the screen gives it.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // The free area of the screen caps the 1280×800 default one side at a time, so a 1366×740 free
    // area opens the window at 1280×740.
    resize(QSize(1280, 800).boundedTo(ui::freeAreaOf(this).size()));
    m_sinceStart.start();
    // The application-wide state holders, each made when a screen first asks for it and kept as
    // long as the window: sign-in, the sale screen's searches, bills and categories, payment.
    (void)m_stateHolders.registerLazySingleton<session::AuthenticationBloc>(
        [] { return std::make_shared<session::AuthenticationBloc>(); });
    (void)m_stateHolders.registerLazySingleton<session::SelectShopBloc>(
        [] { return std::make_shared<session::SelectShopBloc>(); });
    (void)m_stateHolders.registerLazySingleton<FindItemByCodeNameBarcodeBloc>(
        [] { return std::make_shared<FindItemByCodeNameBarcodeBloc>(); });
    (void)m_stateHolders.registerLazySingleton<FindMemberByTelNameBloc>(makeFindMemberByTelNameBloc);
    (void)m_stateHolders.registerLazySingleton<FindEmployeeByNameBloc>(
        [] { return std::make_shared<FindEmployeeByNameBloc>(); });
    (void)m_stateHolders.registerLazySingleton<BillBloc>([] { return std::make_shared<BillBloc>(); });
    (void)m_stateHolders.registerLazySingleton<PayScreenBloc>(
        [] { return std::make_shared<PayScreenBloc>(); });
    (void)m_stateHolders.registerLazySingleton<ServerBloc>([] { return std::make_shared<ServerBloc>(); });
    (void)m_stateHolders.registerLazySingleton<ProductCategoryBloc>(
        [] { return std::make_shared<ProductCategoryBloc>(); });
    // The first RootWindow made becomes the global navigator; a later one leaves that one in
    // place.
    if (!ui::navigator())
        ui::setNavigator(this);
}

RootWindow::~RootWindow()
{
    // The navigator is cleared only while it still points here, so a window destroyed after
    // another took over leaves the other one set.
    if (ui::navigator() == this)
        ui::setNavigator(nullptr);
}

void RootWindow::showPage(QWidget *page, const QString &name)
{
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    m_names.append(name);
    // Once the first menu paint is timed, later menu pages are shown without a filter.
    if (!m_menuTimed && qobject_cast<ui::MenuScreen *>(page))
        page->installEventFilter(this);
}

bool RootWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only menu pages are watched, and only until the first of them is painted.
    if (event->type() == QEvent::Paint && !m_menuTimed) {
        m_menuTimed = true;
        // Other menu pages watched before this paint keep the filter, but m_menuTimed makes it a
        // pass-through for them.
        watched->removeEventFilter(this);
        qCInfo(lcStartup).noquote() << "main menu shown" << m_sinceStart.elapsed() << "ms after the start";
        if (LoopWatch *watch = LoopWatch::running())
            watch->report("the main menu");
    }
    return QMainWindow::eventFilter(watched, event);
}

void RootWindow::clear()
{
    // deleteLater instead of delete, so a page that asks for navigation from one of its own slots
    // is not freed while that slot still runs.
    while (m_stack->count() > 0) {
        QWidget *w = m_stack->widget(0);
        m_stack->removeWidget(w);
        w->deleteLater();
    }
    // m_names is emptied together with the stack, so both stay the same length.
    m_names.clear();
}

void RootWindow::replaceAll(QWidget *page)
{
    clear();
    // The page's objectName serves as its route name, so a page without one adds an empty entry to
    // routeStack().
    showPage(page, page->objectName());
}

void RootWindow::push(QWidget *page) { showPage(page, page->objectName()); }

void RootWindow::pushNamed(const QString &name)
{
    // Even an unknown or uninstalled name yields a message page, so the stack and m_names always
    // grow by one here.
    showPage(generateRoute(name, m_stack), name);
}

void RootWindow::pushNamedAndRemoveAll(const QString &name)
{
    // Clearing first leaves the new page alone: the stack count is 1 and m_names holds only this
    // name.
    clear();
    pushNamed(name);
}

void RootWindow::pop()
{
    // pop never empties the stack: with one page left it does nothing.
    if (m_stack->count() <= 1)
        return;
    QWidget *w = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(w);
    w->deleteLater();
    m_names.removeLast();
    // The new top is made current by index, so popping three pages down to two shows index 1.
    m_stack->setCurrentIndex(m_stack->count() - 1);
}

QWidget *RootWindow::currentPage() const { return m_stack->currentWidget(); }

} // namespace zelu::app
