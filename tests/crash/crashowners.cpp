// The crashprobe's "owners" mode: money taken for an open order, a kill, and the order's next
// step after the restart.
//
//   crashprobe owners <data dir> <case> take|next
//     "take": opens the case's order and takes its tender at the payment page, as the tabs record
//     one ("taken"), then waits to be killed. "next": a start on the same folder that runs the
//     case's next step and pays what is left, then reports every bill ("bill <mode> <total>
//     [table <n>]: <kind> <amount> ... [change <c>]"), what was given back ("givenback <kind>
//     <amount>") and how many tenders are still kept ("kept <n>"), and ends.
//   Cases: "clear" (a sale of 333.33 on the plain sale, QR 200; the cashier clears it, gives the
//   money back and sells 30.00), "return" (the same sale; a return of 45.63 on the same slot,
//   then the sale paid), "move" and "merge" (table 5 of 300.00, QR 200 at the till; a device
//   moves or merges it onto table 7 and closes 7 in cash), "split" (the same table; a device
//   splits both units onto table 7, frees table 5 and closes 7 in cash), "free" (the same table;
//   a device tries to free it, then closes it in cash), "close-cash" and "close-qr" (table 5;
//   a device closes it), "remote" (held bill 8 of 160.00, a transfer of 100; a remote terminal
//   sends its copy of the order without the transfer, then the bill is paid), "close-slow" (table
//   5, nothing taken at the till; a device closes it in cash while the back office holds the bill
//   number, "taken" is said once the number is asked, and after the restart the device sends the
//   close again, as it does after a lost reply). The "account-" cases put 30.00 of table 5 on the
//   account of member M001 at the payment page in place of the QR; after the restart the cashier
//   is told of it ("told <notice>"), then a device closes the table by QR ("account-close-qr") or
//   in cash ("account-close-cash"), the cashier pays it ("account-pay"), or clears it and rings
//   30.00 for the table's next guests ("account-clear"); in "account-close-slow" the kill comes
//   while a device's close in cash waits for its bill number, and the device sends it again.

