#pragma once

// The order that the payment tests pay: five sold lines of a Thai restaurant bill (411.13 in
// all, so cash rounding has something to do), the store of a temporary shop, a signed-in cashier,
// a bill numbering that needs no back office and print and upload hooks that record their calls.

#include "common/appstate.h"
#include "model/posconfigmodel.h"
#include "order/billnumber.h"
#include "order/billsave.h"
#include "order/holdresults.h"
#include "payment/screen/paymenthooks.h"
#include "store/box.h"
#include "store/entities/billdetailobjectboxstruct.h"
#include "store/entities/billobjectboxstruct.h"
#include "store/entities/billpayobjectboxstruct.h"
#include "store/entities/poslogobjectboxstruct.h"
#include "store/entities/tableprocessobjectboxstruct.h"
#include "store/entities/terminalmodel.h"
#include "store/entities/userlogin.h"
#include "store/storeopen.h"

#include <QDateTime>
#include <QTimer>

#include <vector>

namespace zelu::paytest
{

inline const Timestamp kNow = Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(12, 30, 5)));

inline PosProcessDetailModel soldLine(const QString &barcode, const QString &thaiName, double qty,
                                      double price, std::int64_t foodType = 0)
{
    PosProcessDetailModel l;
    l.guid = QStringLiteral("line-") + barcode;
    l.barcode = barcode;
    l.item_code = QStringLiteral("I-") + barcode;
    l.item_name = QStringLiteral(R"([{"code":"th","name":"%1"}])").arg(thaiName);
    l.unit_code = QStringLiteral("DISH");
    l.unit_name = QStringLiteral(R"([{"code":"th","name":"จาน"}])");
    l.qty = qty;
    l.price = price;
    l.price_original = price;
    l.total_amount = qty * price;
    l.total_amount_with_extra = l.total_amount;
    l.food_type = foodType;
    return l;
}

// Fried rice 2 x 60, tom yum 1 x 150, iced tea 3 x 25, papaya salad 1 x 45.63, water 2 x 10.25:
// 411.13 to pay.
inline PosProcessModel fiveLineOrder()
{
    PosProcessModel o;
    o.details = {soldLine(QStringLiteral("8850001"), QStringLiteral("ข้าวผัดกุ้ง"), 2, 60),
                 soldLine(QStringLiteral("8850002"), QStringLiteral("ต้มยำกุ้ง"), 1, 150),
                 soldLine(QStringLiteral("8850003"), QStringLiteral("ชาเย็น"), 3, 25, 1),
                 soldLine(QStringLiteral("8850004"), QStringLiteral("ส้มตำ"), 1, 45.63),
                 soldLine(QStringLiteral("8850005"), QStringLiteral("น้ำเปล่า"), 2, 10.25, 1)};
    o.total_piece = 9;
    o.detail_total_amount_before_discount = 411.13;
    o.total_amount = 411.13;
    o.total_food_amount = 315.63;
    o.total_drink_amount = 95.5;
    o.total_item_vat_amount = 411.13;
    o.vat_rate = 7;
    o.total_vat_amount = 26.9;
    return o;
}

inline PosHoldProcessModel &holdOf(const QString &code)
{
    const int index = findPosHoldProcessResultIndex(code);
    if (index >= 0)
        return posHoldProcessResult()[std::size_t(index)];
    return posHoldProcessResult().emplace_back(code,
                                               PosHoldOptions{.holdType = 2, .tableNumber = code.mid(2)});
}

template <class T> std::vector<T> stored()
{
    return objectBoxStore()->box<T>().getAll().valueOr({});
}

// "hold/mode" of every command row in store order.
inline QStringList logRows()
{
    QStringList rows;
    for (const PosLogObjectBoxStruct &row : stored<PosLogObjectBoxStruct>())
        rows << row.hold_code + QLatin1Char('/') + QString::number(row.doc_mode);
    return rows;
}

inline void putLog(const QString &hold, std::int64_t docMode)
{
    PosLogObjectBoxStruct row(1, docMode, hold, kNow, {.barcode = QStringLiteral("8850001")});
    (void)objectBoxStore()->box<PosLogObjectBoxStruct>().put(row);
}

inline void putTable(const QString &number, std::int64_t status)
{
    TableProcessObjectBoxStruct t{};
    t.guidfixed = QStringLiteral("table-") + number;
    t.number = number;
    t.table_status = status;
    (void)objectBoxStore()->box<TableProcessObjectBoxStruct>().put(t);
}

// What the print and upload hooks were asked, in order.
struct HookCalls {
    std::vector<BillPrintRequest> prints;
    int uploads = 0;
    bool printFails = false;
};

inline HookCalls &hookCalls()
{
    static HookCalls calls;
    return calls;
}

// A temporary shop's store, the cashier "E01", bill numbers "POS2612-0001" on, the hooks.
inline bool openShop(const QString &dataDir)
{
    qputenv("ZELUPOS_DATA_DIR", dataDir.toLocal8Bit());
    appState().shopId = QStringLiteral("paytest");
    installOrderEngine();
    if (!objectBoxInit(terminalModel()).ok())
        return false;
    posConfig().doccode = QStringLiteral("POS");
    posConfig().docformatinv = QStringLiteral("YYMM-####");
    billClock() = [] { return kNow; };
    lastDocNumberSource() = [](const QString &, QObject *context, std::function<void(Result<QString>)> done) {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    };
    EmployeeObjectBoxStruct cashier;
    cashier.code = QStringLiteral("E01");
    cashier.name = QStringLiteral("สมศรี");
    userLogin() = cashier;
    paymentHooks().printBill = [](const BillPrintRequest &request, QObject *context,
                                  std::function<void(VoidResult)> done) {
        hookCalls().prints.push_back(request);
        const bool fails = hookCalls().printFails;
        QTimer::singleShot(0, context, [done, fails] {
            done(fails ? VoidResult(makeError(QStringLiteral("print.io"), QStringLiteral("printer offline")))
                       : VoidResult{});
        });
    };
    paymentHooks().syncBillProcess = [] { ++hookCalls().uploads; };
    return true;
}

// Every test starts with an empty store, the order on hold `code` and nothing recorded.
inline void resetOrder(const QString &code, int docMode = 1)
{
    (void)objectBoxStore()->removeAllObjects();
    hookCalls() = HookCalls{};
    for (PosHoldProcessModel &hold : posHoldProcessResult()) {
        hold.payScreenData = PosPayModel();
        hold.posProcess = PosProcessModel();
    }
    resetPayScreenData();
    PosHoldProcessModel &hold = holdOf(code);
    hold.posProcess = fiveLineOrder();
    for (int i = 0; i < 5; ++i)
        putLog(code, docMode);
    appState().activeHoldCode = code;
}

inline void closeShop()
{
    objectBoxCloseForTests();
    afterStoreOpened() = nullptr;
    posConfig() = PosConfigModel();
    paymentHooks() = PaymentHooks{};
    userLogin().reset();
}

} // namespace zelu::paytest
