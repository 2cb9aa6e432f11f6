// The "kitchen" mode of the crash probe: a start of the terminal that sends a table's dishes to
// the kitchen through the order pipeline, as the running terminal wires it to kitchen printing
// with a network printer (its tickets go to the printer queue folder; nothing drains it here).
//
//   crashprobe kitchen <data dir> 0|close
//     The first start stores two dishes of table 5 (each printed one ticket per unit), their
//     kitchen and the kitchen's printer, the lines accepted and ready for the kitchen and the
//     table's open order. With "close" a staff device first closes the table in cash while the
//     lines are not yet cooked (the close sends them to the kitchen). Every start runs the
//     pipeline once and says "cooked <tickets queued> held <tickets held> unsent <lines not
//     marked sent>", then "done".
//   CRASHPROBE_CUT_AT=<step>[#<n>] kills the start (SIGKILL) at the n-th time (1 by default) a
//   kitchen run reaches that step: "kitchen ticket stored", "kitchen lines marked", "kitchen
//   tickets released", or "kitchen run done" (the run has answered and the pipeline has not yet
//   marked the lines).

#include "common/appstate.h"
#include "common/paths.h"
#include "lan/lanhooks.h"
#include "lan/orderpipeline.h"
#include "printing/kitchentickets.h"
#include "printing/printerlist.h"
#include "printing/printerrecord.h"
#include "printing/queuefiles.h"
#include "store/entities/kitchenobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/queryproperties.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

using namespace zelu;

namespace zelu::crashkitchen
{

// The staff device's close (crashprobe.cpp).
int closeTable(const QString &number, const QString &holdCode);

namespace
{

const QString kTable = QStringLiteral("5");
const QString kPrinterDevice = QStringLiteral("kitchen1");
const QStringList kDishes = {QStringLiteral("8850201"), QStringLiteral("8850202")};

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Where the start is cut, as CRASHPROBE_CUT_AT names it.
void cutAt(const char *step)
{
    static int reached = 0;
    const QString wanted = qEnvironmentVariable("CRASHPROBE_CUT_AT");
    if (wanted.isEmpty() || wanted.section(QLatin1Char('#'), 0, 0) != QLatin1String(step))
        return;
    const int nth = wanted.contains(QLatin1Char('#')) ? wanted.section(QLatin1Char('#'), 1).toInt() : 1;
    if (++reached == nth) {
        say(QStringLiteral("cut at ") + wanted);
        std::raise(SIGKILL);
    }
}

VoidResult storeTheOrder()
{
    store::Store *store = objectBoxStore();
    return store->runInWriteTransaction([&]() -> VoidResult {
        if (store->box<KitchenObjectBoxStruct>().count().valueOr(0) > 0)
            return {}; // stored by an earlier start
        for (const QString &barcode : kDishes) {
            ProductBarcodeObjectBoxStruct product;
            product.barcode = barcode;
            product.guid_fixed = QStringLiteral("g-") + barcode;
            product.names = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด %1"}])").arg(barcode);
            product.unit_code = QStringLiteral("EA");
            product.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
            product.prices = QStringLiteral(R"([{"keynumber":1,"price":50}])");
            product.options_json = QStringLiteral("null");
            product.issplitunitprint = true;
            if (auto put = store->box<ProductBarcodeObjectBoxStruct>().put(product); !put.ok())
                return put.error();
            OrderTempObjectBoxStruct line;
            line.orderId = kTable;
            line.orderIdMain = kTable;
            line.orderGuid = QStringLiteral("dish-") + barcode;
            line.barcode = barcode;
            line.orderQty = 1;
            line.qty = 1;
            line.price = 50;
            line.amount = 50;
            line.isOrderSuccess = true;
            line.isOrderReadySendKds = true;
            if (auto put = store->box<OrderTempObjectBoxStruct>().put(line); !put.ok())
                return put.error();
            // The table's open order, as the pipeline's append writes it.
            PosLogObjectBoxStruct row(1, 1, QStringLiteral("T-") + kTable, line.orderDateTime,
                                      {.price = 50, .qty = 1, .barcode = barcode});
            row.guid_auto_fixed = line.orderGuid;
            row.name = product.names;
            if (auto put = store->box<PosLogObjectBoxStruct>().put(row); !put.ok())
                return put.error();
        }
        TableProcessObjectBoxStruct table;
        table.guidfixed = QStringLiteral("tb-") + kTable;
        table.number = kTable;
        table.table_status = 1;
        if (auto put = store->box<TableProcessObjectBoxStruct>().put(table); !put.ok())
            return put.error();
        KitchenObjectBoxStruct kitchen{0,
                                       QStringLiteral("k-hot"),
                                       QStringLiteral("K1"),
                                       QStringLiteral(R"([{"code":"th","name":"ครัวร้อน"}])"),
                                       kDishes,
                                       {}};
        if (auto put = store->box<KitchenObjectBoxStruct>().put(kitchen); !put.ok())
            return put.error();
        return {};
    });
}

// The kitchen hooks of the pipeline, as the terminal's wiring sets them.
void wireKitchen()
{
    lan::lanHooks().sendOrderToKitchen = [](const QString &table,
                                            const std::vector<lan::KitchenPrintLine> &lines, QObject *,
                                            lan::KitchenDone done) {
        QList<printing::OrderTempDataModel> printed;
        for (const lan::KitchenPrintLine &l : lines)
            printed.append({l.orderid, l.orderguid, l.barcode, l.qty, l.optionselected, l.remark,
                            l.orderdatetime, l.price, l.amount, l.istakeaway});
        const printing::KitchenRunResult run = printing::sendOrderToKitchen(table, printed);
        cutAt("kitchen run done");
        lan::KitchenSendOutcome outcome;
        outcome.unsent = run.unsent;
        for (const printing::KitchenNotice &n : run.notices)
            outcome.notices.push_back({n.orderguid, n.text, n.retry});
        if (done)
            done(outcome);
    };
}

int heldTickets()
{
    const QString folder = printing::queueFolderPath(printing::queueFolderName(kPrinterDevice));
    return int(QDir(folder).entryList({QStringLiteral("*.held")}, QDir::Files).size());
}

} // namespace

