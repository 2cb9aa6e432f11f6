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
//   crashprobe upload <data dir> <first index> <back-office address>
//     Saves bills as "bills" does and starts the upload pass to the back office after each one,
//     so that kills land while bills are posted and marked.
//   crashprobe drain <data dir> 0 <back-office address>
//     Runs upload passes until no bill waits, prints "drained <bills stored>" and ends.
//   crashprobe master <data dir> 0 <back-office address>
//     Runs master-data pulls one after another; after each: "pulled <ok|error> <rows>".
//     "once" in place of 0 runs one pull and ends after printing.
//   crashprobe close <data dir> <first index>
//     Table i ("N<i>") gets an order of n = 1 + i % 4 lines of 1 baht in one transaction
//     ("ordered <i> <n>"), then the staff device's close command bills it in cash:
//     "committed <i> <doc number>". A start first sends the close again for <first index>, as a
//     device does whose close got no answer.
//
//   crashprobe fill <data dir> <count> [<k>]
//     Saves <count> more bills as "bills" does, going on from the bills already stored, many in
//     one transaction. With <k>, every bill but each k-th (by number) is marked sent to the back
//     office, so that the bills still to send lie all over the store. The first fill of a
//     folder also leaves table 7 an open order: 5 orders of table-order lines with their command
//     rows, as "log" writes them (keys "900001-0" on). Prints "filled" and ends.
//   A start on a data folder another probe holds says "refused <the cashier's text>" and ends (3).
//   CRASHPROBE_STAY_MS keeps a start running that long after "done", as a terminal goes on.
//   CRASHPROBE_RECOVERY_BUDGET_MS shortens the time of a recovery; CRASHPROBE_CUT_BEFORE=<step>
//   cuts the start (SIGKILL) before that step of a recovery ("swap-note", "swap-rename", ...).
//   crashprobe start <data dir> 0
//     A start of the terminal on whatever the data folder holds: opens the store ("opening"
//     before, "ready" after), reads every bill with its lines and checks each against itself
//     ("bills <n> lines <n> bad <n>", or "readerror <code>"), lists the numbers of the bills not
//     yet sent ("unsent <number> ...") and counts the open order lines and command rows
//     ("orders <n> rows <n>"), then saves one bill ("saved <doc number>" or "savefailed <code>
//     <message>") and ends with "done". What the cashier is told comes as "told <message>", in
//     the language of the folder's settings (Thai when none is set).
//     With a back-office address it then uploads as "drain" does, as the terminal's upload
//     after a start would. With CRASHPROBE_FILE_LIMIT set to a number of bytes, no file may grow
//     past that size from the save on (writes past it fail as on a full disk).
//   crashprobe tenders <data dir> take|pay|sale|look
//     A sale of 378.00 on the plain sale "0" paid at the payment page (PaymentSession) as the
//     tabs record payments. "take": writes the order, then a QR payment of 200 confirmed and a
//     card payment of 100 approved ("tender qr 200", "tender card 100", "taken <due>") and waits
//     to be killed. "sale": the same, then the rest in cash and "pay" ("saved <doc number>"),
//     and waits to be killed. "pay": a start that pays what the open order still owes in cash and
//     ends. "look": a start that only reports. Each start reports what the cashier was told
//     ("notice <text>"), what the open order holds ("restored qr <sum> card <sum>") and the
//     bills stored ("bills <n>", then "bill <number> total <t> qr <q> card <c> cash <m>").
//
//   crashprobe owners <data dir> <case> take|next
//     Money taken for an open order, a kill, and the order's next step after the restart: see
//     crashowners.cpp.
//   crashprobe kitchen <data dir> 0|close
//     A table's dishes sent to the kitchen's printer queue by the order pipeline (or by a staff
//     device's close that bills them first), cut between the steps of that write: see
//     crashkitchen.cpp.
//
// Before each write it prints "begin <index>". It runs until killed.

#include "cloud/backofficeaddress.h"
#include "cloud/httpcall.h"
#include "cloud/masterdatasync.h"
#include "cloud/syncstate.h"
#include "cloud/uploadpass.h"
#include "common/appstate.h"
#include "common/cashiernotices.h"
#include "common/environment.h"
#include "common/keyvaluestore.h"
#include "common/paths.h"
#include "common/translation.h"
#include "lan/lanstore.h"
#include "lan/postcommands.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/billsave.h"
#include "order/closetablemodel.h"
#include "order/holdresults.h"
#include "order/poscompileprocess.h"
#include "payment/screen/paymentsession.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/ordertempobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/productbarcodeobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/userlogin.h"
#include "store/storeopen.h"
#include "store/storeopenlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <sys/resource.h>

