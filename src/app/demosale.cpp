/*
 * Drives a whole cash sale through the terminal's own screens with no one at the keyboard. A 200
 * ms timer calls tick, which looks at the root window's current page and, for the current step,
 * fills fields, presses keys or queues a button click. advance moves to the next step and restarts
 * the step clock. m_acted marks that a step's action was taken, so later ticks only wait for its
 * outcome. A step over 120 s, or a paid sale with a warning, exits with code 1; emptied print
 * queues exit with 0.
 */
#include "demosale.h"

#include "rootwindow.h"

#include "lan/lanpolicy.h"
#include "printing/printerlist.h"
#include "printing/printqueue.h"
#include "printing/queuefiles.h"
#include "sale/posscreenstate.h"
#include "session/networkaddress.h"
#include "ui/menu/menuscreen.h"
#include "ui/menu/shiftdialog.h"
#include "ui/payment/payscreenpage.h"
#include "ui/payment/paysuccessdialog.h"
#include "ui/sale/posscreen.h"
#include "ui/sale/totalsbar.h"
#include "ui/signin/loginbyemployeepage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace zelu::app
{

namespace
{
// The sample restaurant's cashier and one of its items (a spring roll, 89.00).
const QString demoEmployee = QStringLiteral("001");
const QString demoPassword = QStringLiteral("135790");
const QString demoBarcode = QStringLiteral("8850000001001");
// Each tick checks only the current step and returns, so a page that is not shown yet is simply
// tried again 200 ms later.
constexpr int pollMs = 200;
// No step waits longer than this: the first master-data pull and a receipt's print included.
constexpr qint64 stepLimitMs = 120000;

// Searches every visible top-level window, not only the root window's current page, and returns
// the first visible PayScreenPage it finds, or nullptr.
ui::PayScreenPage *shownPayScreen()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            for (ui::PayScreenPage *page : top->findChildren<ui::PayScreenPage *>())
                if (page->isVisible())
                    return page;
    return nullptr;
}

// Taps a button from the event loop, not from within the tick: a button that opens a dialog
// with its own event loop would otherwise hold the tick until the dialog closes.
bool click(QAbstractButton *button)
{
    // A missing, hidden or disabled button is not clicked and gives false, so the step stays where
    // it is and tries again on a later tick.
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    return true;
}

bool click(QWidget *within, const QString &name)
{
    // Looks the button up by object name among the descendants of within. A null within or a
    // missing button counts as not clicked.
    return click(within ? within->findChild<QAbstractButton *>(name) : nullptr);
}

// Whether the pictures of the cashier's and the ticket printer have all left their queues.
bool queuesEmpty()
{
    // Any folder the print queue still reports as in progress counts as not empty.
    if (!printing::PrintQueue::instance().foldersInProgress().isEmpty())
        return false;
    for (int index : {printing::cashierPrinterIndex, printing::ticketPrinterIndex}) {
        const auto printer = printing::printerAt(index);
        // Only a printer that exists and is marked as connected is checked, so a missing or
        // unconnected printer never holds the demo back.
        if (printer && printer->isConfigConnectSuccess &&
            !printing::queuedFiles(printing::queueFolderName(printer->deviceName)).isEmpty())
            return false;
    }
    return true;
}
} // namespace

DemoSale::DemoSale(RootWindow &window, QObject *parent) : QObject(parent), m_window(window)
{
    connect(&m_poll, &QTimer::timeout, this, [this] { tick(); });
}

bool DemoSale::requested()
{
    // Any non-empty value of ZELUPOS_DEMO_SALE asks for the demo; an unset or empty variable does
    // not.
    return !qEnvironmentVariableIsEmpty("ZELUPOS_DEMO_SALE");
}

void DemoSale::start()
{
    // Nobody chooses an address: the server takes the loopback one, on any free port.
    session::networkLister() = [] {
        return QList<session::NetworkChoice>{{QStringLiteral("lo"), QStringLiteral("127.0.0.1")}};
    };
    lan::lanSettings().serverPort = 0;
    qInfo("demo sale: waiting for sign-in");
    // The step clock starts together with polling, so the time limit for sign-in counts from here.
    m_stepClock.start();
    m_poll.start(pollMs);
}

void DemoSale::advance(Step next, const char *what)
{
    qInfo("demo sale: %s", what);
    m_step = next;
    // Clearing m_acted lets the new step take its own action on a later tick.
    m_acted = false;
    m_stepClock.restart();
}

void DemoSale::fail(const QString &why)
{
    m_poll.stop();
    qCritical("demo sale: %s", qPrintable(why));
    // The poll timer is stopped first, so no further tick runs while the event loop ends with code
    // 1.
    QCoreApplication::exit(1);
}