#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "common/entrybounds.h"
#include "lan/lanstore.h"
#include "lan/postcommands.h"
#include "order/billnumber.h"
#include "order/closetablemodel.h"
#include "order/holdresults.h"
#include "payment/screen/paymentsession.h"
#include "sale/posscreenstate.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/shiftobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/tenderobjectboxstruct.h"
#include "store/storeopen.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace zelu::crashowners
{

namespace
{

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString baht(double amount)
{
    return QString::number(amount, 'f', 2);
}

VoidResult addCatalogue()
{
    store::Store *store = objectBoxStore();
    const std::pair<const char *, const char *> items[] = {
        {"3333", "333.33"}, {"3030", "30"}, {"4563", "45.63"}, {"1500", "150"}, {"8000", "80"}};
    return store->runInWriteTransaction([&]() -> VoidResult {
        for (const auto &[barcode, price] : items) {
            ProductBarcodeObjectBoxStruct p;
            p.barcode = QLatin1String(barcode);
            p.guid_fixed = QStringLiteral("g-") + p.barcode;
            p.names = QStringLiteral(R"([{"code":"th","name":"อาหาร"}])");
            p.unit_names = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
            p.prices = QStringLiteral(R"([{"keynumber":1,"price":%1}])").arg(QLatin1String(price));
            p.options_json = QStringLiteral("null");
            if (auto put = store->box<ProductBarcodeObjectBoxStruct>().put(p); !put.ok())
                return put.error();
        }
        return {};
    });
}

// Tables 5 and 7; table 5 with 2 x 150.00 the order pipeline has taken, as its lines and its
// command rows.
VoidResult openTable5()
{
    store::Store *store = objectBoxStore();
    return store->runInWriteTransaction([&]() -> VoidResult {
        for (const QString &number : {QStringLiteral("5"), QStringLiteral("7")}) {
            TableProcessObjectBoxStruct t;
            t.guidfixed = QStringLiteral("tb-") + number;
            t.number = number;
            t.table_status = 1;
            if (auto put = store->box<TableProcessObjectBoxStruct>().put(t); !put.ok())
                return put.error();
        }
        OrderTempObjectBoxStruct line;
        line.orderId = QStringLiteral("5");
        line.orderIdMain = QStringLiteral("5");
        line.orderGuid = QStringLiteral("t5-1");
        line.barcode = QStringLiteral("1500");
        line.orderQty = 2;
        line.qty = 2;
        line.price = 150;
        line.amount = 300;
        line.isOrderSuccess = true;
        line.isOrderSendKdsSuccess = true;
        if (auto put = store->box<OrderTempObjectBoxStruct>().put(line); !put.ok())
            return put.error();
        PosLogObjectBoxStruct row(1, 1, QStringLiteral("T-5"), Timestamp::now(),
                                  {.price = 150,
                                   .name = QStringLiteral(R"([{"code":"th","name":"อาหาร"}])"),
                                   .qty = 2,
                                   .barcode = QStringLiteral("1500")});
        row.guid_auto_fixed = line.orderGuid; // the order took the line: its row carries the line's guid
        if (auto put = store->box<PosLogObjectBoxStruct>().put(row); !put.ok())
            return put.error();
        return {};
    });
}

void add(PosScreenState &screen, const QString &barcode, double qty = 1)
{
    (void)screen.logInsert(salecommand::addItem, QString(),
                           {.barcode = barcode, .qty = QString::number(qty)});
}

// A command of the local server as the sender's request runs it; its reply.
lan::Reply post(const QString &command, const QString &data)
{
    QObject context;
    lan::PostRequest request;
    request.post = lan::HttpPost{command, data};
    request.peer = QStringLiteral("127.0.0.1");
    request.peerAddress = QHostAddress::LocalHost;
    request.context = &context;
    QEventLoop loop;
    std::optional<lan::Reply> reply;
    lan::postCommands().value(command).run(request, [&](lan::Reply r) {
        reply = std::move(r);
        loop.quit();
    });
    if (!reply)
        loop.exec();
    return *reply;
}

void closeTable(const QString &number, std::int64_t payMode)
{
    CloseTableModel close;
    close.table = lan::tableByNumber(number).value().value();
    close.payMode = payMode;
    const lan::Reply reply = post(QStringLiteral("staff.close_table"), json::dumpText(close.toJson()));
    say(QStringLiteral("close %1 %2").arg(number).arg(reply.status));
}

// A staff device sets the table free.
void freeTable(const QString &number)
{
    TableProcessObjectBoxStruct row = lan::tableByNumber(number).value().value();
    row.table_status = 0;
    const lan::Reply reply = post(QStringLiteral("staff.update_table"), json::dumpText(row.toJson()));
    say(QStringLiteral("free %1 %2").arg(number).arg(reply.status));
}

// The order on screen paid with the exact cash, and the sale screen's cleanup after it.
void payExact(PosScreenState &screen)
{
    const QString hold = appState().activeHoldCode;
    const QString table = screen.activeTableNumber();
    PaymentSession page(hold, screen.docMode(), screen.mode());
    page.open();
    page.cashExact();
    QEventLoop loop;
    QObject context;
    bool saved = false;
    QObject::connect(&page, &PaymentSession::completionFinished, &context, [&] {
        saved = true;
        loop.quit();
    });
    QObject::connect(&page, &PaymentSession::completionFailed, &context, [&] { loop.quit(); });
    if (!page.payProcessSave()) {
        say(QStringLiteral("pay refused on ") + hold);
        return;
    }
    loop.exec();
    if (!saved)
        say(QStringLiteral("pay failed on ") + hold);
    (void)screen.paymentCompleted(hold, table);
}

PaymentSession *openPage(PosScreenState &screen, QObject *parent)
{
    auto *page =
        new PaymentSession(appState().activeHoldCode, screen.docMode(), screen.mode(), nullptr, parent);
    page->open();
    return page;
}

// A device closes table 5 in cash while the back office never answers: the close waits for its
// bill number until the kill, and "taken" is said once the number is asked.
int closeWaitingForNumber(QCoreApplication &app)
{
    lastDocNumberSource() = [](const QString &, QObject *, std::function<void(Result<QString>)>) {
        say(QStringLiteral("taken number asked"));
    };
    CloseTableModel close;
    close.table = lan::tableByNumber(QStringLiteral("5")).value().value();
    close.payMode = 1;
    lan::PostRequest request;
    request.post = lan::HttpPost{QStringLiteral("staff.close_table"), json::dumpText(close.toJson())};
    request.peer = QStringLiteral("127.0.0.1");
    request.peerAddress = QHostAddress::LocalHost;
    request.context = &app;
    lan::postCommands().value(request.post.command).run(request, [](lan::Reply r) {
        say(QStringLiteral("close 5 %1").arg(r.status));
    });
    return app.exec(); // until killed
}

int take(const QString &caseName, QCoreApplication &app)
{
    if (VoidResult r = addCatalogue(); !r.ok()) {
        say(QStringLiteral("failed ") + r.error().toString());
        return 2;
    }
    if (caseName == QLatin1String("close-slow")) {
        if (VoidResult r = openTable5(); !r.ok()) {
            say(QStringLiteral("failed ") + r.error().toString());
            return 2;
        }
        return closeWaitingForNumber(app);
    }
    PosScreenState sale(PosScreenModeEnum::posSale);
    sale.open();
    if (caseName == QLatin1String("clear") || caseName == QLatin1String("return")) {
        add(sale, QStringLiteral("3333"));
    } else if (caseName == QLatin1String("remote")) {
        sale.selectHold(QStringLiteral("8"));
        add(sale, QStringLiteral("8000"), 2);
    } else {
        if (VoidResult r = openTable5(); !r.ok()) {
            say(QStringLiteral("failed ") + r.error().toString());
            return 2;
        }
        if (findPosHoldProcessResultIndex(QStringLiteral("T-5")) < 0)
            posHoldProcessResult().emplace_back(
                QStringLiteral("T-5"), PosHoldOptions{.holdType = 2, .tableNumber = QStringLiteral("5")});
        sale.selectTable(QStringLiteral("T-5"), QStringLiteral("5"), QString());
    }
    PaymentSession *page = openPage(sale, &app);
    if (caseName.startsWith(QLatin1String("account-"))) {
        // The cashier picks the member on the sale screen, then puts part of the bill on account.
        PosHoldProcessModel &hold =
            posHoldProcessResult()[std::size_t(findPosHoldProcessResultIndex(QStringLiteral("T-5")))];
        hold.customerCode = QStringLiteral("M001");
        hold.customerName = QStringLiteral("สมชาย");
        if (VoidResult put = page->setCreditAmount(30); !put.ok())
            say(QStringLiteral("account refused ") + put.error().message);
        if (caseName == QLatin1String("account-close-slow"))
            return closeWaitingForNumber(app);
    } else if (caseName == QLatin1String("remote")) {
        (void)page->addTransfer(
            {QStringLiteral("KB01"), QStringLiteral("SCB"), QStringLiteral("ไทยพาณิชย์"), 100});
    } else {
        page->pay().qr.emplace_back(200.0, QStringLiteral("0812345678"), QStringLiteral("PromptPay"));
        page->refresh();
    }
    say(QStringLiteral("taken ") + baht(page->diffAmount()));
    return app.exec(); // until killed
}

void next(const QString &caseName)
{
    if (caseName.startsWith(QLatin1String("account-")))
        for (const QString &notice : cashierNotices().takeAll())
            say(QStringLiteral("told ") + notice);
    if (caseName == QLatin1String("account-close-qr") || caseName == QLatin1String("account-close-cash") ||
        caseName == QLatin1String("account-close-slow")) {
        closeTable(QStringLiteral("5"), caseName == QLatin1String("account-close-qr") ? 2 : 1);
    } else if (caseName == QLatin1String("account-pay") || caseName == QLatin1String("account-clear")) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        sale.selectTable(QStringLiteral("T-5"), QStringLiteral("5"), QString());
        if (caseName == QLatin1String("account-clear")) {
            if (VoidResult cleared = sale.restart(); !cleared.ok())
                say(QStringLiteral("clear refused ") + cleared.error().message);
            sale.selectTable(QStringLiteral("T-5"), QStringLiteral("5"), QString());
            add(sale, QStringLiteral("3030"));
        }
        payExact(sale);
    } else if (caseName == QLatin1String("clear")) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        const VoidResult asked = sale.restart();
        say(QStringLiteral("asked ") + (asked.ok() ? QStringLiteral("nothing") : asked.error().code));
        if (VoidResult cleared = sale.restart(PosScreenState::TakenMoney::giveBack); !cleared.ok())
            say(QStringLiteral("clear refused ") + cleared.error().message);
        add(sale, QStringLiteral("3030"));
        payExact(sale);
    } else if (caseName == QLatin1String("return")) {
        {
            PosScreenState back(PosScreenModeEnum::posReturn);
            back.open();
            add(back, QStringLiteral("4563"));
            payExact(back);
        }
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        payExact(sale);
    } else if (caseName == QLatin1String("move") || caseName == QLatin1String("merge")) {
        const lan::Reply moved = post(QStringLiteral("staff.") + caseName + QStringLiteral("_table"),
                                      QStringLiteral(R"({"from_table":"5","to_table":"7"})"));
        say(QStringLiteral("%1 %2").arg(caseName).arg(moved.status));
        closeTable(QStringLiteral("7"), 1);
    } else if (caseName == QLatin1String("split")) {
        // Both units split off onto table 7, table 5 freed, table 7 closed in cash.
        const auto lines = lan::findAll<OrderTempObjectBoxStruct>(
                               OrderTempObjectBoxStruct_::orderId.equals(QStringLiteral("5")))
                               .value();
        for (int unit = 0; unit < 2; ++unit) {
            const lan::Reply split =
                post(QStringLiteral("staff.order_temp_update_for_split"),
                     QStringLiteral(R"({"sourceTable":"5","targetTable":"7","sourceGuid":"%1"})")
                         .arg(lines.front().orderGuid));
            say(QStringLiteral("split %1").arg(split.status));
        }
        freeTable(QStringLiteral("5"));
        closeTable(QStringLiteral("7"), 1);
    } else if (caseName == QLatin1String("free")) {
        freeTable(QStringLiteral("5"));
        closeTable(QStringLiteral("5"), 1);
    } else if (caseName == QLatin1String("cancel-free")) {
        // Every dish cancelled from a device, then the table freed: the QR is given back.
        const lan::Reply cancelled = post(QStringLiteral("staff.order_temp_cancel_by_guid"),
                                          QStringLiteral(R"({"guid":"t5-1","qty":2})"));
        say(QStringLiteral("cancel %1").arg(cancelled.status));
        freeTable(QStringLiteral("5"));
        freeTable(QStringLiteral("5"));
    } else if (caseName == QLatin1String("close-cash") || caseName == QLatin1String("close-qr") ||
               caseName == QLatin1String("close-slow")) {
        closeTable(QStringLiteral("5"), caseName == QLatin1String("close-qr") ? 2 : 1);
    } else if (caseName == QLatin1String("remote")) {
        PosScreenState sale(PosScreenModeEnum::posSale);
        sale.open();
        sale.selectHold(QStringLiteral("8"));
        // The remote terminal's copy: the order as computed, without the transfer taken here.
        const int index = findPosHoldProcessResultIndex(QStringLiteral("8"));
        PosHoldProcessModel copy = posHoldProcessResult()[std::size_t(index)];
        copy.payScreenData = PosPayModel();
        const lan::Reply sent = post(QStringLiteral("process_result"), json::dumpText(copy.toJson()));
        say(QStringLiteral("process_result %1").arg(sent.status));
        payExact(sale);
    }
}