using namespace zelu;

namespace zelu::crashowners
{
// The "owners" mode (crashowners.cpp).
int tenderOwners(const QString &caseName, const QString &step, QCoreApplication &app);
} // namespace zelu::crashowners

namespace zelu::crashkitchen
{
// The "kitchen" mode (crashkitchen.cpp): prepare() before the store opens.
void prepare();
int kitchenRun(QCoreApplication &app, bool viaClose);
} // namespace zelu::crashkitchen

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
        l.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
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

EmployeeObjectBoxStruct cashierOf()
{
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    cashier.name = QStringLiteral("นก");
    return cashier;
}

void billNumbering()
{
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    posConfig().code = QStringLiteral("POS01");
    billClock() = [] { return kNow; };
    // The number runs on from the bills in the store.
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
}

// Settings in the data folder, pointing at the back office, with the token it issues and a
// network check that always finds the network.
VoidResult connectBackOffice(const QString &dataDir, const QString &baseUrl)
{
    AppState &s = appState();
    s.appStorage = std::make_shared<KeyValueStore>(dataDir + QStringLiteral("/settings.json"));
    s.preferences = std::make_shared<KeyValueStore>(dataDir + QStringLiteral("/preferences.json"));
    s.applicationDocumentsDirectory = dataDir;
    (void)s.appStorage->load();
    (void)s.preferences->load();
    Environment::instance().initConfig(QStringLiteral("PROD"));
    for (const char *key : {cloud::kProductionUrlKey, cloud::kDevelopmentUrlKey})
        if (VoidResult set = s.appStorage->setText(QString::fromLatin1(key), baseUrl); !set.ok())
            return set;
    if (VoidResult set =
            s.appStorage->setText(QStringLiteral("token"), QStringLiteral("standin-access-token"));
        !set.ok())
        return set;
    (void)s.appStorage->setText(QStringLiteral("apikey"), QStringLiteral("key"));
    s.loginSuccess = true;
    s.branchCode = QStringLiteral("B01");
    cloud::syncState().cloudTokenReady = true;
    cloud::requestTimeouts() = cloud::Timeouts{10000, 30000};
    cloud::syncHooks().probeNetwork = [](QObject *context, std::function<void(Result<bool>)> done) {
        QTimer::singleShot(0, context, [done] { done(true); });
    };
    return {};
}

// Saves a bill as the payment page does and waits for the answer.
std::optional<Result<SaveBillResultClass>> saveAndWait(const SaveBillInput &input, const PosPayModel &pay)
{
    QObject context;
    QEventLoop loop;
    std::optional<Result<SaveBillResultClass>> result;
    saveBill(input, pay, &context, [&](Result<SaveBillResultClass> r) {
        result = std::move(r);
        loop.quit();
    });
    if (!result)
        loop.exec();
    return result;
}

// Saves bill i (n = 1 + i % 4 lines, n QR payments of 1 baht) through saveBill; its number.
Result<QString> saveOne(qint64 index)
{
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
    input.cashier = cashierOf();
    PosPayModel pay;
    for (int n = 0; n < lines; ++n)
        pay.qr.push_back(PayQrModel(1, QStringLiteral("QR%1").arg(n), QStringLiteral("พร้อมเพย์")));

    const std::optional<Result<SaveBillResultClass>> result = saveAndWait(input, pay);
    if (!result->ok())
        return result->error();
    return (*result)->docNumber;
}

int saveBills(qint64 index, bool upload)
{
    billNumbering();
    for (;; ++index) {
        say(QStringLiteral("begin %1").arg(index));
        const Result<QString> saved = saveOne(index);
        if (!saved.ok()) {
            say(QStringLiteral("failed ") + saved.error().toString());
            return 2;
        }
        say(QStringLiteral("committed %1 %2").arg(*saved).arg(1 + index % 4));
        if (upload) {
            cloud::UploadPass::instance().backoff.firstMs = 50;
            cloud::UploadPass::instance().backoff.longestMs = 400;
            cloud::UploadPass::instance().syncBillProcess();
        }
    }
}

VoidResult writeOrder(qint64 index);

// A bill as saveBill stored it, with its lines.
struct StoredBill {
    BillObjectBoxStruct bill;
    std::vector<BillDetailObjectBoxStruct> lines;
};

Result<StoredBill> storedBill(store::Store &store, const QString &docNumber)
{
    auto bill = store.box<BillObjectBoxStruct>()
                    .query(BillObjectBoxStruct_::doc_number.equals(docNumber))
                    .build()
                    .findFirst();
    if (!bill.ok())
        return bill.error();
    if (!*bill)
        return makeError(QStringLiteral("crash.fill"),
                         QStringLiteral("bill %1 was not stored").arg(docNumber));
    auto lines = store.box<BillDetailObjectBoxStruct>()
                     .query(BillDetailObjectBoxStruct_::doc_number.equals(docNumber))
                     .build()
                     .find();
    if (!lines.ok())
        return lines.error();
    return StoredBill{std::move(**bill), std::move(*lines)};
}