// Before the store opens: what settles a cut run at the opening, and where the start is cut.
void prepare()
{
    printing::installKitchenTickets();
    printing::kitchenStepHook() = cutAt;
}

int kitchenRun(QCoreApplication &app, bool viaClose)
{
    const bool ordered = objectBoxStore()->box<KitchenObjectBoxStruct>().count().valueOr(0) > 0;
    if (const VoidResult stored = storeTheOrder(); !stored.ok()) {
        say(QStringLiteral("failed ") + stored.error().toString());
        return 2;
    }
    printing::PrinterLocalStrongDataModel printer =
        printing::defaultPrinterRecord(QStringLiteral("K1"), QStringLiteral("K1"));
    printer.deviceName = kPrinterDevice;
    printer.ipAddress = QStringLiteral("127.0.0.1");
    printer.ipPort = 9;
    printer.isConfigConnectSuccess = true;
    printing::setPrinterList({printer});
    wireKitchen();
    appState().loginSuccess = true;
    if (viaClose && !ordered)
        if (const int status = closeTable(kTable, QStringLiteral("T-") + kTable); status != 200) {
            say(QStringLiteral("failed close %1").arg(status));
            return 2;
        }

    QObject::connect(&lan::orderPipeline(), &lan::OrderPipeline::runFinished, &app, [&app] {
        auto lines = objectBoxStore()
                         ->box<OrderTempObjectBoxStruct>()
                         .query(OrderTempObjectBoxStruct_::orderId.equals(kTable))
                         .build()
                         .find();
        int unsent = 0;
        if (lines.ok())
            for (const OrderTempObjectBoxStruct &l : *lines)
                unsent += l.isOrderSendKdsSuccess ? 0 : 1;
        say(QStringLiteral("cooked %1 held %2 unsent %3")
                .arg(printing::queuedFiles(printing::queueFolderName(kPrinterDevice)).size())
                .arg(heldTickets())
                .arg(unsent));
        say(QStringLiteral("done"));
        app.exit(0);
    });
    lan::orderPipeline().checkOrderOnline();
    return app.exec();
}

} // namespace zelu::crashkitchen