// Every bill, what was given back and what is still kept, as the test compares them.
void report()
{
    store::Store *store = objectBoxStore();
    static const QStringList kinds{QString(),
                                   QStringLiteral("card"),
                                   QStringLiteral("transfer"),
                                   QStringLiteral("cheque"),
                                   QStringLiteral("coupon"),
                                   QStringLiteral("qr")};
    for (const BillObjectBoxStruct &bill : store->box<BillObjectBoxStruct>().getAll().valueOr({})) {
        QString line = QStringLiteral("bill ") +
                       (bill.doc_mode == 2 ? QStringLiteral("return ") : QStringLiteral("sale ")) +
                       baht(bill.total_amount);
        if (!bill.table_number.isEmpty())
            line += QStringLiteral(" table ") + bill.table_number;
        line += QLatin1Char(':');
        if (bill.pay_cash_amount != 0.0)
            line += QStringLiteral(" cash ") + baht(bill.pay_cash_amount);
        qint64 paid = toSatang(bill.pay_cash_amount) + toSatang(bill.sum_credit);
        for (const BillPayObjectBoxStruct &p :
             BillPayObjectBoxStruct::listFromJsonText(bill.pay_json).valueOr({})) {
            line += QLatin1Char(' ') + kinds.value(int(p.trans_flag)) + QLatin1Char(' ') + baht(p.amount);
            paid += toSatang(p.amount);
        }
        if (bill.sum_credit != 0.0)
            line +=
                QStringLiteral(" account ") + baht(bill.sum_credit) + QLatin1Char(' ') + bill.customer_code;
        if (bill.pay_cash_change != 0.0)
            line += QStringLiteral(" change ") + baht(bill.pay_cash_change);
        if (paid - toSatang(bill.pay_cash_change) != toSatang(bill.total_amount))
            line += QStringLiteral(" UNBALANCED");
        say(line);
    }
    for (const ShiftObjectBoxStruct &s : store->box<ShiftObjectBoxStruct>().getAll().valueOr({}))
        for (const auto &[kind, amount] : {std::pair{"card", s.creditcard}, std::pair{"qr", s.promptpay},
                                           std::pair{"transfer", s.transfer}})
            if (amount != 0.0)
                say(QStringLiteral("givenback %1 %2").arg(QLatin1String(kind), baht(amount)));
    say(QStringLiteral("kept %1").arg(store->box<TenderObjectBoxStruct>().count().valueOr(-1)));
}

} // namespace

int tenderOwners(const QString &caseName, const QString &step, QCoreApplication &app)
{
    if (step == QLatin1String("take"))
        return take(caseName, app);
    next(caseName);
    report();
    return 0;
}

} // namespace zelu::crashowners