// Saves <count> bills going on from those stored, and marks all but each k-th sent. The
// first bill of each size goes through saveBill; the others are copies of it under the next
// number and a key of their own, many to a transaction, so that a store of tens of thousands of
// bills is made in seconds rather than paying a synced note per bill.
int fillBills(qint64 count, qint64 unsentEvery)
{
    billNumbering();
    store::Store &store = *objectBoxStore();
    const Result<std::int64_t> before = store.box<BillObjectBoxStruct>().count();
    if (!before.ok()) {
        say(QStringLiteral("failed ") + before.error().toString());
        return 2;
    }
    const BillNumberPlan plan =
        billNumberPlan(posConfig().doccode, posConfig().docformatinv, kNow.toLocal().date());
    std::array<std::optional<StoredBill>, 4> shapes;
    QString last;
    constexpr qint64 kPerTransaction = 500;
    for (qint64 done = 0; done < count;) {
        const qint64 n = std::min(kPerTransaction, count - done);
        const VoidResult written = store.runInWriteTransaction([&]() -> VoidResult {
            for (qint64 i = done; i < done + n; ++i) {
                const qint64 index = *before + i;
                std::optional<StoredBill> &shape = shapes[std::size_t(index % 4)];
                StoredBill bill;
                if (!shape) {
                    const Result<QString> saved = saveOne(index);
                    if (!saved.ok())
                        return saved.error();
                    auto stored = storedBill(store, *saved);
                    if (!stored.ok())
                        return stored.error();
                    shape = *stored;
                    bill = std::move(*stored);
                } else {
                    const Result<qint64> running = backOfficeRunningNumber(last, plan);
                    if (!running.ok())
                        return running.error();
                    bill = *shape;
                    bill.bill.id = 0;
                    bill.bill.doc_number = composeBillNumber(plan, *running);
                    bill.bill.doc_guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    for (BillDetailObjectBoxStruct &line : bill.lines) {
                        line.id = 0;
                        line.doc_number = bill.bill.doc_number;
                    }
                    if (auto put = store.box<BillDetailObjectBoxStruct>().putMany(bill.lines); !put.ok())
                        return put.error();
                }
                last = bill.bill.doc_number;
                bill.bill.is_sync = unsentEvery > 0 && (index + 1) % unsentEvery != 0;
                if (auto put = store.box<BillObjectBoxStruct>().put(bill.bill); !put.ok())
                    return put.error();
            }
            return keepRunningNumber(store, plan, last);
        });
        if (!written.ok()) {
            say(QStringLiteral("failed ") + written.error().toString());
            return 2;
        }
        done += n;
    }
    if (*before == 0)
        for (qint64 order = 900001; order <= 900005; ++order)
            if (const VoidResult written = writeOrder(order); !written.ok()) {
                say(QStringLiteral("failed ") + written.error().toString());
                return 2;
            }
    const auto unsent =
        store.box<BillObjectBoxStruct>().query(BillObjectBoxStruct_::is_sync.equals(false)).build().count();
    noteBillState(last, unsent.valueOr(0));
    say(QStringLiteral("filled"));
    return 0;
}

