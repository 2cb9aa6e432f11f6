#include "cardqrtabs.h"

#include "cardtab.h"
#include "paymenttab.h"
#include "qrtab.h"

#include "payment/edclink.h"
#include "platform/edcseriallink.h"

#include <QDebug>

#include <cmath>

namespace zelu::ui
{

CardQrHooks &cardQrHooks()
{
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

qint64 toSatang(double baht)
{
    return std::llround(baht * 100.0);
}
double toBaht(qint64 satang)
{
    return double(satang) / 100.0;
}

void installCardAndQrTabs()
{
    platform::installEdcSerialLink();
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
