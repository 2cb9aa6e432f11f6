#pragma once

// The hands that work a table in the table tests, each through the path the shop uses: a paired
// tablet's line and close as it posts them, the order pipeline's run, and the cashier's payment
// page (a QR taken, an amount on a member's account, an order paid in exact cash).

#include "lanfixture.h"

#include "common/backgroundwork.h"
#include "lan/orderpipeline.h"
#include "lan/tableorders.h"
#include "order/closetablemodel.h"
#include "payment/screen/paymenthooks.h"
#include "payment/screen/paymentsession.h"
#include "sale/posscreenstate.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace zelu::lan::testing
{

// A tablet's cart line of `qty` x `barcode` for the table, under the tablet's own guid.
inline OrderTempObjectBoxStruct tabletLine(const QString &table, const QString &guid, const QString &barcode,
                                           double qty)
{
    return OrderTempObjectBoxStruct{.orderId = table,
                                    .orderGuid = guid,
                                    .orderIdMain = mainTableOf(table),
                                    .machineId = QStringLiteral("tablet"),
                                    .orderDateTime = Timestamp::now(),
                                    .barcode = barcode,
                                    .orderQty = qty,
                                    .qty = qty,
                                    .isOrder = true,
                                    .isOrderReadySendKds = true};
}

// What a tablet posts to close the table: billed and paid in cash (payMode 1) or by QR (2), or
// the guests asking for the bill (0); with the bill discount the guests asked for, if any.
inline QString closeJson(const QString &table, std::int64_t payMode,
                         const QString &discountFormula = QString())
{
    CloseTableModel close;
    close.table = tableByNumber(table).value().value_or(TableProcessObjectBoxStruct{});
    close.payMode = payMode;
    close.discountFormula = discountFormula;
    return json::dumpText(close.toJson());
}

inline QString fromTo(const QString &from, const QString &to)
{
    return QStringLiteral(R"({"from_table":"%1","to_table":"%2"})").arg(from, to);
}

// The order summaries, the bills' prints and uploads and the online service's calls answer at once;
// the service offers no rows (a test that offers some sets clickHouseSelect after this).
inline void answerSummariesBillsAndServiceAtOnce()
{
    lanHooks().printOrderSummery = [](const QString &, const std::vector<KitchenPrintLine> &,
                                      QObject *context, DoneCallback done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    lanHooks().clickHouseSelect = [](const cloud::SqlText &, QObject *context,
                                     std::function<void(Result<Json>)> done) {
        QTimer::singleShot(0, context, [done] { done(Json::object()); });
    };
    lanHooks().clickHouseExecute = [](const cloud::SqlText &, QObject *context, DoneCallback done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    lanHooks().printBill = [](const QString &, const Timestamp &, bool) {};
    paymentHooks().printBill = [](const BillPrintRequest &, QObject *context,
                                  std::function<void(VoidResult)> done) {
        QTimer::singleShot(0, context, [done] { done({}); });
    };
    paymentHooks().syncBillProcess = [] {};
}

// One run of the order pipeline, as the background timer starts it; false when it never ended.
inline bool pipelineRuns()
{
    QSignalSpy finished(&orderPipeline(), &OrderPipeline::runFinished);
    backgroundHooks().checkOrderOnline();
    return finished.count() > 0 || finished.wait(5000);
}

// The cashier takes a QR payment of `amount` for the order on screen; false when the QR tab
// refuses it.
inline bool tillTakesQr(PosScreenState &till, double amount)
{
    PaymentSession page(appState().activeHoldCode, till.docMode(), till.mode());
    page.open();
    if (!page.fitsNonCash(amount))
        return false;
    page.pay().qr.emplace_back(amount, QStringLiteral("0812345678"), QStringLiteral("PromptPay"));
    page.refresh();
    return true;
}

// The cashier picks `member` for the order on screen and puts `amount` on their account.
inline bool tillPutsOnAccount(PosScreenState &till, const QString &member, double amount)
{
    const int index = findPosHoldProcessResultIndex(appState().activeHoldCode);
    if (index < 0)
        return false;
    posHoldProcessResult()[std::size_t(index)].customerCode = member;
    PaymentSession page(appState().activeHoldCode, till.docMode(), till.mode());
    page.open();
    return bool(page.setCreditAmount(amount));
}

// What became of the cashier's pay: the bill saved, refused before or on the page (with the
// reason), or a completion that never ended.
struct TillPayment {
    enum class Outcome { saved, refused, hung } outcome = Outcome::refused;
    QString reason;
};

// The cashier presses pay on the order on screen, pays it with the exact cash on the payment
// page and the screen cleans up, as the sale screen and its payment page do.
inline TillPayment tillPaysCash(PosScreenState &till)
{
    const QString hold = appState().activeHoldCode;
    const QString table = till.activeTableNumber();
    if (VoidResult begun = till.beginPayment(); !begun)
        return {TillPayment::Outcome::refused, begun.error().message};
    TillPayment result;
    {
        PaymentSession page(hold, till.docMode(), till.mode());
        page.open();
        page.cashExact();
        QSignalSpy finished(&page, &PaymentSession::completionFinished);
        std::optional<QString> failed;
        QObject::connect(&page, &PaymentSession::completionFailed, &page,
                         [&failed](const Error &e) { failed = e.message; });
        if (!page.payProcessSave())
            result = {TillPayment::Outcome::refused, QStringLiteral("refused")};
        else if (!QTest::qWaitFor([&] { return finished.count() > 0 || failed; }, 5000))
            result = {TillPayment::Outcome::hung, QString()};
        else if (failed)
            result = {TillPayment::Outcome::refused, *failed};
        else
            result = {TillPayment::Outcome::saved, QString()};
    }
    till.endPayment();
    if (result.outcome == TillPayment::Outcome::saved)
        (void)till.paymentCompleted(hold, table);
    return result;
}

} // namespace zelu::lan::testing