// Reads every bill and its lines as the bill history and the upload would, and checks each
// bill against its own lines: bill i has n lines numbered 1 to n and n QR payments.
int startAndCheck()
{
    store::Store &store = *objectBoxStore();
    auto bills = store.box<BillObjectBoxStruct>().getAll();
    auto lines = store.box<BillDetailObjectBoxStruct>().getAll();
    if (!bills.ok() || !lines.ok()) {
        say(QStringLiteral("readerror ") + (bills.ok() ? lines.error().code : bills.error().code));
    } else {
        QMap<QString, QList<std::int64_t>> linesOf;
        for (const BillDetailObjectBoxStruct &line : *lines)
            linesOf[line.doc_number].append(line.line_number);
        int bad = 0;
        for (const BillObjectBoxStruct &bill : *bills) {
            const int n = int(bill.total_qty);
            QList<std::int64_t> numbers = linesOf.value(bill.doc_number);
            std::sort(numbers.begin(), numbers.end());
            QList<std::int64_t> expected;
            for (int i = 1; i <= n; ++i)
                expected.append(i);
            auto payments = BillPayObjectBoxStruct::listFromJsonText(bill.pay_json);
            if (n < 1 || n > 4 || numbers != expected || !payments.ok() || int(payments->size()) != n ||
                bill.sum_qr_code != double(n))
                ++bad;
        }
        say(QStringLiteral("bills %1 lines %2 bad %3").arg(bills->size()).arg(lines->size()).arg(bad));
        QStringList unsent;
        for (const BillObjectBoxStruct &bill : *bills)
            if (!bill.is_sync)
                unsent << bill.doc_number;
        say(QStringLiteral("unsent ") + unsent.join(QLatin1Char(' ')));
    }
    const auto orderLines = store.box<OrderTempObjectBoxStruct>().count();
    const auto rows = store.box<PosLogObjectBoxStruct>().count();
    if (orderLines.ok() && rows.ok())
        say(QStringLiteral("orders %1 rows %2").arg(*orderLines).arg(*rows));
    else
        say(QStringLiteral("readerror ") + (orderLines.ok() ? rows.error().code : orderLines.error().code));
    // A disk that has no room left from here on: a file may not grow past the limit. The signal
    // that would end the process is ignored, so the write fails as on a full disk.
    if (const qint64 limit = qEnvironmentVariable("CRASHPROBE_FILE_LIMIT").toLongLong(); limit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{rlim_t(limit), rlim_t(limit)};
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0)
            say(QStringLiteral("failed to limit the file size"));
    }
    billNumbering();
    posHoldProcessResult().emplace_back(QStringLiteral("T-9"), PosHoldOptions{}).posProcess = orderOf(1);
    SaveBillInput input;
    input.holdCode = QStringLiteral("T-9");
    input.total = 1;
    input.totalAfterDiscount = 1;
    input.cashier = cashierOf();
    PosPayModel pay;
    pay.qr.push_back(PayQrModel(1, QStringLiteral("QR0"), QStringLiteral("พร้อมเพย์")));
    const std::optional<Result<SaveBillResultClass>> result = saveAndWait(input, pay);
    say(result->ok() ? QStringLiteral("saved ") + (*result)->docNumber
                     : QStringLiteral("savefailed %1 %2")
                           .arg(result->error().code, QString(result->error().message).replace(u'\n', u' ')));
    QCoreApplication::processEvents(); // reports made after the last write
    say(QStringLiteral("done"));
    return 0;
}

// Upload passes until nothing waits; a pass stopped by the network is tried again.
int drainUploads()
{
    billNumbering();
    cloud::UploadPass &pass = cloud::UploadPass::instance();
    // A kill between a post and its mark makes the restart wait before posting that bill again;
    // the campaign shortens the wait, not the rule.
    pass.backoff.firstMs = 50;
    pass.backoff.longestMs = 400;
    // A bill posted twice within the hour without an answer (two kills in a row) waits for the
    // hour; the campaign moves the clock on, not the rule.
    qint64 skipMs = 0;
    pass.clock = [&skipMs] { return QDateTime::currentMSecsSinceEpoch() + skipMs; };
    // A pass that ends complete and leaves as many bills waiting as the one before it makes no
    // progress (the marks do not hold): the third such pass ends the drain as failed.
    std::int64_t waitingBefore = -1;
    int stuck = 0;
    for (int attempt = 0; attempt < 50 && stuck < 3 && pass.anythingWaiting(); ++attempt) {
        QEventLoop loop;
        QObject context;
        bool complete = false;
        QObject::connect(&pass, &cloud::UploadPass::passEnded, &context, [&](bool done) {
            complete = done;
            if (!pass.isRunning() && !pass.morePending())
                loop.quit();
        });
        pass.syncBillProcess();
        loop.exec();
        if (complete && pass.anythingWaiting()) {
            skipMs += 61 * 60 * 1000;
            const std::int64_t waiting = objectBoxStore()
                                             ->box<BillObjectBoxStruct>()
                                             .query(BillObjectBoxStruct_::is_sync.equals(false))
                                             .build()
                                             .count()
                                             .valueOr(-1);
            stuck = waiting == waitingBefore ? stuck + 1 : 0;
            waitingBefore = waiting;
        }
    }
    pass.clock = nullptr;
    auto bills = objectBoxStore()->box<BillObjectBoxStruct>().count();
    // Bills held because they are not whole wait on purpose: they are named, not drained.
    QStringList held;
    bool othersWait = false;
    const auto waiting = objectBoxStore()
                             ->box<BillObjectBoxStruct>()
                             .query(BillObjectBoxStruct_::is_sync.equals(false))
                             .build()
                             .find();
    for (const BillObjectBoxStruct &bill : waiting.valueOr({})) {
        if (pass.setAside().value(QStringLiteral("bill ") + bill.doc_number) ==
            language(QStringLiteral("upload_bill_incomplete")))
            held << bill.doc_number;
        else
            othersWait = true;
    }
    if (!held.isEmpty())
        say(QStringLiteral("held ") + held.join(QLatin1Char(' ')));
    const auto shifts = objectBoxStore()
                            ->box<ShiftObjectBoxStruct>()
                            .query(ShiftObjectBoxStruct_::isSync.equals(false))
                            .build()
                            .count();
    if (othersWait || !waiting.ok() || shifts.valueOr(1) > 0 || !bills.ok()) {
        QStringList why;
        for (auto it = pass.setAside().begin(); it != pass.setAside().end(); ++it)
            why << it.key() + QStringLiteral(": ") + it.value();
        say(QStringLiteral("failed bills still wait ") + why.join(QStringLiteral("; ")));
        return 2;
    }
    say(QStringLiteral("drained %1").arg(*bills));
    return 0;
}

