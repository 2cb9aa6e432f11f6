#pragma once

// A terminal's store as the screen benchmarks start from: opened for a shop, as at a start, with
// the order engine installed and a catalogue stored.

#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/holdresults.h"
#include "payment/screen/paymenthooks.h"
#include "printing/paymentprinting.h"
#include "printing/printerlist.h"
#include "printing/printerrecord.h"
#include "printing/queuefiles.h"
#include "store/box.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/userlogin.h"
#include "store/storeopen.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTimer>

#include <vector>

namespace zelu::bench
{

// Opens the store of shop `shopId` in `folder` and stores `products` in it, their ids filled in.
// A benchmark cannot go on without them, so a failure ends the program.
inline void openTerminalWith(const QString &folder, const QString &shopId,
                             std::vector<ProductBarcodeObjectBoxStruct> &products)
{
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(folder));
    appState().shopId = shopId;
    installOrderEngine();
    if (!objectBoxInit(terminalModel()).ok())
        qFatal("store did not open");
    if (!objectBoxStore()->box<ProductBarcodeObjectBoxStruct>().putMany(products).ok())
        qFatal("catalogue not stored");
}

// A new terminal ready to take payments: bills numbered POS01 from the first (the back office
// knows no earlier bill), a cashier signed in, and the cashier printer on the network, its
// prints queued as files under `printerDevice`, printed as the terminal's wiring prints a
// completed payment. Nothing is uploaded.
inline void readyToPay(const QString &printerDevice)
{
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    posConfig().devicenumber = QStringLiteral("01");
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    cashier.name = QStringLiteral("สมศรี");
    userLogin() = cashier;
    printing::PrinterLocalStrongDataModel printer =
        printing::defaultPrinterRecord(QStringLiteral("cashier"), QStringLiteral("cashier"));
    printer.deviceName = printerDevice;
    printer.ipAddress = QStringLiteral("127.0.0.1");
    printer.ipPort = 9100;
    printer.paperType = 2;
    printer.isConfigConnectSuccess = true;
    printing::setPrinterList({printer});
    printing::installPaymentPrinting();
    paymentHooks().syncBillProcess = [] {};
}

// The prints queued for `printerDevice`, removed as the printer takes them; gives their number.
inline int takeQueued(const QString &printerDevice)
{
    const QList<QFileInfo> files = printing::queuedFiles(printing::queueFolderName(printerDevice));
    for (const QFileInfo &f : files)
        QFile::remove(f.absoluteFilePath());
    return int(files.size());
}

} // namespace zelu::bench
