// A child for the crash campaign: writes to a store in a loop and says on stdout what it has
// committed, so that a parent that kills it at any moment knows what must survive.
//
//   crashprobe bills <data dir> <first index>
//     Saves bills through saveBill. Bill i has n = 1 + i % 4 lines and n QR payments of 1 baht,
//     so every stored bill can be checked whole on its own. After each save:
//     "committed <doc number> <n>".
//   crashprobe log <data dir> <first index>
//     Writes table orders as the local server takes them: the order's waiting lines and its
//     command rows in one transaction, rows and lines tagged with the order's number. Order i
//     has n = 1 + i % 5 lines. After each: "committed <i> <n>".
//
// Before each write it prints "begin <index>". It runs until killed.

#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "order/billsave.h"
#include "order/holdresults.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace zelu;

namespace
{

const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(18, 45, 10)));

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

PosProcessModel orderOf(int lines)
{
    PosProcessModel o;
    for (int n = 1; n <= lines; ++n) {
        PosProcessDetailModel l;
        l.guid = QStringLiteral("line-%1").arg(n);
        l.barcode = QStringLiteral("885000%1").arg(n);
        l.item_code = QStringLiteral("I-%1").arg(n);
        l.item_name = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])");
        l.unit_code = QStringLiteral("DISH");
        l.qty = 1;
        l.price = 1;
        l.price_original = 1;
        l.total_amount = 1;
        l.total_amount_with_extra = 1;
        o.details.push_back(l);
    }
    o.total_piece = lines;
    o.total_amount = lines;
    o.total_amount_pay = lines;
    return o;
}

int saveBills(qint64 index)
{
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    billClock() = [] { return kNow; };
    // No back office here: it knows no earlier bill.
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    cashier.name = QStringLiteral("นก");

    for (;; ++index) {
        const int lines = 1 + int(index % 4);
        const QString hold = QStringLiteral("T-%1").arg(index % 3 + 1);
        const int held = findPosHoldProcessResultIndex(hold);
        PosHoldProcessModel &entry = held >= 0 ? posHoldProcessResult()[std::size_t(held)]
                                               : posHoldProcessResult().emplace_back(hold, PosHoldOptions{});
        entry.posProcess = orderOf(lines);

        SaveBillInput input;
        input.holdCode = hold;
        input.total = lines;
        input.totalAfterDiscount = lines;
        input.cashier = cashier;
        PosPayModel pay;
        for (int n = 0; n < lines; ++n)
            pay.qr.push_back(PayQrModel(1, QStringLiteral("QR%1").arg(n), QStringLiteral("พร้อมเพย์")));

        say(QStringLiteral("begin %1").arg(index));
        QObject context;
        QEventLoop loop;
        std::optional<Result<SaveBillResultClass>> result;
        saveBill(input, pay, &context, [&](Result<SaveBillResultClass> r) {
            result = std::move(r);
            loop.quit();
        });
        if (!result)
            loop.exec();
        if (!result->ok()) {
            say(QStringLiteral("failed ") + result->error().toString());
            return 2;
        }
        say(QStringLiteral("committed %1 %2").arg((*result)->docNumber).arg(lines));
    }
}

int writeOrders(qint64 index)
{
    store::Store *store = objectBoxStore();
    for (;; ++index) {
        const int lines = 1 + int(index % 5);
        const QString order = QString::number(index);
        say(QStringLiteral("begin %1").arg(index));
        const VoidResult written = store->runInWriteTransaction([&]() -> VoidResult {
            for (int n = 0; n < lines; ++n) {
                OrderTempObjectBoxStruct line;
                line.orderId = QStringLiteral("7");
                line.orderGuid = order + QStringLiteral("-") + QString::number(n);
                line.barcode = QStringLiteral("8850001");
                line.qty = 1;
                if (auto put = store->box<OrderTempObjectBoxStruct>().put(line); !put.ok())
                    return put.error();
                PosLogObjectBoxStruct row(1, 1, QStringLiteral("T-7"), kNow,
                                          {.price = 1, .qty = 1, .barcode = QStringLiteral("8850001")});
                row.guid_auto_fixed = line.orderGuid;
                if (auto put = store->box<PosLogObjectBoxStruct>().put(row); !put.ok())
                    return put.error();
            }
            return {};
        });
        if (!written.ok()) {
            say(QStringLiteral("failed ") + written.error().toString());
            return 2;
        }
        say(QStringLiteral("committed %1 %2").arg(index).arg(lines));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        say(QStringLiteral("usage: crashprobe bills|log <data dir> <first index>"));
        return 1;
    }
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(args[2]));
    appState().shopId = QStringLiteral("crash");
    installOrderEngine();
    if (const VoidResult opened = objectBoxInit(); !opened.ok()) {
        say(QStringLiteral("failed ") + opened.error().toString());
        return 2;
    }
    say(QStringLiteral("ready"));
    const qint64 first = args[3].toLongLong();
    if (args[1] == QLatin1String("bills"))
        return saveBills(first);
    if (args[1] == QLatin1String("log"))
        return writeOrders(first);
    return 1;
}