int pullMasterData(bool once)
{
    cloud::MasterDataSync &sync = cloud::MasterDataSync::instance();
    for (;;) {
        QEventLoop loop;
        std::optional<Result<cloud::SyncRunReport>> outcome;
        sync.syncMasterData([&](Result<cloud::SyncRunReport> r) {
            outcome = std::move(r);
            loop.quit();
        });
        if (!outcome)
            loop.exec();
        say(outcome->ok() ? QStringLiteral("pulled ok %1").arg((*outcome)->rowsApplied)
                          : QStringLiteral("pulled error ") + outcome->error().toString());
        if (once)
            return outcome->ok() ? 0 : 2;
    }
}

// Table i's number, its open order of n lines and command rows, in one transaction.
VoidResult orderTable(qint64 index)
{
    const QString number = QStringLiteral("N%1").arg(index);
    const int lines = 1 + int(index % 4);
    store::Store *store = objectBoxStore();
    return store->runInWriteTransaction([&]() -> VoidResult {
        TableProcessObjectBoxStruct table;
        table.guidfixed = QStringLiteral("tb-") + number;
        table.number = number;
        table.table_status = 1;
        table.table_open_datetime = kNow;
        if (auto put = store->box<TableProcessObjectBoxStruct>().put(table); !put.ok())
            return put.error();
        // The products the lines name are in the catalogue, as every line a device sends is.
        for (int n = 0; n < lines; ++n) {
            const QString barcode = QStringLiteral("885000%1").arg(n + 1);
            if (auto found = store->box<ProductBarcodeObjectBoxStruct>()
                                 .query(ProductBarcodeObjectBoxStruct_::barcode.equals(barcode))
                                 .build()
                                 .find();
                !found.ok())
                return found.error();
            else if (!found->empty())
                continue;
            ProductBarcodeObjectBoxStruct product;
            product.barcode = barcode;
            product.prices = QStringLiteral(R"([{"keynumber":1,"price":1}])");
            if (auto put = store->box<ProductBarcodeObjectBoxStruct>().put(product); !put.ok())
                return put.error();
        }
        for (int n = 0; n < lines; ++n) {
            OrderTempObjectBoxStruct line;
            line.orderId = number;
            line.orderGuid = number + QStringLiteral("-") + QString::number(n);
            line.barcode = QStringLiteral("885000%1").arg(n + 1);
            line.orderQty = 1;
            line.qty = 1;
            line.price = 1;
            line.amount = 1;
            line.isOrderSuccess = true;
            if (auto put = store->box<OrderTempObjectBoxStruct>().put(line); !put.ok())
                return put.error();
            PosLogObjectBoxStruct row(1, 1, QStringLiteral("T-") + number, kNow,
                                      {.price = 1, .qty = 1, .barcode = line.barcode});
            row.guid_auto_fixed = line.orderGuid;
            row.name = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])");
            if (auto put = store->box<PosLogObjectBoxStruct>().put(row); !put.ok())
                return put.error();
        }
        return {};
    });
}

// Runs the staff device's close of a table, paid in cash, and gives the reply.
lan::Reply closeTableNumbered(const QString &number)
{
    CloseTableModel close;
    auto table = lan::tableByNumber(number);
    if (table.ok() && *table)
        close.table = **table;
    else
        close.table.number = number;
    close.payMode = 1;
    QObject context;
    lan::PostRequest request;
    request.post = lan::HttpPost{QStringLiteral("staff.close_table"), json::dumpText(close.toJson())};
    request.peer = QStringLiteral("127.0.0.1");
    request.peerAddress = QHostAddress::LocalHost;
    request.context = &context;
    QEventLoop loop;
    std::optional<lan::Reply> reply;
    lan::postCommands().value(QStringLiteral("staff.close_table")).run(request, [&](lan::Reply r) {
        reply = std::move(r);
        loop.quit();
    });
    if (!reply)
        loop.exec();
    return *reply;
}