void DemoSale::tick()
{
    // With the 120000 ms limit, a step still waiting at 120.2 s fails, and the message names the
    // step by its enum number and says 120 s.
    if (m_stepClock.elapsed() > stepLimitMs)
        return fail(QStringLiteral("step %1 did not happen within %2 s").arg(int(m_step)).arg(stepLimitMs / 1000));
    QWidget *page = m_window.currentPage();
    switch (m_step) {
    case Step::signIn:
        if (auto *signIn = qobject_cast<ui::LoginByEmployeePage *>(page)) {
            auto *code = signIn->findChild<QLineEdit *>(QStringLiteral("code"));
            auto *password = signIn->findChild<QLineEdit *>(QStringLiteral("password"));
            if (!code || !password)
                return;
            code->setText(demoEmployee);
            password->setText(demoPassword);
            if (click(signIn, QStringLiteral("signIn")))
                advance(Step::openShift, "signed in, waiting for the main menu");
        }
        // On any other page, such as enrolment or the address page, the step just waits until the
        // sign-in page shows.
        return;
    case Step::openShift:
        if (qobject_cast<ui::MenuScreen *>(page) && click(page, QStringLiteral("item_open_shift")))
            advance(Step::shiftOpened, "opening a shift with a float of 1000");
        return;
    case Step::shiftOpened: {
        auto *dialog = page ? page->findChild<ui::ShiftDialog *>() : nullptr;
        if (!m_acted) {
            if (dialog && dialog->isVisible()) {
                // These four presses enter 1000 as the opening float.
                for (const QString &key : {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")})
                    dialog->press(key);
                // Once confirm has been clicked, later ticks wait for the dialog to close and the
                // main menu to show before moving on.
                m_acted = click(dialog, QStringLiteral("confirm"));
            }
        } else if (!(dialog && dialog->isVisible()) && qobject_cast<ui::MenuScreen *>(page)) {
            advance(Step::openSale, "shift opened, opening the sale screen");
        }
        return;
    }
    case Step::openSale:
        if (qobject_cast<ui::MenuScreen *>(page) && click(page, QStringLiteral("item_pos_screen")))
            advance(Step::scan, "scanning one item");
        return;
    case Step::scan:
        if (auto *sale = qobject_cast<ui::PosScreen *>(page); sale && sale->isVisible()) {
            // The barcode goes straight into the screen's state, not through key events to the
            // scanner listener.
            sale->state().onScan(demoBarcode);
            advance(Step::pay, "taking the exact amount in cash");
        }
        return;
    case Step::pay: {
        ui::PayScreenPage *pay = shownPayScreen();
        if (!pay) {
            // The total shows the item once the scan is in the order; it opens the payment.
            auto *sale = qobject_cast<ui::PosScreen *>(page);
            // The total button is clicked only once its text holds 89, the item's price, which
            // shows the scan reached the order. m_acted keeps it from being clicked twice.
            if (!m_acted && sale && sale->totalsBar()->totalButton()->text().contains(QStringLiteral("89")))
                m_acted = click(sale->totalsBar()->totalButton());
            return;
        }
        // A disabled pay button means the amount tendered is not yet enough. The exact-amount
        // button is tapped, and a later tick pays.
        if (!pay->payButton()->isEnabled()) {
            click(pay, QStringLiteral("exactButton"));
            return;
        }
        if (click(pay->payButton()))
            advance(Step::paid, "paid, waiting for the receipt");
        return;
    }
    case Step::paid: {
        ui::PayScreenPage *pay = shownPayScreen();
        ui::PaySuccessDialog *success = pay ? pay->successDialog() : nullptr;
        // A warning on the success dialog fails the demo even though the sale itself was paid.
        if (!m_acted && success && success->isVisible()) {
            const QString warning = success->warningText();
            if (!warning.isEmpty())
                return fail(QStringLiteral("the sale was paid with a warning: ") + warning);
            // After OK is clicked, the step waits until no payment screen is shown before it moves
            // on.
            m_acted = click(success->okButton());
        } else if (m_acted && !shownPayScreen()) {
            advance(Step::printed, "sale done, waiting for the printer");
        }
        return;
    }
    // This step ends only when at least one second has passed in it and queuesEmpty finds nothing
    // left for the cashier or ticket printer. The program then exits with code 0.
    case Step::printed:
        // The receipt and its copy were queued before the success dialog showed.
        if (m_stepClock.elapsed() > 1000 && queuesEmpty()) {
            m_poll.stop();
            qInfo("demo sale: the receipt was printed");
            QCoreApplication::exit(0);
        }
        return;
    }
}

} // namespace zelu::app
