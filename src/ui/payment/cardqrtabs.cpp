/*
 * Shared helpers for the card and QR payment tabs, and the start-up step that registers them with
 * the payment screen. One function-local hooks object lets other parts of the terminal plug in the
 * customer-display push, and pushToCustomerDisplays only logs while no push is set.
 * installCardAndQrTabs has to run before the payment screen asks its factories for a card or QR
 * tab.
 */
#include "cardqrtabs.h"

#include "cardtab.h"
#include "paymenttab.h"
#include "qrtab.h"

#include "payment/edclink.h"
#include "platform/edcseriallink.h"

#include "common/translation.h"

#include <QDebug>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace zelu::ui
{

CardQrHooks &cardQrHooks()
{
    // A function-local static: one hooks object for the whole process, built on the first call, so
    // a hook set at start-up is the one every tab sees.
    static CardQrHooks hooks;
    return hooks;
}

void pushToCustomerDisplays()
{
    if (cardQrHooks().sendProcessToCustomerDisplay)
        cardQrHooks().sendProcessToCustomerDisplay();
    else
        qInfo() << "customer display push not available yet";
}

double toBaht(qint64 satang)
{
    // For example, 12345 satang gives 123.45 baht.
    return double(satang) / 100.0;
}

void clearColumn(QVBoxLayout *column)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop. Items without a
    // widget, such as a stretch, are only deleted.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // Detaching the widget at once keeps findChild on the tab from finding the old form
            // before the deferred delete runs.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QPushButton *lineDeleteButton(QWidget *tab, QWidget *parent, std::function<void()> onClick)
{
    auto *remove = new QPushButton(tab->style()->standardIcon(QStyle::SP_TrashIcon),
                                   language(QStringLiteral("delete")), parent);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setIconSize(QSize(30, 30));
    remove->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    // The tab is the connection's context, so the click does nothing once the tab is gone.
    QObject::connect(remove, &QPushButton::clicked, tab, std::move(onClick));
    return remove;
}

void installCardAndQrTabs()
{
    platform::installEdcSerialLink();
    // A terminal that fails to reconnect is only logged, and the tabs are installed anyway.
    if (const auto reconnected = edc::restoreConnectedDevice(); !reconnected)
        qWarning().noquote() << "card terminal not connected:" << reconnected.error().message;
    paymentTabFactories().card = [](const PaymentTabContext &ctx, QWidget *parent) -> QWidget * {
        return new CardTab(ctx, parent);
    };
    paymentTabFactories().qr = [](const PaymentTabContext &ctx, QWidget *parent) -> QWidget * {
        return new QrTab(ctx, parent);
    };
}

} // namespace zelu::ui