lan::Reply closeTable(qint64 index)
{
    return closeTableNumbered(QStringLiteral("N%1").arg(index));
}

int closeTables(qint64 index)
{
    billNumbering();
    userLogin() = cashierOf();
    // The close that may have got no answer before the kill is sent again first.
    if (auto table = lan::tableByNumber(QStringLiteral("N%1").arg(index)); table.ok() && *table) {
        say(QStringLiteral("begin %1").arg(index));
        const lan::Reply reply = closeTable(index);
        if (reply.status != 200) {
            say(QStringLiteral("failed close ") + QString::fromUtf8(reply.body));
            return 2;
        }
        say(QStringLiteral("committed %1 %2").arg(index).arg(QString::fromUtf8(reply.body)));
        ++index;
    }
    for (;; ++index) {
        say(QStringLiteral("begin %1").arg(index));
        if (const VoidResult ordered = orderTable(index); !ordered.ok()) {
            say(QStringLiteral("failed ") + ordered.error().toString());
            return 2;
        }
        say(QStringLiteral("ordered %1 %2").arg(index).arg(1 + index % 4));
        // The table's open order, as opening the table gives it.
        const QString hold = QStringLiteral("T-N%1").arg(index);
        if (findPosHoldProcessResultIndex(hold) < 0)
            posHoldProcessResult().emplace_back(
                hold, PosHoldOptions{.holdType = 2, .tableNumber = QStringLiteral("N%1").arg(index)});
        const lan::Reply reply = closeTable(index);
        if (reply.status != 200 || reply.body.isEmpty()) {
            say(QStringLiteral("failed close ") + QString::fromUtf8(reply.body));
            return 2;
        }
        say(QStringLiteral("committed %1 %2").arg(index).arg(QString::fromUtf8(reply.body)));
    }
}

// Order i of table 7: its waiting lines and command rows in one transaction.
VoidResult writeOrder(qint64 index)
{
    store::Store *store = objectBoxStore();
    const int lines = 1 + int(index % 5);
    const QString order = QString::number(index);
    return store->runInWriteTransaction([&]() -> VoidResult {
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
}

int writeOrders(qint64 index)
{
    for (;; ++index) {
        say(QStringLiteral("begin %1").arg(index));
        if (const VoidResult written = writeOrder(index); !written.ok()) {
            say(QStringLiteral("failed ") + written.error().toString());
            return 2;
        }
        say(QStringLiteral("committed %1 %2").arg(index).arg(1 + index % 5));
    }
}

// The sale the tender steps pay: one dish of 378.00 on the plain sale "0", as its command row,
// and its product in the catalogue.
VoidResult writeSaleOrder()
{
    store::Store *store = objectBoxStore();
    return store->runInWriteTransaction([&]() -> VoidResult {
        ProductBarcodeObjectBoxStruct product;
        product.barcode = QStringLiteral("8850000378");
        product.prices = QStringLiteral(R"([{"keynumber":1,"price":378}])");
        if (auto put = store->box<ProductBarcodeObjectBoxStruct>().put(product); !put.ok())
            return put.error();
        PosLogObjectBoxStruct row(1, 1, QStringLiteral("0"), kNow,
                                  {.price = 378, .qty = 1, .barcode = product.barcode});
        row.guid_auto_fixed = QStringLiteral("sale-378");
        row.name = QStringLiteral(R"([{"code":"th","name":"ข้าวผัด"}])");
        if (auto put = store->box<PosLogObjectBoxStruct>().put(row); !put.ok())
            return put.error();
        return {};
    });
}

VoidResult recomputeSale()
{
    auto computed = posCompileProcess(ProcessArgs{.cashRoundAmount = false,
                                                  .detailDiscountFormula = QString(),
                                                  .discountFoodOnly = false,
                                                  .docMode = 1,
                                                  .holdCode = QStringLiteral("0")});
    return computed.ok() ? VoidResult{} : VoidResult(computed.error());
}

QString baht(double amount)
{
    return QString::number(amount, 'f', 2);
}

// Pays what is still due in cash and waits for the bill; its number.
Result<QString> payRest(PaymentSession &session)
{
    session.cashExact();
    QEventLoop loop;
    QObject context;
    std::optional<Result<QString>> outcome;
    QObject::connect(&session, &PaymentSession::completionFinished, &context,
                     [&](const PayCompletionResult &r) {
                         outcome = Result<QString>(r.docNumber);
                         loop.quit();
                     });
    QObject::connect(&session, &PaymentSession::completionFailed, &context, [&](const Error &e) {
        outcome = Result<QString>(e);
        loop.quit();
    });
    if (!session.payProcessSave())
        return makeError(QStringLiteral("crash.pay"), QStringLiteral("pay was refused"));
    if (!outcome)
        loop.exec();
    return *outcome;
}

// What a start finds: the cashier's notices, the open order's payments and the bills.
void reportStart()
{
    for (const QString &text : cashierNotices().takeAll())
        say(QStringLiteral("notice ") + text);
    const int held = findPosHoldProcessResultIndex(QStringLiteral("0"));
    const PosPayModel &pay = posHoldProcessResult()[std::size_t(held)].payScreenData;
    say(QStringLiteral("restored qr %1 card %2").arg(baht(pay.sumQr()), baht(pay.sumCreditCard())));
    auto bills = objectBoxStore()->box<BillObjectBoxStruct>().getAll();
    if (!bills.ok()) {
        say(QStringLiteral("readerror ") + bills.error().code);
        return;
    }
    say(QStringLiteral("bills %1").arg(bills->size()));
    for (const BillObjectBoxStruct &bill : *bills)
        say(QStringLiteral("bill %1 total %2 qr %3 card %4 cash %5")
                .arg(bill.doc_number, baht(bill.total_amount), baht(bill.sum_qr_code),
                     baht(bill.sum_credit_card), baht(bill.pay_cash_amount)));
}

int tenders(const QString &step, QCoreApplication &app)
{
    billNumbering();
    userLogin() = cashierOf();
    const bool takes = step == QLatin1String("take") || step == QLatin1String("sale");
    if (!takes)
        reportStart();
    if (takes) {
        if (const VoidResult written = writeSaleOrder(); !written.ok()) {
            say(QStringLiteral("failed ") + written.error().toString());
            return 2;
        }
    }
    if (step == QLatin1String("look"))
        return 0;
    if (const VoidResult computed = recomputeSale(); !computed.ok()) {
        say(QStringLiteral("failed ") + computed.error().toString());
        return 2;
    }
    PaymentSession session(QStringLiteral("0"), 1, PosScreenModeEnum::posSale);
    session.open();
    if (takes) {
        // As the QR tab records a QR payment the customer made, and the card tab a sale the card
        // terminal approved: the line goes into the record and the screen is told.
        session.pay().qr.emplace_back(200.0, QStringLiteral("0812345678"), QStringLiteral("PromptPay"));
        session.refresh();
        say(QStringLiteral("tender qr 200"));
        session.pay().credit_card.push_back(PayCreditCardModel{QStringLiteral("VISA"), QStringLiteral("VISA"),
                                                               QStringLiteral("SOMCHAI"), QStringLiteral("1234"),
                                                               QStringLiteral("A1B2C3"), 100.0});
        session.refresh();
        say(QStringLiteral("tender card 100"));
        say(QStringLiteral("taken ") + baht(session.diffAmount()));
        if (step == QLatin1String("take"))
            return app.exec(); // until killed
    }
    if (!takes)
        say(QStringLiteral("due ") + baht(session.diffAmount()));
    const Result<QString> saved = payRest(session);
    if (!saved.ok()) {
        say(QStringLiteral("failed ") + saved.error().toString());
        return 2;
    }
    say(QStringLiteral("saved ") + *saved);
    if (step == QLatin1String("sale"))
        return app.exec(); // until killed
    return 0;
}

} // namespace

namespace zelu::crashkitchen
{
// The staff device's close of the table with its open order `holdCode`, paid in cash, as the
// "close" mode sends it; the reply's status.
int closeTable(const QString &number, const QString &holdCode)
{
    billNumbering();
    userLogin() = cashierOf();
    if (findPosHoldProcessResultIndex(holdCode) < 0)
        posHoldProcessResult().emplace_back(holdCode, PosHoldOptions{.holdType = 2, .tableNumber = number});
    return closeTableNumbered(number).status;
}
} // namespace zelu::crashkitchen

int main(int argc, char **argv)
{
    // Kitchen tickets are drawn with the fonts of a GUI application (offscreen in the tests).
    const std::unique_ptr<QCoreApplication> made = argc > 1 && qstrcmp(argv[1], "kitchen") == 0
                                                       ? std::make_unique<QGuiApplication>(argc, argv)
                                                       : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *made;
    const QStringList args = app.arguments();
    // The start-up check of the store, in a child as the terminal runs it, with the store told of
    // bills as the terminal tells it.
    installTerminalStoreHooks();
    if (const int code = runStoreChild(args.mid(1), terminalModel()); code >= 0)
        return code;
    storeCheckProcess() = StoreCheckProcess{QCoreApplication::applicationFilePath(), {}, 15000};
    if (args.size() != 4 && args.size() != 5) {
        say(QStringLiteral(
            "usage: crashprobe bills|log|close|upload|drain|master|fill|start|tenders|owners|kitchen "
            "<data dir> <first index> "
            "[<back-office address> | <k>]"));
        return 1;
    }
    const QString &mode = args[1];
    const bool fill = mode == QLatin1String("fill");
    qputenv("ZELUPOS_DATA_DIR", QFile::encodeName(args[2]));
    appState().shopId = QStringLiteral("crash");
    // One terminal per data folder, taken first as the program's start takes it: a second start
    // says so and touches nothing.
    if (lockDataFolder(args[2]) == FolderLock::Busy) {
        appState().userLanguage = QStringLiteral("th");
        (void)loadLanguageTable(paths::assetPath(QStringLiteral("assets/language.json")));
        languageSelect();
        say(QStringLiteral("refused ") + language(QStringLiteral("terminal_already_running")));
        return 3;
    }
    // A recovery's time, shortened by a test; and a power cut before one of its steps.
    if (const int budget = qEnvironmentVariableIntValue("CRASHPROBE_RECOVERY_BUDGET_MS"); budget > 0)
        storeCheckProcess().recoveryBudgetMs = budget;
    if (const QByteArray cutAt = qgetenv("CRASHPROBE_CUT_BEFORE"); !cutAt.isEmpty())
        recoveryStepHook() = [cutAt](const char *step) {
            if (cutAt == step) {
                say(QStringLiteral("cut before ") + QString::fromLatin1(step));
                std::raise(SIGKILL);
            }
        };
    // The cashier's words, from the table the terminal loads, in the language it is set to.
    {
        KeyValueStore settings(args[2] + QStringLiteral("/settings.json"));
        (void)settings.load();
        appState().userLanguage = settings.text(QStringLiteral("language")).value_or(QStringLiteral("th"));
        if (const VoidResult loaded =
                loadLanguageTable(paths::assetPath(QStringLiteral("assets/language.json")));
            !loaded.ok())
            std::fputs(
                qPrintable(QStringLiteral("no translation table: ") + loaded.error().toString() + u'\n'),
                stderr);
        languageSelect();
    }
    installOrderEngine();
    if (mode == QLatin1String("kitchen"))
        crashkitchen::prepare();
    storeProblemHook() = [](const QString &message) {
        say(QStringLiteral("told ") + QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    };
    say(QStringLiteral("opening"));
    if (const VoidResult opened = objectBoxInit(terminalModel()); !opened.ok()) {
        say(QStringLiteral("failed ") + opened.error().toString());
        return 2;
    }
    const bool owners = mode == QLatin1String("owners");
    if (args.size() == 5 && !fill && !owners) {
        if (const VoidResult connected = connectBackOffice(args[2], args[4]); !connected.ok()) {
            say(QStringLiteral("failed ") + connected.error().toString());
            return 2;
        }
    }
    say(QStringLiteral("ready"));
    const qint64 first = args[3].toLongLong();
    if (mode == QLatin1String("bills"))
        return saveBills(first, false);
    if (mode == QLatin1String("log"))
        return writeOrders(first);
    if (fill)
        return fillBills(first, args.size() == 5 ? args[4].toLongLong() : 0);
    if (mode == QLatin1String("start")) {
        const int code = startAndCheck() != 0 ? 2 : args.size() == 5 ? drainUploads() : 0;
        // A terminal goes on running after its start: CRASHPROBE_STAY_MS keeps the probe (and its
        // lock of the data folder) that long.
        if (const int stay = qEnvironmentVariableIntValue("CRASHPROBE_STAY_MS"); stay > 0) {
            QTimer::singleShot(stay, &app, &QCoreApplication::quit);
            app.exec();
        }
        return code;
    }
    if (mode == QLatin1String("close"))
        return closeTables(first);
    if (mode == QLatin1String("tenders"))
        return tenders(args[3], app);
    if (mode == QLatin1String("kitchen"))
        return crashkitchen::kitchenRun(app, args[3] == QLatin1String("close"));
    if (owners && args.size() == 5) {
        billNumbering();
        userLogin() = cashierOf();
        return crashowners::tenderOwners(args[3], args[4], app);
    }
    if (mode == QLatin1String("upload") && args.size() == 5)
        return saveBills(first, true);
    if (mode == QLatin1String("drain") && args.size() == 5)
        return drainUploads();
    if (mode == QLatin1String("master") && args.size() == 5)
        return pullMasterData(args[3] == QLatin1String("once"));
    return 1;
}
